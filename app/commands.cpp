#include "app/commands.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "app/printguard.h"
#include "lists/csv.h"
#include "lists/labelnames.h"
#include "lists/labelrows.h"
#include "platform/files/dospath.h"
#include "platform/files/filegroup.h"
#include "platform/text/localetext.h"
#include "ui/prompts.h"

namespace app {
namespace {

constexpr const char* kPrefix = "vantorel: ";

std::string ErrorText(int err) { return std::strerror(err); }

std::string CannotRead(const std::string& path, int err) {
    return path + ": cannot be read (" + ErrorText(err) + ")";
}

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

// The usable rows of a CSV list, or every problem of it.
std::variant<std::vector<lists::LabelRow>, std::vector<std::string>> ReadList(
    const std::string& path, char delimiter, const TemplateTexts& templates, bool wantCopies) {
    int e = 0;
    auto bytes = dos::ReadWholeHostFile(path, e);
    if (!bytes) return std::vector<std::string>{CannotRead(path, e)};
    auto table = lists::ReadCsv(*bytes, delimiter);
    if (auto* error = std::get_if<lists::CsvError>(&table))
        return std::vector<std::string>{path + ":" + std::to_string(error->record) + ": " +
                                        error->what};
    auto rows = lists::RowsToLabels(path, std::get<lists::CsvTable>(table),
                                    ParsedTemplates(templates), wantCopies);
    if (!rows.problems.empty()) return std::move(rows.problems);
    return std::move(rows.rows);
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

std::string WriteFault(const std::string& dir, const dos::GroupFault& fault) {
    std::string where = fault.name.empty() ? dir : dir + "/" + fault.name;
    return where + ": cannot be written (" + ErrorText(fault.err) + ")";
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
            buffer += "==> ";
            text.Append(file, buffer);
            buffer += " <==\n";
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
    auto [dir, name] = SplitPath(exportList.output);
    if (auto fault = dos::WriteFileGroup(dir, {{name, csv}}, true)) {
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
    int e = 0;
    auto names = dos::FolderNames(import.dir, e);
    if (!names) {
        err << kPrefix << CannotRead(import.dir, e) << '\n';
        return kExitFailed;
    }
    // The label files already there, by their names without ".LBL" in capitals.
    std::map<std::string, std::string> onDisk;
    for (const std::string& name : *names) {
        std::string upper = ui::Caps(name);
        if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".LBL") == 0)
            onDisk.emplace(upper.substr(0, upper.size() - 4), name);
    }
    // Without --force a name on disk is taken; with it, the file there is replaced.
    lists::NamePicker picker([&](const std::string& candidate) {
        return !import.force && onDisk.count(ui::Caps(candidate)) > 0;
    });
    std::vector<dos::GroupFile> files;
    const auto& rows = std::get<std::vector<lists::LabelRow>>(list);
    files.reserve(rows.size());
    for (const lists::LabelRow& row : rows) {
        std::string name = picker.Pick(lists::NameForRow(row.file.value_or(""), row.lines[0]));
        auto there = onDisk.find(name);
        files.push_back({there != onDisk.end() ? there->second : name + ".LBL",
                         labels::EncodeLabel(LabelOf(row))});
    }
    if (auto fault = dos::WriteFileGroup(import.dir, files, import.force)) {
        err << kPrefix << WriteFault(import.dir, *fault) << '\n';
        return kExitFailed;
    }
    out << files.size() << (files.size() == 1 ? " label" : " labels") << " written to "
        << import.dir << '\n';
    return Finish(out, err, kExitOk);
}

// A host path as the user names it: relative to the working folder when it lies inside it.
std::string ShownPath(const std::string& path) {
    char* cwd = ::getcwd(nullptr, 0);
    std::string here = cwd ? cwd : "";
    std::free(cwd);
    if (!here.empty() && here.back() != '/') here += '/';
    return !here.empty() && path.rfind(here, 0) == 0 ? path.substr(here.size()) : path;
}

std::string Labels(long count) {
    return std::to_string(count) + (count == 1 ? " label" : " labels");
}

std::string Seconds(double seconds) {
    std::ostringstream text;
    text << seconds << (seconds == 1 ? " second" : " seconds");
    return text.str();
}

// Prints the jobs as the full screen's label printing does: each label's copies in pairs on
// 2-up stock, an odd last copy alone.
int RunPrint(const Print& print, prn::Ports& ports, std::ostream& err, bool errIsTerminal) {
    auto collected = CollectPrintJobs(print);
    if (auto* problems = std::get_if<std::vector<std::string>>(&collected)) {
        Report(err, *problems);
        return kExitFailed;
    }
    const auto& jobs = std::get<std::vector<PrintJob>>(collected);
    const prn::Port port = print.port == 2 ? prn::Port::Lpt2 : prn::Port::Lpt1;
    const std::string portName(prn::PortName(port));
    platform::StopSignals signals;
    CommandGuard guard(jobs, print.waitSeconds, errIsTerminal && !print.quiet, print.quiet, err);
    bool completed = false;
    std::string trouble, file;
    if (std::unique_ptr<prn::Printer> printer = guard.Open(ports, port)) {
        file = printer->file();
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
        guard.Say(portName + " = " + ports.DestinationOf(port) + ": " + trouble);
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
        return 128 + sig;
    }
    if (status == kExitFailed && !completed) guard.Say(counted);
    // A printout that went to a file names it.
    if (status == kExitOk && !print.quiet && !file.empty())
        err << Labels(guard.total()) << " printed to " << ShownPath(file) << '\n';
    else if (status == kExitOk && !print.quiet)
        err << Labels(guard.total()) << " printed on " << portName << " ("
            << ports.DestinationOf(port) << ")\n";
    return status;
}

}  // namespace

std::variant<labels::Label, std::string> ReadLabelForCommand(const std::string& path) {
    int e = 0;
    auto bytes = dos::ReadHostFile(path, labels::kFileSize, e);
    if (!bytes) return CannotRead(path, e);
    if (bytes->size() < labels::kFileSize)
        return path + ": not a label file (" + std::to_string(bytes->size()) +
               " bytes, a label file has " + std::to_string(labels::kFileSize) + ")";
    auto label = labels::DecodeLabel(*bytes);
    if (!label) {
        // DecodeLabel refuses only a length byte above 40: name the line.
        std::size_t line = 0;
        while (line < 3 && static_cast<unsigned char>((*bytes)[line * (labels::kLineSize + 1)]) <=
                               labels::kLineSize)
            ++line;
        unsigned length = static_cast<unsigned char>((*bytes)[line * (labels::kLineSize + 1)]);
        return path + ": not a label file (line " + std::to_string(line + 1) + " has the length " +
               std::to_string(length) + ", at most " + std::to_string(labels::kLineSize) + ")";
    }
    return std::move(*label);
}

PrintJobs CollectPrintJobs(const Print& print) {
    std::vector<PrintJob> jobs;
    std::vector<std::string> problems;
    for (const std::string& file : print.files) {
        if (!IsCsvFile(file)) {
            auto label = ReadLabelForCommand(file);
            if (auto* problem = std::get_if<std::string>(&label))
                problems.push_back(std::move(*problem));
            else
                jobs.push_back({std::move(std::get<labels::Label>(label)), print.copies});
            continue;
        }
        auto list = ReadList(file, print.delimiter, print.templates, true);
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

int RunCommand(const Command& command, const LoadedSettings& settings, prn::Ports& ports,
               std::ostream& out, std::ostream& err, bool errIsTerminal) {
    struct Runner {
        const LoadedSettings& settings;
        prn::Ports& ports;
        std::ostream& out;
        std::ostream& err;
        bool errIsTerminal;
        int operator()(const FullScreen&) {
            err << kPrefix << "the full-screen program needs a terminal (try vantorel --help)\n";
            return kExitNoTerminal;
        }
        int operator()(const Print& print) {
            Print named = print;
            if (named.port == 0) named.port = settings.settings.defaultPort;
            return RunPrint(named, ports, err, errIsTerminal);
        }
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
        int operator()(const ShowSettings&) {
            out << SettingsAsToml(settings, [](int port) {
                return prn::Ports::BuiltInDestination(port == 2 ? prn::Port::Lpt2 : prn::Port::Lpt1);
            });
            return Finish(out, err, kExitOk);
        }
        int operator()(const UsageError& usage) {
            err << usage.text;
            return kExitUsage;
        }
    };
    return std::visit(Runner{settings, ports, out, err, errIsTerminal}, command);
}

}  // namespace app
