// The printer port choice, and the printer on the screen: the print run's opening and end, and
// the guard of the printing dialogs.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/printer/printerdev.h"
#include "printing/pagejob.h"
#include "printing/printrun.h"

namespace printing {

// Lets the user choose LPT1 or LPT2; the row under the menu shows where the highlighted
// port's output goes and the stock it prints on.
prn::Port AskForPort(const prn::Ports& ports, const PortStocks& pageStocks = {});

// Where the words of the printer-on prompt stand on the middle row of its box.
enum class PromptPlacing { FromColumn3, Centred };

// The prompt before a print run: a box of rows top to top + 2 in the frame colour and on its
// middle row "Make sure printer is ON, and ON-LINE and paper is adjusted." in the text colour;
// any key goes on.
void AskPrinterOn(int top, int frameColour, int textColour, PromptPlacing placing);

// The counter of a print run on row 5: "Printing #copy of copies". With whole, the words from
// column 3; without, only what follows "Printing #" is written again (it stands already).
void ShowPrintingCount(long copy, long copies, bool whole);

// Takes a waiting key, as between the writes of a run: P pauses until the next key ("Press any
// key to resume printing..." on row 10), Esc stops (false), others are ignored.
[[nodiscard]] bool GoOnAfterKeys();

// The not-ready prompt for a printer that cannot take a job (trouble: why, shown on row 12);
// true when the user says it is fixed, false for Esc.
[[nodiscard]] bool AskPrinterFixed(prn::Port port, std::string_view destination,
                                   std::string_view trouble);

// The guard of the printing dialogs. A waiting key is taken before each write: P pauses until
// the next key ("Press any key to resume printing..." on row 10), Esc stops, others are
// ignored. A printer that is not ready gets the not-ready prompt on rows 10 and 11, with the
// reason on row 12 where it is known; Esc there stops. Progress is shown through the callback.
class ScreenGuard : public PrintGuard {
public:
    using Progress = std::function<void(std::size_t job, long copy)>;
    explicit ScreenGuard(Progress progress = {});

    [[nodiscard]] bool BeforeWrite(prn::Printer& printer) override;
    [[nodiscard]] bool NotReady(prn::Printer& printer, std::string_view reason) override;
    void BeforePitch(std::size_t job, long copy) override;
    // A key typed while the printer takes nothing is answered at once.
    WaitTest WriteWaitEnds() const override;

private:
    Progress progress_;
};

// Opens the print run of port. While its destination cannot be opened the not-ready prompt
// asks; Esc gives the run up (nullptr), another key tries again. Going out of scope unfinished
// gives the run up (a spooled job cancelled, a command ended).
std::unique_ptr<prn::Printer> OpenPrinter(prn::Ports& ports, prn::Port port);

// Ends the print run. A printer command still at work is waited for (shown on row 10 after a
// second); Esc gives it up. A close that fails is shown with its reason until a key.
void ClosePrinter(prn::Printer& printer);

// Unguarded output for the documentation printout: a failure ends the program through the
// input/output error stop. While the printer takes nothing it is waited for; a key pressed
// then ends the wait (the caller's key test stops the printout).
void WriteUnguardedLine(prn::Printer& printer, std::string_view line);

}  // namespace printing
