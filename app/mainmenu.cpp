#include "app/mainmenu.h"

#include "batch/batchprint.h"
#include "labels/labeleditor.h"
#include "labels/loadlabel.h"
#include "labels/savelabel.h"
#include "manual/manualviewer.h"
#include "platform/terminal/console.h"
#include "platform/files/dospath.h"
#include "platform/process/halt.h"
#include "printing/alignment.h"
#include "printing/labelprint.h"
#include "printing/printerport.h"
#include "ui/crunchedscreen.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace app {

namespace {

ui::MenuRequest MainMenuRequest() {
    ui::MenuRequest m = ui::StandardMenu("Vantorel v2.5", "Main Menu",
                                         {"- Print and/or Save Label(s)",
                                          "- Edit Labels that are Saved on Disk",
                                          "- Print Labels that are Saved on Disk",
                                          "- Batch Print a List of Labels",
                                          "- Change Printer Port",
                                          "- Test Label Alignment",
                                          "- Read or Print Documentation",
                                          "- Quit from Vantorel and Exit to DOS"});
    m.addPrefix = 1;
    m.topLeftXY = {0, 0, 6};
    m.margins = 5;
    m.allowEsc = true;
    return m;
}

printing::AfterPrinting PrintCurrent(const ProgramState& state) {
    return printing::PrintLabels(state.current, state.port, state.stock);
}

// Choice 1: new labels typed, each offered for saving and printing, until no more are wanted.
void PrintAndSave(ProgramState& state, dos::Files& files) {
    for (;;) {
        con::ClrScr();
        const auto typed = labels::EditLabel({});
        if (!typed) return;
        state.current = {*typed, {}};
        labels::AskForSave(state.current, files);
        if (PrintCurrent(state) != printing::AfterPrinting::Another) break;
    }
    con::ClrScr();
}

// Choice 2: a saved label loaded, edited and offered for saving again.
void EditSaved(ProgramState& state, dos::Files& files) {
    con::ClrScr();
    auto loaded = labels::AskForLoad(files);
    if (!loaded) return;
    state.current = std::move(*loaded);
    con::ClrScr();
    const auto edited = labels::EditLabel(state.current.label);
    if (!edited) return;
    state.current.label = *edited;
    labels::AskForSave(state.current, files);
}

// Choice 3: saved labels loaded and printed, until no more are wanted.
void PrintSaved(ProgramState& state, dos::Files& files) {
    for (;;) {
        auto loaded = labels::AskForLoad(files);
        if (!loaded) return;
        state.current = std::move(*loaded);
        con::ClrScr();
        if (PrintCurrent(state) != printing::AfterPrinting::Another) break;
    }
    con::ClrScr();
}

void Quit() {
    if (ui::AskYesNo(20, 5, "Are you sure you want to quit?", "")) {
        con::ClrScr();
        platform::Halt(0);
    }
}

}  // namespace

ProgramState StartUp(prn::Port port) {
    // Ctrl+Break never ends the program: the terminal runs in raw mode.
    con::ClrScr();
    con::TextBackground(0);
    ui::PaintBackdrop();
    ui::GrowBox(1, 1, 80, 25, 14, 0, 2);
    ui::DrawCrunched(2, 2, ui::kTitleScreen, ui::kTitleScreenSize);
    ui::Center(10, 24, "<Press Any Key to Continue>");
    ui::GetKey();
    con::ClrScr();

    ProgramState state;
    state.port = port;
    state.stock = ui::AskForTwoUp() ? printing::Stock::TwoUp : printing::Stock::OneUp;
    con::ClrScr();
    return state;
}

void MainMenu(ProgramState& state, dos::Files& files) {
    con::ClrScr();
    ui::PaintBackdrop();
    switch (ui::ShowMenu(MainMenuRequest()).choice) {
        case 1: PrintAndSave(state, files); break;
        case 2: EditSaved(state, files); break;
        case 3: PrintSaved(state, files); break;
        case 4: batch::RunBatch(state.port, state.stock, files); break;
        case 5: state.port = printing::AskForPort(); break;
        case 6: printing::PrintAlignmentTest(state.port, state.stock); break;
        case 7: manual::ShowManualMenu(state.port, files); break;
        case 8: Quit(); break;
        default: break;
    }
}

ProgramEnd RunProgram(prn::Port port, dos::Files& files) {
    con::Reset();
    try {
        ProgramState state = StartUp(port);
        for (;;) MainMenu(state, files);
    } catch (const platform::ProgramHalt& h) {
        return {h.code, h.report};
    }
}

}  // namespace app
