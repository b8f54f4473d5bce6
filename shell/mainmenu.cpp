/*
 * Carries a run from start-up to exit. RUNVANTOREL calls startUp, which sets the globals, shows
 * the title screen, settles printer port and label stock, and then calls MAINMENU without end. One
 * MAINMENU call shows the menu once, runs the chosen topic and returns. The topics learn how a
 * dialog ended from shared global flags, so they clear those flags before the calls. The endless
 * loop is left by a ProgramHalt exception, which RUNVANTOREL turns into the exit code and report.
 */
#include "shell/mainmenu.h"

#include "batch/batchprint.h"
#include "labels/easyinpu.h"
#include "labels/labeleditor.h"
#include "labels/loadlabel.h"
#include "labels/savelabel.h"
#include "platform/console.h"
#include "platform/dirpicker.h"
#include "platform/dospath.h"
#include "platform/halt.h"
#include "platform/menu.h"
#include "platform/toolkit.h"
#include "printing/alignment.h"
#include "printing/labelprint.h"
#include "printing/printerport.h"
#include "shell/docviewer.h"
#include "shell/globals.h"
#include "shell/prompts.h"
#include "shell/uncrunch.h"

namespace {

// Static, so the text outlives the caught exception and HALTREPORT can return a reference to it.
std::string& haltReport() {
    static std::string report;
    return report;
}

MENU_RECORD mainMenuRecord() {
    MENU_RECORD m = STANDARDMENU("Vantorel v2.5", "Main Menu",
                                 {"- Print and/or Save Label(s)",
                                  "- Edit Labels that are Saved on Disk",
                                  "- Print Labels that are Saved on Disk",
                                  "- Batch Print a List of Labels",
                                  "- Change Printer Port",
                                  "- Test Label Alignment",
                                  "- Read or Print Documentation",
                                  "- Quit from Vantorel and Exit to DOS"});
    m.ADDPREFIX = 1;
    m.TOPLEFTXY = {0, 0, 6};
    m.MARGINS = 5;
    m.ALLOWESC = true;
    return m;
}

// Goes round again while DIFFERENT is set after printing; ABORT after the input returns before
// anything is saved or printed.
void printAndSave() {
    for (;;) {
        DIFFERENT = false;
        ABORT = false;
        con::ClrScr();
        INPUTLABEL(THELABEL, "n");
        if (ABORT) return;
        // The name used for an earlier label must not carry over into the save question.
        LABELNAME.clear();
        ASKFORSAVE();
        PRINTLABELS();
        if (!DIFFERENT) break;
    }
    con::ClrScr();
}

// BUMMED after the load skips the editor; ABORT after the editor skips the save.
void editSaved() {
    ABORT = false;
    BUMMED = false;
    con::ClrScr();
    ASKFORLOAD();
    if (BUMMED) return;
    con::ClrScr();
    INPUTLABEL(THELABEL, "y");
    if (!ABORT) ASKFORSAVE();
}

void printSaved() {
    for (;;) {
        BUMMED = false;
        DIFFERENT = false;
        ASKFORLOAD();
        if (BUMMED) return;
        con::ClrScr();
        PRINTLABELS();
        if (!DIFFERENT) break;
    }
    con::ClrScr();
}

void quit() {
    DUMMYYN = static_cast<int16_t>(YES_NO(20, 5, "Are you sure you want to quit?", ""));
    if (DUMMYYN == 1) {
        con::ClrScr();
        HALT(0);
    }
}

// The start-up sequence, then the main menu for ever.
[[noreturn]] void startUp(const std::vector<std::string>& args) {
    con::Reset();
    RESETGLOBALS();
    TOOLKIT_INIT();
    DEFAULT_SETTINGS();
    UNCRUNCHANSI_INIT();
    EASYINPUT_INIT();
    dos::StartProgram();

    SPEED = 50;
    TWOUP = false;  // Ctrl+Break never ends the program: the terminal runs in raw mode
    con::ClrScr();
    con::TextBackground(0);
    BACKDROP();
    GROWFBOX(1, 1, 80, 25, 14, 0, 2);
    UNCRUNCH(2, 2, IMAGEDATA, IMAGEDATASIZE);
    CENTER(10, 24, "<Press Any Key to Continue>");
    ANYKEY = GETKEY();
    con::ClrScr();

    // The comparison is made in capitals, so "lpt2" selects LPT2; any other argument, or none,
    // gives LPT1.
    PORT = CAPS(args.empty() ? std::string() : args[0]) == "LPT2" ? "LPT2" : "LPT1";
    UP();
    con::ClrScr();
    for (;;) MAINMENU();
}

}  // namespace

void MAINMENU() {
    con::ClrScr();
    MENU_RECORD m = mainMenuRecord();
    int choice = 1, retcode = 0;
    BACKDROP();
    DISPLAYMENU(m, false, choice, retcode);
    ANUM = static_cast<int16_t>(choice);
    switch (ANUM) {
        case 1: printAndSave(); break;
        case 2: editSaved(); break;
        case 3: printSaved(); break;
        case 4: BATCHPRINT(); break;
        case 5: ASKFORPORT(); break;
        case 6: ALIGNMENT(); break;
        case 7: LISTDOCS(); break;
        case 8: quit(); break;
        // Any other number does nothing, and the loop in startUp shows the menu again.
        default: break;
    }
}

int RUNVANTOREL(const std::vector<std::string>& args) {
    // A second run in the same process must not start with the report of the first.
    haltReport().clear();
    try {
        startUp(args);
    } catch (const ProgramHalt& h) {
        // startUp never returns, so this handler holds the function's one return.
        PRINTERONHALT();
        haltReport() = h.report;
        return h.code;
    }
}

const std::string& HALTREPORT() { return haltReport(); }
