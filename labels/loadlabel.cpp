#include "labels/loadlabel.h"

#include "ui/lineeditor.h"
#include "labels/labelfile.h"
#include "platform/console.h"
#include "ui/filepicker.h"
#include "platform/dospath.h"
#include "ui/painters.h"
#include "app/globals.h"
#include "ui/prompts.h"

namespace labels {

namespace {
// Room for the shown directory so that the 30-column answer fits on its row.
constexpr std::size_t SHOWNDIRMAX = 80 - 3 - 19 - 3 - 30;
}  // namespace

void AskForLoad() {
    con::ClrScr();
    ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
    ui::GrowBox(1, 1, 80, 4, 14, 0, 2);
    con::TextBackground(0);
    THEPATH = dos::CurrentPath();
    con::TextColor(12);
    con::GotoXY(3, 2);
    con::Write("Input the path where the .LBL files are located.");
    con::GotoXY(3, 3);
    con::Write("(Press [ENTER] for " + dos::ShownPath(THEPATH, SHOWNDIRMAX) + "): ");
    THEPATH = ui::EditLine({ui::kAlphanumeric, true, false}, "", 30, 13, 0).text;
    if (THEPATH.empty()) THEPATH = dos::CurrentPath();
    THEPATH = dos::WithClosingSeparator(THEPATH);
    con::GotoXY(1, 4);

    const ui::PickAnswer picked = ui::PickFile(THEPATH, "*.LBL", ui::DefaultPickerSettings());
    LABELNAME = picked.name;
    if (picked.outcome == ui::PickAnswer::Outcome::Left) {
        BUMMED = true;
        return;
    }
    if (picked.outcome == ui::PickAnswer::Outcome::Unreadable) {
        con::TextColor(12);
        ui::WriteAndWait("There were no .LBL files in that directory.");
        BUMMED = true;
        return;
    }
    con::ClrScr();
    // The name is the picked entry as it stands on disk, not a path to be read into.
    auto host = dos::HostPath(dos::Entry{LABELNAME});
    if (!host || !ReadLabelHostFile(*host, THELABEL)) {
        con::GotoXY(1, 1);
        ui::WriteAndWait("Error reading label");
        BUMMED = true;
    }
}

}  // namespace labels
