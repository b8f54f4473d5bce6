#include "app/commands.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

#include "app/barcodecommands.h"
#include "app/commandfiles.h"
#include "app/commandrun.h"
#include "app/pagecommands.h"
#include "lists/csv.h"
#include "lists/labelnames.h"
#include "lists/labelrows.h"
#include "platform/files/dospath.h"
#include "platform/files/filegroup.h"
#include "platform/process/stopsignals.h"
#include "platform/text/ascii.h"
#include "platform/text/errortext.h"
#include "platform/text/localetext.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/pagecommandrun.h"
#include "ui/prompts.h"

namespace app {
namespace {

constexpr const char* kPrefix = "vantorel: ";

using platform::ErrorText;

// Whether a stop signal has come: reading a list ends then.
bool Stopped() { return platform::StopSignals::Caught() != 0; }

void Report(std::ostream& err, const platform::Faults& problems) {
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
        if (parsed) templates[i] = std::move(parsed).Value();
    }
    return templates;
}

labels::Label LabelOf(const lists::LabelRow& row) {
    return {row.lines[0], row.lines[1], row.lines[2], row.lines[3]};
}

// A list's lines as the reading leaves them: Unicode for page stock, else CP437.
printing::LineForm FormOf(const ListReading& reading) {
    return reading.unicode ? printing::LineForm::Unicode : printing::LineForm::Cp437;
}

// The files of a print, checked in a first pass: a label file's job, or a list to read again.
struct PrintSource {
    std::optional<PrintJob> label;
    std::optional<ListSource> list;
};

struct CheckedPrint {
    std::vector<PrintSource> sources;
    platform::Faults problems;
    std::vector<std::string> notices;
    long total = 0;  // labels in all
};

// measure (may be empty) sees every job that passes, as a run on a sheet or roll fits its font
// size to them.
CheckedPrint CheckPrint(const Print& print, const lists::LineTemplates& templates,
                        const std::function<void(const PrintJob&)>& measure = {}) {
    CheckedPrint checked;
    for (const std::string& file : print.files) {
        auto read =
            ReadCommandFile(file, Expect::Either, print.lists.encoding.has_value(), Stopped);
        if (auto* problem = std::get_if<std::string>(&read)) {
            checked.problems.push_back(std::move(*problem));
        } else if (auto* label = std::get_if<labels::Label>(&read)) {
            std::string code, fault;
            if (print.lists.lines)
                if (platform::Result<void> fits =
                        (*print.lists.lines)(labels::UnicodeLines(*label));
                    !fits)
                    fault = platform::Quoted(file) + ": " + fits.Error().what;
            if (print.lists.code && fault.empty())
                code = LabelCode(*print.lists.code, *label, file, fault);
            if (!fault.empty()) checked.problems.push_back(std::move(fault));
            PrintJob job{std::move(*label), print.copies, std::move(code)};
            if (measure) measure(job);
            checked.sources.push_back({std::move(job), std::nullopt});
            checked.total += print.copies;
        } else {
            auto& list = std::get<ListSource>(read);
            std::function<void(const lists::LabelRow&)> shown;
            if (measure)
                shown = [&](const lists::LabelRow& row) {
                    measure(
                        {LabelOf(row), row.copies.value_or(print.copies), {}, FormOf(print.lists)});
                };
            ListCheck check = list.Check(print.lists, templates, true, print.copies, shown);
            checked.problems.insert(checked.problems.end(), check.problems.begin(),
                                    check.problems.end());
            checked.notices.insert(checked.notices.end(), check.notices.begin(),
                                   check.notices.end());
            checked.total += check.labels;
            checked.sources.push_back({std::nullopt, std::move(list)});
        }
    }
    return checked;
}

// The second pass: every job in order to sink until it returns false; the message when a list
// no longer reads as it did. asRead: a list's lines go as its Unicode text, for a run that
// converts them itself. A list's jobs are one PrintJob, its buffers reused row after row.
std::optional<std::string> EachJob(CheckedPrint& checked, const Print& print,
                                   const lists::LineTemplates& templates, bool asRead,
                                   const std::function<bool(const PrintJob&)>& sink) {
    ListReading reading = print.lists;
    reading.asRead = asRead && !reading.unicode;
    PrintJob job;
    job.form = reading.asRead ? printing::LineForm::Unicode : FormOf(print.lists);
    for (PrintSource& source : checked.sources) {
        if (source.label) {
            if (!sink(*source.label)) return std::nullopt;
            continue;
        }
        bool going = true;
        auto failure = source.list->Rows(reading, templates, true, [&](const lists::LabelRow& row) {
            job.label.name = row.lines[0];
            job.label.first = row.lines[1];
            job.label.second = row.lines[2];
            job.label.third = row.lines[3];
            job.copies = row.copies.value_or(print.copies);
            job.code = row.code;
            job.exact = row.exact;
            return going = sink(job);
        });
        if (failure) return failure;
        if (!going) return std::nullopt;
    }
    return std::nullopt;
}

// The usable rows of a list, read in two passes, or every problem of it; the notices go to err.
std::variant<std::vector<lists::LabelRow>, platform::Faults> ReadList(const std::string& path,
                                                                      const ListReading& reading,
                                                                      const TemplateTexts& texts,
                                                                      std::ostream& err) {
    auto file = ReadCommandFile(path, Expect::List, reading.encoding.has_value(), Stopped);
    if (auto* problem = std::get_if<std::string>(&file))
        return std::vector<std::string>{std::move(*problem)};
    auto& list = std::get<ListSource>(file);
    const lists::LineTemplates templates = ParsedTemplates(texts);
    ListCheck check = list.Check(reading, templates, false, 1);
    for (const std::string& notice : check.notices) err << kPrefix << notice << '\n';
    if (!check.problems.empty()) return std::move(check.problems);
    std::vector<lists::LabelRow> rows;
    if (auto failure = list.Rows(reading, templates, false, [&](const lists::LabelRow& row) {
            rows.push_back(row);
            return true;
        }))
        return std::vector<std::string>{std::move(*failure)};
    return rows;
}

// Every file's label, or every problem.
std::variant<std::vector<labels::Label>, platform::Faults> ReadLabels(
    const std::vector<std::string>& files) {
    std::vector<labels::Label> found;
    platform::Faults problems;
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

// The lines of label files, and a list's labels as print makes them, each list row under
// "==> FILE:ROW <==". On page stock a list's lines are its Unicode text, as the page has them.
int RunShow(const Show& show, std::ostream& out, std::ostream& err, const CommandContext& context) {
    auto stock = StockInForce(show.pages, context.settings.defaultPort, context.settings);
    if (!stock) {
        err << UsageFault("show", stock.Error().what).text;
        return kExitUsage;
    }
    ListReading reading = show.lists;
    reading.unicode = stock.Value().kind != pages::PageStock::Kind::Continuous;
    platform::LocaleText text;
    const lists::LineTemplates templates = ParsedTemplates(show.templates);
    std::string buffer;
    bool headers = show.files.size() > 1;
    bool first = true;
    int status = kExitOk;
    const auto flush = [&] {  // the messages and the labels keep their order
        out << buffer;
        buffer.clear();
        out.flush();
    };
    // header: what stands between "==> " and " <==", and what follows that (the copies).
    const auto add = [&](const std::string& header, const std::string& after,
                         const std::array<std::string, 4>& lines) {
        if (!header.empty()) {
            if (!first) buffer += '\n';
            buffer += "==> " + header + " <==" + after + "\n";
        }
        first = false;
        for (const std::string& line : lines) {
            text.Append(line, buffer);
            buffer += '\n';
        }
        if (buffer.size() >= 65536) {
            out << buffer;
            buffer.clear();
        }
    };
    for (const std::string& file : show.files) {
        auto read = ReadCommandFile(file, Expect::Either, show.lists.encoding.has_value());
        if (auto* problem = std::get_if<std::string>(&read)) {
            flush();
            err << kPrefix << *problem << '\n';
            status = kExitFailed;
        } else if (auto* label = std::get_if<labels::Label>(&read)) {
            add(headers ? platform::Quoted(file) : "", "", labels::UnicodeLines(*label));
        } else {
            ListCheck check = std::get<ListSource>(read).Check(
                reading, templates, true, 1, [&](const lists::LabelRow& row) {
                    const std::string copies =
                        !row.copies ? ""
                                    : " (" + platform::Counted(*row.copies, "copy", "copies") + ")";
                    add(platform::Quoted(file) + ":" + std::to_string(row.record), copies,
                        reading.unicode ? row.lines : labels::UnicodeLines(LabelOf(row)));
                });
            flush();
            Report(err, check.notices);
            Report(err, check.problems);
            if (!check.problems.empty()) status = kExitFailed;
        }
    }
    out << buffer;
    return Finish(out, err, status);
}

// show -o FILE or --view: the picture of a page that printing the files would make.
int RunPagePreview(const Show& show, dos::Files& files, std::ostream& out, std::ostream& err,
                   const CommandContext& context) {
    auto stock = StockInForce(show.pages, context.settings.defaultPort, context.settings);
    if (!stock) {
        err << UsageFault("show", stock.Error().what).text;
        return kExitUsage;
    }
    if (stock.Value().kind == pages::PageStock::Kind::Continuous) {
        err << UsageFault("show", "the picture is of sheet and roll stock; name one with --stock")
                   .text;
        return kExitUsage;
    }
    if (const int status = CheckFont("show", show.pages, err); status != kExitOk) return status;
    auto sheet = PreviewTemplate(show, stock.Value(), context, err);
    if (auto* status = std::get_if<int>(&sheet)) return *status;
    Print print;
    print.files = show.files;
    print.lists = show.lists;
    print.templates = show.templates;
    print.pages = show.pages;
    if (const int status = AddBarcodeRule("show", std::get<pages::Template>(sheet), print, err);
        status != kExitOk)
        return status;
    AddTextRule(std::get<pages::Template>(sheet), print);
    print.lists.unicode = true;
    platform::StopSignals signals;  // a stop while the list is read or the page drawn
    std::vector<std::string> notices;
    auto collected = CollectPrintJobs(print, &notices);
    if (const int sig = platform::StopSignals::Caught())
        return printing::SayStopped(
            err, sig, show.view ? "nothing shown" : printing::NothingDone(show.pages.output));
    Report(err, notices);
    if (auto* problems = std::get_if<platform::Faults>(&collected)) {
        Report(err, *problems);
        return kExitFailed;
    }
    return RunPreview(show, files, std::get<pages::Template>(sheet),
                      std::get<std::vector<PrintJob>>(collected), context, out, err);
}

int RunExport(const Export& exportList, dos::Files& files, std::ostream& out, std::ostream& err) {
    auto labels = ReadLabels(exportList.files);
    if (auto* problems = std::get_if<platform::Faults>(&labels)) {
        Report(err, *problems);
        return kExitFailed;
    }
    const auto& found = std::get<std::vector<labels::Label>>(labels);
    std::string csv = exportList.bom ? "\xEF\xBB\xBF" : "";
    csv += lists::CsvRow({"file", "line1", "line2", "line3", "line4"});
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
    if (std::string fault = WriteCommandOutput(files, exportList.output, csv); !fault.empty()) {
        err << kPrefix << fault << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

int RunImport(const Import& import, dos::Files& layer, std::ostream& out, std::ostream& err) {
    // A stop at any time, while the list is read too, undoes everything and says so.
    platform::StopSignals signals;
    const auto stopped = [&] {
        err << kPrefix << "stopped; nothing written to " << platform::Quoted(import.dir) << '\n';
        return platform::ExitForSignal(platform::StopSignals::Caught());
    };
    auto list = ReadList(import.csvFile, import.lists, import.templates, err);
    if (Stopped()) return stopped();
    if (auto* problems = std::get_if<platform::Faults>(&list)) {
        Report(err, *problems);
        return kExitFailed;
    }
    auto names = dos::FolderNames(import.dir);
    if (!names) {
        err << kPrefix << CannotRead(import.dir, names.Error().code) << '\n';
        return kExitFailed;
    }
    // The label files already there, by their names without ".LBL" in capitals; two names that
    // differ only in letter case share one.
    std::map<std::string, std::vector<std::string>> onDisk;
    for (const std::string& name : names.Value()) {
        std::string upper = platform::AsciiUpper(name);
        if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".LBL") == 0)
            onDisk[upper.substr(0, upper.size() - 4)].push_back(name);
    }
    // Without --force a name on disk is taken; with it, the file there is replaced.
    lists::NamePicker picker([&](const std::string& candidate) {
        return !import.force && onDisk.count(platform::AsciiUpper(candidate)) > 0;
    });
    std::vector<dos::GroupFile> files;
    platform::Faults problems;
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
    if (auto written = dos::WriteFileGroup(layer, import.dir, files, how); !written) {
        if (platform::StopSignals::Caught()) return stopped();
        err << kPrefix << WriteFault(import.dir, written.Error()) << '\n';
        return kExitFailed;
    }
    out << platform::Counted(static_cast<long long>(files.size()), "label") << " written to "
        << platform::Quoted(import.dir) << '\n';
    return Finish(out, err, kExitOk);
}

// Prints the files' jobs on the stock in force, through the run made for it.
int RunPrint(const Print& print, prn::Ports& portsGiven, dos::Files& files, std::ostream& out,
             std::ostream& err, const CommandContext& context) {
    // -d: this run's own ports, with DEST in place of the port's destination.
    std::optional<prn::Ports> ownPorts;
    if (!print.destination.empty()) {
        prn::PerPort<std::string> texts;
        for (prn::Port port : prn::kPorts) texts[port] = portsGiven.DestinationOf(port);
        texts[PortInForce(print, context.settings)] = print.destination;
        ownPorts.emplace(std::move(texts));
    }
    prn::Ports& ports = ownPorts ? *ownPorts : portsGiven;
    // A print spooler is waited for as a printer is: --wait at most.
    ports.LimitAnswers(
        std::chrono::milliseconds(static_cast<long long>(std::min(print.waitSeconds, 1e9) * 1000)));
    // A stop while the files are read ends the command before anything is printed.
    platform::StopSignals signals;
    auto made = MakeCommandRun(print, ports, files, out, err, context);
    if (auto* status = std::get_if<int>(&made)) return *status;
    printing::CommandRun& run = *std::get<CommandRun>(made).run;
    const Print& reading = std::get<CommandRun>(made).reading;
    const lists::LineTemplates templates = ParsedTemplates(reading.templates);
    CheckedPrint checked =
        run.Measures()
            ? CheckPrint(reading, templates, [&run](const PrintJob& job) { run.Measure(job); })
            : CheckPrint(reading, templates);
    if (const int sig = platform::StopSignals::Caught())
        return printing::SayStopped(err, sig, printing::NothingDone(print.pages.output));
    Report(err, checked.notices);
    if (!checked.problems.empty()) {
        Report(err, checked.problems);
        return kExitFailed;
    }
    platform::Result<void> read;
    if (run.Open(checked.total))
        if (auto failure = EachJob(checked, reading, templates, true,
                                   [&run](const PrintJob& job) { return run.Add(job); }))
            read = platform::Refusal(std::move(*failure));
    return run.Finish(read);
}

}  // namespace

std::variant<labels::Label, std::string> ReadLabelForCommand(const std::string& path) {
    auto file = ReadCommandFile(path, Expect::Label);
    if (auto* problem = std::get_if<std::string>(&file)) return std::move(*problem);
    return std::get<labels::Label>(std::move(file));
}

PrintJobs CollectPrintJobs(const Print& print, std::vector<std::string>* notices) {
    const lists::LineTemplates templates = ParsedTemplates(print.templates);
    CheckedPrint checked = CheckPrint(print, templates);
    if (notices) *notices = std::move(checked.notices);
    if (!checked.problems.empty()) return std::move(checked.problems);
    std::vector<PrintJob> jobs;
    if (auto failure = EachJob(checked, print, templates, false, [&](const PrintJob& job) {
            jobs.push_back(job);
            return true;
        }))
        return std::vector<std::string>{std::move(*failure)};
    return jobs;
}

int RunCommand(const Command& command, const LoadedSettings& settings, prn::Ports& ports,
               dos::Files& files, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    CommandContext context;
    context.settings = settings.settings;
    context.settingsFile = settings.file;
    context.errIsTerminal = errIsTerminal;
    return RunCommand(command, ports, files, out, err, context);
}

int RunCommand(const Command& command, prn::Ports& ports, dos::Files& files, std::ostream& out,
               std::ostream& err, const CommandContext& context) {
    struct Runner {
        prn::Ports& ports;
        dos::Files& files;
        std::ostream& out;
        std::ostream& err;
        const CommandContext& context;
        int operator()(const FullScreen&) {
            err << kPrefix << "the full-screen program needs a terminal (try vantorel --help)\n";
            return kExitNoTerminal;
        }
        int operator()(const Print& print) {
            Print named = print;
            AddBarcodeSettings(named.pages, context.settings);
            AddTextSettings(named.pages, context.settings);
            if (named.files.empty()) {
                if (context.inIsTerminal) {
                    err << UsageFault("print",
                                      "print needs a FILE, or one on standard input, "
                                      "which is a terminal")
                               .text;
                    return kExitUsage;
                }
                named.files.push_back("-");
            }
            return RunPrint(named, ports, files, out, err, context);
        }
        int operator()(const Show& show) {
            if (show.pages.output.empty() && !show.view) return RunShow(show, out, err, context);
            Show coded = show;
            AddBarcodeSettings(coded.pages, context.settings);
            AddTextSettings(coded.pages, context.settings);
            return RunPagePreview(coded, files, out, err, context);
        }
        int operator()(const Sheets& sheets) { return RunSheets(sheets, context, out, err); }
        int operator()(const Barcodes&) { return RunBarcodes(out, err); }
        int operator()(const Export& exportList) { return RunExport(exportList, files, out, err); }
        int operator()(const Import& import) { return RunImport(import, files, out, err); }
        int operator()(const Help& help) {
            out << help.text;
            return Finish(out, err, kExitOk);
        }
        int operator()(const Version& version) {
            out << version.text << '\n';
            return Finish(out, err, kExitOk);
        }
        int operator()(const ShowSettings&) {
            LoadedSettings shown;
            shown.settings = context.settings;
            shown.file = context.settingsFile;
            out << SettingsAsToml(shown, prn::Ports::BuiltInDestination);
            return Finish(out, err, kExitOk);
        }
        int operator()(const UsageError& usage) {
            err << usage.text;
            return kExitUsage;
        }
    };
    return std::visit(Runner{ports, files, out, err, context}, command);
}

}  // namespace app
