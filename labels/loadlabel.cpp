#include "labels/loadlabel.h"

#include "labels/easyinpu.h"
#include "labels/labelfile.h"
#include "platform/console.h"
#include "platform/dirpicker.h"
#include "platform/dospath.h"
#include "platform/toolkit.h"
#include "shell/globals.h"
#include "shell/prompts.h"

namespace {
// Room for the shown directory so that the 30-column answer fits on its row.
constexpr std::size_t SHOWNDIRMAX = 80 - 3 - 19 - 3 - 30;
}  // namespace

void ASKFORLOAD() {
    con::ClrScr();
    FILLSCREEN(1, 1, 80, 25, 15, 1, 177);
    GROWFBOX(1, 1, 80, 4, 14, 0, 2);
    con::TextBackground(0);
    THEPATH = dos::CurrentPath();
    con::TextColor(12);
    con::GotoXY(3, 2);
    con::Write("Input the path where the .LBL files are located.");
    con::GotoXY(3, 3);
    con::Write("(Press [ENTER] for " + dos::ShownPath(THEPATH, SHOWNDIRMAX) + "): ");
    OPTIONS.THECHARSET = ALPHANUMERIC;
    OPTIONS.ALLCAPS = true;
    OPTIONS.ALLOWESC = false;
    INPUTSTRING(THEPATH, "", 30, 13, 0);
    if (THEPATH.empty()) THEPATH = dos::CurrentPath();
    THEPATH = dos::WithClosingSeparator(THEPATH);
    con::GotoXY(1, 4);

    D.DATETIME = true;
    D.CDIR = true;
    D.ATTRIB = 63;
    LABELNAME = DISPLAY_DIRECTORY(THEPATH, "*.LBL");

    if (LABELNAME == "\x1b") {
        BUMMED = true;
        return;
    }
    if (LABELNAME.empty()) {
        con::TextColor(12);
        WAITWRITE("There were no .LBL files in that directory.");
        BUMMED = true;
        return;
    }
    con::ClrScr();
    // The name is the picked entry as it stands on disk, not a path to be read into.
    auto host = dos::HostPath(dos::Entry{LABELNAME});
    if (!host || !READLABELHOSTFILE(*host, THELABEL)) {
        con::GotoXY(1, 1);
        WAITWRITE("Error reading label");
        BUMMED = true;
    }
}
