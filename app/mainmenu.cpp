#include "app/mainmenu.h"

#include "batch/batchprint.h"
#include "ui/lineeditor.h"
#include "labels/labeleditor.h"
#include "labels/loadlabel.h"
#include "labels/savelabel.h"
#include "platform/console.h"
#include "ui/filepicker.h"
#include "platform/dospath.h"
#include "platform/halt.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "printing/alignment.h"
#include "printing/labelprint.h"
#include "printing/printerport.h"
#include "manual/manualviewer.h"
#include "app/globals.h"
#include "ui/prompts.h"
#include "ui/crunchedscreen.h"

namespace app {

namespace {

// The port and the stock the printing dialogs take, from the program-wide settings.
prn::Port currentPort() { return PORT == "LPT1" ? prn::Port::Lpt1 : prn::Port::Lpt2; }
printing::Stock currentStock() { return TWOUP ? printing::Stock::TwoUp : printing::Stock::OneUp; }

std::string& haltReport() {
    static std::string report;
    return report;
}

ui::MenuRequest mainMenuRecord() {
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

void printAndSave() {
    for (;;) {
        DIFFERENT = false;
        ABORT = false;
        con::ClrScr();
        labels::EditLabel(THELABEL, "n");
        if (ABORT) return;
        LABELNAME.clear();
        labels::AskForSave();
        if (printing::PrintLabels({THELABEL, LABELNAME}, currentPort(), currentStock()) == printing::AfterPrinting::Another) DIFFERENT = true;
        if (!DIFFERENT) break;
    }
    con::ClrScr();
}

void editSaved() {
    ABORT = false;
    BUMMED = false;
    con::ClrScr();
    labels::AskForLoad();
    if (BUMMED) return;
    con::ClrScr();
    labels::EditLabel(THELABEL, "y");
    if (!ABORT) labels::AskForSave();
}

void printSaved() {
    for (;;) {
        BUMMED = false;
        DIFFERENT = false;
        labels::AskForLoad();
        if (BUMMED) return;
        con::ClrScr();
        if (printing::PrintLabels({THELABEL, LABELNAME}, currentPort(), currentStock()) == printing::AfterPrinting::Another) DIFFERENT = true;
        if (!DIFFERENT) break;
    }
    con::ClrScr();
}

void quit() {
    if (ui::AskYesNo(20, 5, "Are you sure you want to quit?", "")) {
        con::ClrScr();
        platform::Halt(0);
    }
}

// The start-up sequence, then the main menu for ever.
[[noreturn]] void startUp(const std::vector<std::string>& args) {
    con::Reset();
    RESETGLOBALS();
    ui::InitPainters();
    ui::InitCrunchedScreen();
    dos::StartProgram();

    ui::SPEED = 50;
    TWOUP = false;  // Ctrl+Break never ends the program: the terminal runs in raw mode
    con::ClrScr();
    con::TextBackground(0);
    ui::PaintBackdrop();
    ui::GrowBox(1, 1, 80, 25, 14, 0, 2);
    ui::DrawCrunched(2, 2, ui::kTitleScreen, ui::kTitleScreenSize);
    ui::Center(10, 24, "<Press Any Key to Continue>");
    ANYKEY = ui::GetKey();
    con::ClrScr();

    PORT = ui::Caps(args.empty() ? std::string() : args[0]) == "LPT2" ? "LPT2" : "LPT1";
    TWOUP = ui::AskForTwoUp();
    con::ClrScr();
    for (;;) MainMenu();
}

}  // namespace

void MainMenu() {
    con::ClrScr();
    ui::MenuRequest m = mainMenuRecord();
    ui::PaintBackdrop();
    switch (ui::ShowMenu(m).choice) {
        case 1: printAndSave(); break;
        case 2: editSaved(); break;
        case 3: printSaved(); break;
        case 4: batch::RunBatch(currentPort(), currentStock()); break;
        case 5: PORT = std::string(prn::PortName(printing::AskForPort())); break;
        case 6: printing::PrintAlignmentTest(currentPort(), currentStock()); break;
        case 7: manual::ShowManualMenu(currentPort()); break;
        case 8: quit(); break;
        default: break;
    }
}

int RunProgram(const std::vector<std::string>& args) {
    haltReport().clear();
    try {
        startUp(args);
    } catch (const platform::ProgramHalt& h) {
        haltReport() = h.report;
        return h.code;
    }
}

const std::string& HaltReport() { return haltReport(); }

}  // namespace app
