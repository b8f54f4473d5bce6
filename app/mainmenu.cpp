/*
 * Runs the full-screen session: the title screen, and for some ports a question, lead to a
 * ProgramState, and the main menu then runs one dialog on it per pass. The state carries the port,
 * the across setting, the page stocks and the current label from pass to pass. The menu loop has
 * no exit of its own: a platform::ProgramHalt caught in RunProgram ends it and supplies the exit
 * code and report.
 */
#include "app/mainmenu.h"

#include "batch/batchprint.h"
#include "labels/labeleditor.h"
#include "labels/loadlabel.h"
#include "labels/savelabel.h"
#include "manual/manualviewer.h"
#include "platform/files/dospath.h"
#include "platform/process/exitcodes.h"
#include "platform/process/halt.h"
#include "platform/terminal/console.h"
#include "printing/alignment.h"
#include "printing/labelprint.h"
#include "printing/printerport.h"
#include "ui/colours.h"
#include "ui/crunchedscreen.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace app {

namespace {

// The topics of the main menu, in their order.
enum class MainChoice {
    // MainMenu casts the menu's choice straight to this type, so the values must follow the order
    // of the item texts in MainMenuRequest: choice 4, the fourth text, becomes Batch.
    PrintAndSave = 1,
    EditSaved,
    PrintSaved,
    Batch,
    Port,
    Alignment,
    Manual,
    Quit
};

ui::MenuRequest MainMenuRequest() {
    ui::MenuRequest m =
        ui::StandardMenu("Vantorel v2.5", "Main Menu",
                         {"- Print and/or Save Label(s)", "- Edit Labels that are Saved on Disk",
                          "- Print Labels that are Saved on Disk", "- Batch Print a List of Labels",
                          "- Change Printer Port", "- Test Label Alignment",
                          "- Read or Print Documentation", "- Quit from Vantorel and Exit to DOS"});
    m.prefix = ui::MenuPrefix::Numbers;
    m.top = 6;
    m.margins = 5;
    m.allowEsc = true;
    return m;
}

// What a print run of the state's port needs.
printing::PrintSetup SetupOf(const ProgramState& state, prn::Ports& ports, dos::Files& files) {
    // Built anew for each run, so a port changed from the menu counts from the next run on.
    return {ports, state.port, state.across, state.pageStocks, files};
}

// Leaves the state as it is; the result tells the calling loop whether to go round for another
// label.
printing::AfterPrinting PrintCurrent(const ProgramState& state, prn::Ports& ports,
                                     dos::Files& files) {
    return printing::PrintLabels(SetupOf(state, ports, files), state.current);
}

// Choice 1: new labels typed, each offered for saving and printing, until no more are wanted.
void PrintAndSave(ProgramState& state, prn::Ports& ports, dos::Files& files) {
    for (;;) {
        con::ClrScr();
        const auto typed = labels::EditLabel({});
        // Without a label from the editor, state.current keeps what it held before.
        if (!typed) return;
        // The empty second part keeps anything from an earlier loaded label out of the new one.
        state.current = {*typed, {}};
        labels::AskForSave(state.current, files);
        if (PrintCurrent(state, ports, files) != printing::AfterPrinting::Another) break;
    }
    con::ClrScr();
}

// Choice 2: a saved label loaded, edited and offered for saving again.
void EditSaved(ProgramState& state, dos::Files& files) {
    con::ClrScr();
    auto loaded = labels::AskForLoad(files);
    // The current label is replaced only once a load has succeeded.
    if (!loaded) return;
    state.current = std::move(*loaded);
    con::ClrScr();
    const auto edited = labels::EditLabel(state.current.label);
    if (!edited) return;
    // Only the label part is replaced, so whatever else was loaded with it is still there for the
    // save.
    state.current.label = *edited;
    labels::AskForSave(state.current, files);
}

// Choice 3: saved labels loaded and printed, until no more are wanted.
void PrintSaved(ProgramState& state, prn::Ports& ports, dos::Files& files) {
    for (;;) {
        auto loaded = labels::AskForLoad(files);
        if (!loaded) return;
        state.current = std::move(*loaded);
        con::ClrScr();
        if (PrintCurrent(state, ports, files) != printing::AfterPrinting::Another) break;
    }
    con::ClrScr();
}

// After a yes, Halt leaves through RunProgram's handler; after a no, the function returns and the
// menu comes up again.
void Quit() {
    if (ui::AskYesNo(20, ui::MenuBox::Edged, "Are you sure you want to quit?", "")) {
        con::ClrScr();
        platform::Halt(platform::kExitOk);
    }
}

}  // namespace

ProgramState StartUp(prn::Port port, int across, const printing::PortStocks& pageStocks) {
    // Ctrl+Break never ends the program: the terminal runs in raw mode.
    const ui::Dialog title = ui::OpenDialog(1, 1, 80, 25, {ui::kTitleFrame});
    ui::DrawCrunched(title.X(2), title.Y(2), ui::kTitleScreen, ui::kTitleScreenSize);
    title.Center(24, ui::kPressAKey, "<Press Any Key to Continue>");
    ui::GetKey();
    con::ClrScr();

    ProgramState state;
    state.port = port;
    state.pageStocks = pageStocks;
    // Where the question is not asked, state.across keeps ProgramState's default, whatever the
    // across argument says. Where it is asked, the argument only sets the answer offered first,
    // and the user's reply is what is stored.
    if (printing::AsksAcross(pageStocks, port)) {
        state.across = ui::AskForTwoUp(across == 2) ? printing::Across::Two : printing::Across::One;
        con::ClrScr();
    }
    return state;
}

void MainMenu(ProgramState& state, prn::Ports& ports, dos::Files& files) {
    // Clearing at the start of each pass lets the dialogs return early without tidying their own
    // screen.
    con::ClrScr();
    ui::PaintBackdrop();
    // Esc leaves the menu on the item highlighted, which is then done like a chosen one.
    switch (static_cast<MainChoice>(ui::ShowMenu(MainMenuRequest()).choice)) {
        case MainChoice::PrintAndSave:
            PrintAndSave(state, ports, files);
            break;
        case MainChoice::EditSaved:
            EditSaved(state, files);
            break;
        case MainChoice::PrintSaved:
            PrintSaved(state, ports, files);
            break;
        case MainChoice::Batch:
            batch::RunBatch(SetupOf(state, ports, files));
            break;
        case MainChoice::Port:
            // Only the port changes here; state.across stays as start-up left it.
            state.port = printing::AskForPort(ports, state.pageStocks);
            break;
        case MainChoice::Alignment:
            printing::PrintAlignmentTest(SetupOf(state, ports, files));
            break;
        case MainChoice::Manual:
            manual::ShowManualMenu(ports, state.port, files);
            break;
        case MainChoice::Quit:
            Quit();
            break;
    }
}

ProgramEnd RunProgram(prn::Ports& ports, prn::Port port, int across, dos::Files& files,
                      const printing::PortStocks& pageStocks) {
    con::Reset();
    try {
        // Start-up lies inside the try as well, so a halt during the title screen or the question
        // ends the program in the same way as one from the menu.
        ProgramState state = StartUp(port, across, pageStocks);
        // This loop never finishes normally, so the function returns a value only from the handler
        // below; exceptions of other types pass on to the caller.
        for (;;) MainMenu(state, ports, files);
    } catch (const platform::ProgramHalt& h) {
        return {h.code, h.report};
    }
}

}  // namespace app
