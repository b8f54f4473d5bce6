// Program-wide state shared by the dialogs. Dialogs report to their callers through the flags:
// the caller sets a flag to false, calls the dialog and reads the flag right after it.
#pragma once

#include <cstdint>
#include <string>

#include "labels/labelfile.h"

inline labels::Label THELABEL;        // the current label
inline std::string LABELNAME;     // its file name: full after a save, bare after a load
inline std::string THEPATH;       // directory of the last save or load dialog
inline std::string PORT = "LPT1"; // "LPT1" or "LPT2"
inline bool TWOUP = false;        // 2-up label stock
inline bool ABORT = false;        // the label editor's "Abort"
inline bool DIFFERENT = false;    // "Yes" to more labels
inline bool BUMMED = false;       // loading failed or was given up
inline bool ASKABORT = false;     // the printer guard's stop answer
inline int16_t DUMMYCHOICE = 0, DUMMYCODE = 0;
inline int16_t NUMBER = 0, CODE = 0, X = 0;
inline std::string NUMBER2;
inline std::string THELINE, CH;
inline int16_t ANUM = 0, DUMMYYN = 0;
inline uint8_t ANYKEY = 0, READIT = 0;

// Puts every program-wide variable back to its value at program start.
void RESETGLOBALS();
