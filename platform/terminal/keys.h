// Every key code the program reads, by name.
//
// GetKey codes: an ordinary key is its character code; a key that arrives as two parts (0, then
// the PC keyboard's scan code: cursor, function, Alt and Ctrl keys) is 128 plus the scan code.
// Mouse movements and buttons have codes of their own. The kScan... names are the raw scan codes
// that follow a 0 from con::ReadKey, for the readers that take the two parts themselves.
#pragma once

#include <cstdint>

namespace keys {

constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kSpace = 32;
constexpr int kCtrlC = 3, kCtrlZ = 26;
constexpr int kShiftTab = 143, kAltE = 146, kAltD = 160;
constexpr int kF1 = 187, kF2 = 188, kF3 = 189, kF4 = 190, kF5 = 191, kF6 = 192, kF7 = 193,
              kF8 = 194, kF9 = 195, kF10 = 196;
constexpr int kHome = 199, kUp = 200, kPgUp = 201, kLeft = 203, kRight = 205, kEnd = 207,
              kDown = 208, kPgDn = 209, kIns = 210, kDel = 211;
constexpr int kCtrlLeft = 243, kCtrlRight = 244;
// The mouse: moved up, down, left, right; the right and the left button.
constexpr int kMouseUp = 128, kMouseDown = 129, kMouseLeft = 130, kMouseRight = 131,
              kMouseRightButton = 132, kMouseLeftButton = 133;

// The offset of a two-part key's GetKey code from its scan code.
constexpr int kTwoPart = 128;

// Scan codes that follow a 0 from con::ReadKey.
constexpr uint8_t kScanCtrlAt = 3, kScanAltBackspace = 14, kScanShiftTab = 15, kScanAltE = 18,
                  kScanAltD = 32, kScanF1 = 59, kScanF10 = 68, kScanHome = 71, kScanUp = 72,
                  kScanPgUp = 73, kScanLeft = 75, kScanRight = 77, kScanEnd = 79, kScanDown = 80,
                  kScanPgDn = 81, kScanIns = 82, kScanDel = 83, kScanCtrlLeft = 115,
                  kScanCtrlRight = 116;
// The first scan code of each row of letter keys, with Alt: Q, A and Z.
constexpr uint8_t kScanAltQ = 16, kScanAltA = 30, kScanAltZ = 44;
// F1 (F1 to F10 follow on) with Shift, Ctrl and Alt; F11 and F12 of the enhanced keyboard.
constexpr uint8_t kScanShiftF1 = 84, kScanCtrlF1 = 94, kScanAltF1 = 104, kScanF11 = 133,
                  kScanF12 = 134;
// The cursor block with Ctrl and with Alt.
constexpr uint8_t kScanCtrlHome = 119, kScanCtrlUp = 141, kScanCtrlPgUp = 132,
                  kScanCtrlEnd = 117, kScanCtrlDown = 145, kScanCtrlPgDn = 118,
                  kScanCtrlIns = 146, kScanCtrlDel = 147;
constexpr uint8_t kScanAltHome = 151, kScanAltUp = 152, kScanAltPgUp = 153, kScanAltLeft = 155,
                  kScanAltRight = 157, kScanAltEnd = 159, kScanAltDown = 160, kScanAltPgDn = 161,
                  kScanAltIns = 162, kScanAltDel = 163;

}  // namespace keys
