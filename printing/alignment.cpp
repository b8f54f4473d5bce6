#include "printing/alignment.h"

#include "platform/terminal/console.h"
#include "printing/printerport.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/prompts.h"

namespace printing {

namespace {

constexpr std::string_view kPattern = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";  // 35 capital X

// One run of the pattern: the note of the question that follows.
std::string PrintPattern(const PrintSetup& setup) {
    const std::unique_ptr<LabelRun> run = MakeRun(setup);
    if (platform::Result<void> begun = run->Begin(RunOf::Pattern); !begun)
        return begun.Error().what;
    // A printer given up at the not-ready prompt leads to the question as after a stop.
    if (run->Open(0)) (void)run->AddPattern(kPattern);
    return run->Finish().words;
}

}  // namespace

void PrintAlignmentTest(const PrintSetup& setup) {
    do {
        con::ClrScr();
        ui::PaintBackdrop();
        AskPrinterOn(3, ui::kDialogFrame, ui::kHint, PromptPlacing::FromColumn3);
        const std::string note = PrintPattern(setup);
        con::ClrScr();
        ui::PaintBackdrop();
        if (!note.empty()) ui::Center(ui::kNotice, 22, note.substr(0, 78));
    } while (ui::AskYesNo(0, ui::MenuBox::Edged, "Would you like to align the labels again?", ""));
}

}  // namespace printing
