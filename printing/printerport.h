// The printer port choice, the printer guard and the guarded printer output.
#pragma once

#include <string_view>

namespace printing {

// Lets the user choose LPT1 or LPT2; sets PORT.
void AskForPort();

// The guard run before every guarded write: P pauses, Esc stops (ASKABORT), and a printer that
// is not ready gets the not-ready prompt on rows 10 and 11, with the reason on row 12 where it
// is known.
void CheckKeysAndPrinter();

// Guarded writes of towrite right-aligned in where columns (without / with a line end). While
// the printer takes nothing, waiting keys and a printer stalled for seconds are answered by the
// guard between the parts of the text. What a refusing printer did not take goes out once the
// user answers the not-ready prompt with another key than Esc.
void WriteToPrinter(std::string_view towrite, int where);
void WriteLineToPrinter(std::string_view towrite, int where);

// Print runs: opens PRINTER on the destination PORT names. When the destination cannot be
// opened the not-ready prompt asks; Esc gives the run up and the result is false.
bool OpenPrinter();
// Ends the print run; a close that fails is shown with its reason and waits for a key. A
// printer command still at work is waited for; Esc gives it up.
void ClosePrinter();
// Unguarded output to the open PRINTER, for the documentation printout: a failure ends the
// program through the input/output error stop. While the printer takes nothing it is waited
// for; a key pressed then ends the wait (the caller's key test stops the printout).
void WriteUnguardedLine(std::string_view line);
// Called when the program halts: a print run still open is given up (a spooled job cancelled,
// a pipe's command ended).
void AbandonPrinter();

}  // namespace printing
