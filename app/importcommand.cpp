// vantorel import: a label file from each row of a list, written all or nothing.
#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "app/commandfiles.h"
#include "app/commandoutput.h"
#include "app/commands.h"
#include "lists/labelnames.h"
#include "lists/labelrows.h"
#include "platform/files/filegroup.h"
#include "platform/process/stopsignals.h"
#include "platform/text/ascii.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"

namespace app {
namespace {

// "a and b", "a, b and c".
std::string JoinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::vector<std::string> QuotedNames(std::vector<std::string> names) {
    for (std::string& name : names) name = platform::Quoted(name);
    return names;
}

std::string WriteFault(const std::string& dir, const platform::Error& fault) {
    std::string where = fault.file.empty()                  ? dir
                        : !dir.empty() && dir.back() == '/' ? dir + fault.file
                                                            : dir + "/" + fault.file;
    return platform::Quoted(where) + ": cannot be written (" + fault.what + ")";
}

// The label files already in a folder, by their names without ".LBL" in capitals; two names
// that differ only in letter case share one.
using LabelFiles = std::map<std::string, std::vector<std::string>>;

LabelFiles LabelFilesIn(const std::vector<std::string>& names) {
    LabelFiles onDisk;
    for (const std::string& name : names) {
        std::string upper = platform::AsciiUpper(name);
        if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".LBL") == 0)
            onDisk[upper.substr(0, upper.size() - 4)].push_back(name);
    }
    return onDisk;
}

// The file names of an import's rows, given as the rows are read: a name of its own for each
// row, or with --force the one regular file on disk of that name, which is replaced.
class RowNames {
public:
    RowNames(const Import& import, LabelFiles onDisk)
        : import_(import), onDisk_(std::move(onDisk)), picker_([this](const std::string& name) {
              return !import_.force && onDisk_.count(platform::AsciiUpper(name)) > 0;
          }) {}

    void Add(const lists::LabelRow& row) {
        std::string name = picker_.Pick(lists::NameForRow(row.file.value_or(""), row.lines[0]));
        auto there = onDisk_.find(name);
        if (there == onDisk_.end()) {
            files_.push_back(name + ".LBL");
            return;
        }
        // Only --force reaches a name on disk: one regular file of that name is replaced.
        std::vector<std::string> found = there->second;
        std::sort(found.begin(), found.end());
        const std::string where =
            platform::Quoted(import_.csvFile) + ":" + std::to_string(row.record) + ": ";
        if (found.size() > 1)
            problems_.push_back(where + JoinedNames(QuotedNames(found)) +
                                (found.size() == 2 ? " both" : " all") + " match " + name + ".LBL");
        else if (dos::IsSymbolicLink(import_.dir + "/" + found[0]))
            problems_.push_back(where + platform::Quoted(found[0]) + " is a symbolic link");
        else
            files_.push_back(found[0]);
    }

    const platform::Faults& Problems() const { return problems_; }
    std::vector<std::string> TakeFiles() { return std::move(files_); }

private:
    const Import& import_;
    LabelFiles onDisk_;
    lists::NamePicker picker_;
    std::vector<std::string> files_;
    platform::Faults problems_;
};

// A stop undoes everything and says so; the exit status.
int StoppedImport(const Import& import, std::ostream& err) {
    err << kPrefix << "stopped; nothing written to " << platform::Quoted(import.dir) << '\n';
    return platform::ExitForSignal(platform::StopSignals::Caught());
}

// The first pass: every row checked and named against the folder, nothing kept of the rows
// but the names. The names, or the exit status with the faults told on err.
std::variant<std::vector<std::string>, int> NameRows(const Import& import, lists::ListSource& list,
                                                     const lists::LineTemplates& templates,
                                                     std::ostream& err) {
    auto folder = dos::FolderNames(import.dir);
    RowNames names(import, folder ? LabelFilesIn(folder.Value()) : LabelFiles{});
    lists::ListCheck check = list.Check(import.lists, templates, false, 1,
                                        [&](const lists::LabelRow& row) { names.Add(row); });
    Report(err, check.notices);
    if (Stopped()) return StoppedImport(import, err);
    if (!check.problems.empty()) {
        Report(err, check.problems);
        return kExitFailed;
    }
    if (!folder) {
        err << kPrefix << dos::CannotRead(import.dir, folder.Error().code) << '\n';
        return kExitFailed;
    }
    if (!names.Problems().empty()) {
        Report(err, names.Problems());
        return kExitFailed;
    }
    return names.TakeFiles();
}

// The second pass: every name checked, then each row's label file written into the group as
// it is read and the group put in place. The message when a file cannot be written or the
// list no longer reads as it did; a stop leaves everything as it was.
std::optional<std::string> WriteRows(const Import& import, dos::Files& layer,
                                     lists::ListSource& list, const lists::LineTemplates& templates,
                                     const std::vector<std::string>& names) {
    dos::GroupWrite how;
    how.replace = import.force;
    how.stopped = Stopped;
    dos::FileGroupWriter group(layer, import.dir, how);
    for (const std::string& name : names)
        if (auto checked = group.Check(name); !checked)
            return WriteFault(import.dir, checked.Error());
    std::size_t next = 0;
    std::optional<std::string> fault;
    auto read = list.Rows(import.lists, templates, false, [&](const lists::LabelRow& row) {
        if (next == names.size()) return false;
        auto added = group.Add(names[next++], labels::EncodeLabel(LabelOf(row)));
        if (!added) fault = WriteFault(import.dir, added.Error());
        return added.Ok();
    });
    if (fault) return fault;
    if (!read) return read.Error().what;
    if (next != names.size()) return platform::Quoted(list.Path()) + ": changed while it was read";
    if (auto committed = group.Commit(); !committed)
        return WriteFault(import.dir, committed.Error());
    return std::nullopt;
}

}  // namespace

int RunImport(const Import& import, dos::Files& layer, std::ostream& out, std::ostream& err) {
    // A stop at any time, while the list is read too, undoes everything and says so.
    platform::StopSignals signals;
    auto file =
        ReadCommandFile(import.csvFile, Expect::List, import.lists.encoding.has_value(), Stopped);
    if (auto* problem = std::get_if<std::string>(&file)) {
        if (Stopped()) return StoppedImport(import, err);
        err << kPrefix << *problem << '\n';
        return kExitFailed;
    }
    auto& list = std::get<lists::ListSource>(file);
    const lists::LineTemplates templates = ParsedTemplates(import.templates);
    auto names = NameRows(import, list, templates, err);
    if (auto* status = std::get_if<int>(&names)) return *status;
    const auto& files = std::get<std::vector<std::string>>(names);
    if (Stopped()) return StoppedImport(import, err);
    const std::optional<std::string> fault = WriteRows(import, layer, list, templates, files);
    if (Stopped()) return StoppedImport(import, err);
    if (fault) {
        err << kPrefix << *fault << '\n';
        return kExitFailed;
    }
    out << platform::Counted(static_cast<long long>(files.size()), "label") << " written to "
        << platform::Quoted(import.dir) << '\n';
    return Finish(out, err, kExitOk);
}

}  // namespace app
