#include "app/commands.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>

#include "app/commandfiles.h"
#include "app/printguard.h"
#include "lists/csv.h"
#include "lists/labelnames.h"
#include "lists/labelrows.h"
#include "platform/files/dospath.h"
#include "platform/files/filegroup.h"
#include "platform/files/hoststream.h"
#include "platform/process/stopsignals.h"
#include "platform/text/ascii.h"
#include "platform/text/errortext.h"
#include "platform/text/localetext.h"
#include "platform/text/shellquote.h"
#include "ui/prompts.h"

namespace app {
namespace {

constexpr const char* kPrefix = "vantorel: ";

using platform::ErrorText;

void Report(std::ostream& err, const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) err << kPrefix << problem << '\n';
}

// Standard output that could not take everything is a failure too (a full disk, a closed pipe).
int Finish(std::ostream& out, std::ostream& err, int status) {
    out.flush();
    if (!out) {
        err << kPrefix << "standard output: " << ErrorText(errno ? errno : EIO) << '\n';
        return kExitFailed;
    }
    return status;
}

lists::LineTemplates ParsedTemplates(const TemplateTexts& texts) {
    lists::LineTemplates templates;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i]) continue;
        // The command line has checked them already.
        auto parsed = lists::LineTemplate::Parse(*texts[i]);
        if (auto* lineTemplate = std::get_if<lists::LineTemplate>(&parsed))
            templates[i] = std::move(*lineTemplate);
    }
    return templates;
}

// The usable rows of a list's table, or every problem of it.
std::variant<std::vector<lists::LabelRow>, std::vector<std::string>> ListRows(
    const std::string& path, const lists::CsvTable& table, const TemplateTexts& templates,
    bool wantCopies) {
    auto rows = lists::RowsToLabels(path, table, ParsedTemplates(templates), wantCopies);
    if (!rows.problems.empty()) return std::move(rows.problems);
    return std::move(rows.rows);
}

// The usable rows of a list, or every problem of it.
std::variant<std::vector<lists::LabelRow>, std::vector<std::string>> ReadList(
    const std::string& path, char delimiter, const TemplateTexts& templates, bool wantCopies) {
    auto file = ReadCommandFile(path, Expect::List, delimiter);
    if (auto* problem = std::get_if<std::string>(&file))
        return std::vector<std::string>{std::move(*problem)};
    return ListRows(path, std::get<lists::CsvTable>(file), templates, wantCopies);
}

labels::Label LabelOf(const lists::LabelRow& row) {
    return {row.lines[0], row.lines[1], row.lines[2], row.lines[3]};
}

// Every file's label, or every problem.
std::variant<std::vector<labels::Label>, std::vector<std::string>> ReadLabels(
    const std::vector<std::string>& files) {
    std::vector<labels::Label> found;
    std::vector<std::string> problems;
    for (const std::string& file : files) {
        auto label = ReadLabelForCommand(file);
        if (auto* problem = std::get_if<std::string>(&label))
            problems.push_back(std::move(*problem));
        else
            found.push_back(std::move(std::get<labels::Label>(label)));
    }
    if (!problems.empty()) return problems;
    return found;
}

// The folder and the name of a path, for writing it through the group writer.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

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

std::string WriteFault(const std::string& dir, const dos::GroupFault& fault) {
    std::string where = fault.name.empty()                           ? dir
                        : !dir.empty() && dir.back() == '/' ? dir + fault.name
                                                                     : dir + "/" + fault.name;
    return platform::Quoted(where) + ": cannot be written (" + ErrorText(fault.err) + ")";
}

int RunShow(const Show& show, std::ostream& out, std::ostream& err) {
    platform::LocaleText text;
    std::string buffer;
    bool headers = show.files.size() > 1;
    bool first = true;
    int status = kExitOk;
    for (const std::string& file : show.files) {
        auto label = ReadLabelForCommand(file);
        if (auto* problem = std::get_if<std::string>(&label)) {
            out << buffer;  // the messages and the labels keep their order
            buffer.clear();
            out.flush();
            err << kPrefix << *problem << '\n';
            status = kExitFailed;
            continue;
        }
        if (headers) {
            if (!first) buffer += '\n';
            buffer += "==> " + platform::Quoted(file) + " <==\n";
        }
        first = false;
        for (const std::string* line : labels::LinesOf(std::get<labels::Label>(label))) {
            text.Append(lists::Cp437ToUtf8(*line), buffer);
            buffer += '\n';
        }
        if (buffer.size() >= 65536) {
            out << buffer;
            buffer.clear();
        }
    }
    out << buffer;
    return Finish(out, err, status);
}

int RunExport(const Export& exportList, std::ostream& out, std::ostream& err) {
    auto labels = ReadLabels(exportList.files);
    if (auto* problems = std::get_if<std::vector<std::string>>(&labels)) {
        Report(err, *problems);
        return kExitFailed;
    }
    const auto& found = std::get<std::vector<labels::Label>>(labels);
    std::string csv = lists::CsvRow({"file", "line1", "line2", "line3", "line4"});
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::vector<std::string> fields{exportList.files[i]};
        for (const std::string* line : labels::LinesOf(found[i])) fields.push_back(lists::Cp437ToUtf8(*line));
        csv += lists::CsvRow(fields);
    }
    if (exportList.output.empty()) {
        out << csv;
        return Finish(out, err, kExitOk);
    }
    // A FIFO or device (/dev/null) is written to as it stands, as ">" would.
    if (dos::IsHostStream(exportList.output)) {
        if (int e = dos::WriteHostStream(exportList.output, csv)) {
            err << kPrefix << platform::Quoted(exportList.output) << ": cannot be written (" << ErrorText(e) << ")\n";
            return kExitFailed;
        }
        return kExitOk;
    }
    auto [dir, name] = SplitPath(exportList.output);
    dos::GroupWrite how;
    how.replace = true;
    how.throughLinks = true;  // the output file the user named, wherever a link there points
    if (auto fault = dos::WriteFileGroup(dir, {{name, csv}}, how)) {
        err << kPrefix << WriteFault(dir, *fault) << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

int RunImport(const Import& import, std::ostream& out, std::ostream& err) {
    auto list = ReadList(import.csvFile, import.delimiter, import.templates, false);
    if (auto* problems = std::get_if<std::vector<std::string>>(&list)) {
        Report(err, *problems);
        return kExitFailed;
    }
    // From here on a stop undoes everything, and says so.
    platform::StopSignals signals;
    const auto stopped = [&] {
        err << kPrefix << "stopped; nothing written to " << platform::Quoted(import.dir) << '\n';
        return platform::ExitForSignal(platform::StopSignals::Caught());
    };
    int e = 0;
    auto names = dos::FolderNames(import.dir, e);
    if (!names) {
        err << kPrefix << CannotRead(import.dir, e) << '\n';
        return kExitFailed;
    }
    // The label files already there, by their names without ".LBL" in capitals; two names that
    // differ only in letter case share one.
    std::map<std::string, std::vector<std::string>> onDisk;
    for (const std::string& name : *names) {
        std::string upper = platform::AsciiUpper(name);
        if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".LBL") == 0)
            onDisk[upper.substr(0, upper.size() - 4)].push_back(name);
    }
    // Without --force a name on disk is taken; with it, the file there is replaced.
    lists::NamePicker picker([&](const std::string& candidate) {
        return !import.force && onDisk.count(platform::AsciiUpper(candidate)) > 0;
    });
    std::vector<dos::GroupFile> files;
    std::vector<std::string> problems;
    const auto& rows = std::get<std::vector<lists::LabelRow>>(list);
    files.reserve(rows.size());
    for (const lists::LabelRow& row : rows) {
        std::string name = picker.Pick(lists::NameForRow(row.file.value_or(""), row.lines[0]));
        auto there = onDisk.find(name);
        if (there == onDisk.end()) {
            files.push_back({name + ".LBL", labels::EncodeLabel(LabelOf(row))});
            continue;
        }
        // Only --force reaches a name on disk: one regular file of that name is replaced.
        std::vector<std::string> found = there->second;
        std::sort(found.begin(), found.end());
        const std::string where =
            platform::Quoted(import.csvFile) + ":" + std::to_string(row.record) + ": ";
        if (found.size() > 1)
            problems.push_back(where + JoinedNames(QuotedNames(found)) +
                               (found.size() == 2 ? " both" : " all") + " match " + name + ".LBL");
        else if (dos::IsSymbolicLink(import.dir + "/" + found[0]))
            problems.push_back(where + platform::Quoted(found[0]) + " is a symbolic link");
        else
            files.push_back({found[0], labels::EncodeLabel(LabelOf(row))});
    }
    if (!problems.empty()) {
        Report(err, problems);
        return kExitFailed;
    }
    if (platform::StopSignals::Caught()) return stopped();
    dos::GroupWrite how;
    how.replace = import.force;
    how.stopped = [] { return platform::StopSignals::Caught() != 0; };
    if (auto fault = dos::WriteFileGroup(import.dir, files, how)) {
        if (platform::StopSignals::Caught()) return stopped();
        err << kPrefix << WriteFault(import.dir, *fault) << '\n';
        return kExitFailed;
    }
    out << files.size() << (files.size() == 1 ? " label" : " labels") << " written to "
        << platform::Quoted(import.dir) << '\n';
    return Finish(out, err, kExitOk);
}

std::string Labels(long count) {
    return std::to_string(count) + (count == 1 ? " label" : " labels");
}

// Seconds as a person writes them: "30", "2.5", "0.0000001", never an exponent.
std::string Seconds(double seconds) {
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, seconds,
                                   std::chars_format::fixed).ptr;
    return std::string(digits, end) + (seconds == 1 ? " second" : " seconds");
}

// Prints the jobs as the full screen's label printing does: each label's copies in pairs on
// 2-up stock, an odd last copy alone.
int RunPrint(const Print& print, std::ostream& err, bool errIsTerminal) {
    auto collected = CollectPrintJobs(print);
    if (auto* problems = std::get_if<std::vector<std::string>>(&collected)) {
        Report(err, *problems);
        return kExitFailed;
    }
    const auto& jobs = std::get<std::vector<PrintJob>>(collected);
    const prn::Port port = print.port == 2 ? prn::Port::Lpt2 : prn::Port::Lpt1;
    const std::string portName(prn::PortName(port));
    platform::StopSignals signals(prn::EndRunFromSignal);
    CommandGuard guard(jobs, print.waitSeconds, errIsTerminal && !print.quiet, print.quiet, err);
    bool completed = false;
    std::string trouble;
    if (std::unique_ptr<prn::Printer> printer = guard.Open(port)) {
        const printing::Stock stock = print.twoUp ? printing::Stock::TwoUp : printing::Stock::OneUp;
        const printing::Pairing pairing = printing::Pairing::OddLastAlone;
        completed = printing::RunPrint(*printer, jobs, stock, pairing, guard).completed;
        trouble = guard.Finish(*printer);
    }
    guard.EndProgress();
    const std::string counted = std::to_string(guard.printed(completed)) + " of " +
                                Labels(guard.total()) + " printed";
    int status = kExitOk;
    if (!trouble.empty()) {
        guard.Say(portName + " = " + platform::Quoted(prn::DestinationOf(port)) + ": " +
                  platform::Quoted(trouble));
        status = kExitFailed;
    }
    if (guard.ending() == CommandGuard::Ending::GaveUp) {
        guard.Say(portName +
                  (print.waitSeconds > 0 ? " still not ready after " + Seconds(print.waitSeconds)
                                         : " not ready") +
                  "; " + counted);
        return kExitNotReady;
    }
    if (const int sig = platform::StopSignals::Caught()) {
        guard.Say("stopped; " + counted);
        return platform::ExitForSignal(sig);
    }
    if (status == kExitFailed && !completed) guard.Say(counted);
    if (status == kExitOk && !print.quiet)
        err << kPrefix << Labels(guard.total()) << " printed on " << portName << " ("
            << platform::Quoted(prn::DestinationOf(port)) << ")\n";
    return status;
}

}  // namespace

std::variant<labels::Label, std::string> ReadLabelForCommand(const std::string& path) {
    auto file = ReadCommandFile(path, Expect::Label);
    if (auto* problem = std::get_if<std::string>(&file)) return std::move(*problem);
    return std::get<labels::Label>(std::move(file));
}

PrintJobs CollectPrintJobs(const Print& print) {
    std::vector<PrintJob> jobs;
    std::vector<std::string> problems;
    for (const std::string& file : print.files) {
        auto read = ReadCommandFile(file, Expect::Either, print.delimiter);
        if (auto* problem = std::get_if<std::string>(&read)) {
            problems.push_back(std::move(*problem));
            continue;
        }
        if (auto* label = std::get_if<labels::Label>(&read)) {
            jobs.push_back({std::move(*label), print.copies});
            continue;
        }
        auto list = ListRows(file, std::get<lists::CsvTable>(read), print.templates, true);
        if (auto* listProblems = std::get_if<std::vector<std::string>>(&list)) {
            problems.insert(problems.end(), listProblems->begin(), listProblems->end());
            continue;
        }
        for (const lists::LabelRow& row : std::get<std::vector<lists::LabelRow>>(list))
            jobs.push_back({LabelOf(row), row.copies.value_or(print.copies)});
    }
    if (!problems.empty()) return problems;
    return jobs;
}

int RunCommand(const Command& command, std::ostream& out, std::ostream& err,
               bool errIsTerminal) {
    struct Runner {
        std::ostream& out;
        std::ostream& err;
        bool errIsTerminal;
        int operator()(const FullScreen&) {
            err << kPrefix << "the full-screen program needs a terminal (try vantorel --help)\n";
            return kExitNoTerminal;
        }
        int operator()(const Print& print) { return RunPrint(print, err, errIsTerminal); }
        int operator()(const Show& show) { return RunShow(show, out, err); }
        int operator()(const Export& exportList) { return RunExport(exportList, out, err); }
        int operator()(const Import& import) { return RunImport(import, out, err); }
        int operator()(const Help& help) {
            out << help.text;
            return Finish(out, err, kExitOk);
        }
        int operator()(const Version& version) {
            out << version.text << '\n';
            return Finish(out, err, kExitOk);
        }
        int operator()(const UsageError& usage) {
            err << usage.text;
            return kExitUsage;
        }
    };
    return std::visit(Runner{out, err, errIsTerminal}, command);
}

}  // namespace app
