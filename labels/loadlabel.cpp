/*
 * Runs the load dialog in one pass: the typed directory goes to the file picker, and the picked
 * entry is resolved to a host path and read as a label. Every exit before the final return gives
 * nothing.
 */
#include "labels/loadlabel.h"

#include <cerrno>

#include "labels/dirquestion.h"
#include "labels/labelfile.h"
#include "platform/files/dospath.h"
#include "platform/process/error.h"
#include "platform/terminal/console.h"
#include "platform/text/errortext.h"
#include "ui/colours.h"
#include "ui/dialog.h"
#include "ui/filepicker.h"
#include "ui/lineeditor.h"
#include "ui/prompts.h"

namespace labels {

std::optional<CurrentLabel> AskForLoad(dos::Files& files) {
    const ui::Dialog box = ui::OpenDialog(1, 1, 80, 4, {ui::kDialogFrame});
    box.Write(3, 2, ui::kPrompt, "Input the path where the .LBL files are located.");
    box.Write(3, 3, ui::kPrompt,
              "(Press [ENTER] for " + files.ShownPath(files.CurrentPath(), kShownDirMax) + "): ");
    std::string path =
        ui::EditLine({ui::kAlphanumeric, true, false}, "", 30, ui::kAnswer, ui::kScreenBack).text;
    // Must come before the separator is added: an empty path would stay empty there, and the
    // picker would not get the directory shown in the prompt.
    if (path.empty()) path = files.CurrentPath();
    path = dos::WithClosingSeparator(path);
    box.MoveTo(1, 4);

    const ui::PickAnswer picked = ui::PickFile(files, path, "*.LBL", ui::DefaultPickerSettings());
    // Leaving the picker is the user's own choice, so no message is shown.
    if (picked.outcome == ui::PickAnswer::Outcome::Left) return std::nullopt;
    if (picked.outcome == ui::PickAnswer::Outcome::Unreadable) {
        con::TextColor(ui::kError);
        ui::WriteAndWait("There were no .LBL files in that directory.");
        return std::nullopt;
    }
    con::ClrScr();
    // The name is the picked entry as it stands on disk, not a path to be read into.
    auto host = files.HostPath(dos::Entry{picked.name});
    // A name without a host path becomes ENOENT, so that it and a failed read share the check
    // below; the message is the same for both.
    auto label = host ? ReadLabelHostFile(files, *host) : platform::SystemError(ENOENT);
    if (!label) {
        con::GotoXY(1, 1);
        ui::WriteAndWait("Error reading label");
        return std::nullopt;
    }
    return CurrentLabel{std::move(label).Value(), picked.name};
}

}  // namespace labels
