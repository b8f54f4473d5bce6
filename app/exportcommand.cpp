// vantorel export: label files as one CSV list.
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "app/commandfiles.h"
#include "app/commandoutput.h"
#include "app/commands.h"
#include "lists/csv.h"
#include "printing/pagejob.h"

namespace app {
namespace {

// Every file's label, or every problem.
std::variant<std::vector<labels::Label>, platform::Faults> ReadLabels(
    const std::vector<std::string>& files) {
    std::vector<labels::Label> found;
    platform::Faults problems;
    for (const std::string& file : files) {
        // Reading goes on after a fault, so one run reports the problems of all the files.
        auto label = ReadLabelForCommand(file);
        if (auto* problem = std::get_if<std::string>(&label))
            problems.push_back(std::move(*problem));
        else
            found.push_back(std::move(std::get<labels::Label>(label)));
    }
    // A single problem discards the labels already read. On success nothing was skipped, so
    // found[i] belongs to files[i], which RunExport relies on.
    if (!problems.empty()) return problems;
    return found;
}

}  // namespace

std::variant<labels::Label, std::string> ReadLabelForCommand(const std::string& path) {
    auto file = ReadCommandFile(path, Expect::Label);
    if (auto* problem = std::get_if<std::string>(&file)) return std::move(*problem);
    return std::get<labels::Label>(std::move(file));
}

int RunExport(const Export& exportList, dos::Files& files, std::ostream& out, std::ostream& err) {
    auto labels = ReadLabels(exportList.files);
    if (auto* problems = std::get_if<platform::Faults>(&labels)) {
        Report(err, *problems);
        return kExitFailed;
    }
    const auto& found = std::get<std::vector<labels::Label>>(labels);
    // The byte order mark has to come before the header, as the first bytes of the text.
    std::string csv = exportList.bom ? "\xEF\xBB\xBF" : "";
    csv += lists::CsvRow({"file", "line1", "line2", "line3", "line4"});
    // Rows follow the order of the arguments: two files give the header and two rows, the second
    // starting with files[1] as it was typed.
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::vector<std::string> fields{exportList.files[i]};
        for (const std::string* line : labels::LinesOf(found[i]))
            fields.push_back(lists::Cp437ToUtf8(*line));
        csv += lists::CsvRow(fields);
    }
    if (exportList.output.empty() || exportList.output == "-") {
        out << csv;
        return Finish(out, err, kExitOk);
    }
    // The file is replaced only once the whole list is built, so a label that cannot be read ends
    // the command before the output file is touched.
    if (auto written = printing::ReplaceFile(files, exportList.output, csv); !written) {
        err << kPrefix << written.Error().what << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace app
