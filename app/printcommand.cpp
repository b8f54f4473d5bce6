// vantorel print: the files checked in a first pass, then their jobs handed to the run made for
// the stock in force.
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>

#include "app/barcodecommands.h"
#include "app/commandfiles.h"
#include "app/commandoutput.h"
#include "app/commandrun.h"
#include "app/commands.h"
#include "app/pagecommands.h"
#include "lists/labelrows.h"
#include "platform/process/stopsignals.h"
#include "platform/text/shellquote.h"
#include "printing/pagerun.h"

namespace app {
namespace {

// A list's lines as the reading leaves them: Unicode for page stock, else CP437.
printing::LineForm FormOf(const lists::ListReading& reading) {
    return reading.unicode ? printing::LineForm::Unicode : printing::LineForm::Cp437;
}

// The files of a print, checked in a first pass: a label file's job, or a list to read again.
struct PrintSource {
    std::optional<PrintJob> label;
    std::optional<lists::ListSource> list;
};

struct CheckedPrint {
    std::vector<PrintSource> sources;
    platform::Faults problems;
    std::vector<std::string> notices;
    long total = 0;  // labels in all
};

// Sees every job that passes the first pass, as a run on a sheet or roll fits its font size to
// them; may be empty.
using Measure = std::function<void(const PrintJob&)>;

// A label file's job, its lines and barcode checked as a list's rows are; the fault goes to
// checked.
void CheckLabel(const Print& print, const std::string& file, labels::Label&& label,
                const Measure& measure, CheckedPrint& checked) {
    std::string code, fault;
    if (print.lists.lines)
        if (platform::Result<void> fits = (*print.lists.lines)(labels::UnicodeLines(label)); !fits)
            fault = platform::Quoted(file) + ": " + fits.Error().what;
    if (print.lists.code && fault.empty()) code = LabelCode(*print.lists.code, label, file, fault);
    if (!fault.empty()) checked.problems.push_back(std::move(fault));
    PrintJob job{std::move(label), print.copies, std::move(code)};
    if (measure) measure(job);
    checked.sources.push_back({std::move(job), std::nullopt});
    checked.total += print.copies;
}

// A list's first pass: its faults, notices and labels go to checked, the list to read again.
void CheckList(const Print& print, const lists::LineTemplates& templates, lists::ListSource&& list,
               const Measure& measure, CheckedPrint& checked) {
    std::function<void(const lists::LabelRow&)> shown;
    if (measure)
        shown = [&](const lists::LabelRow& row) {
            measure({LabelOf(row), row.copies.value_or(print.copies), {}, FormOf(print.lists)});
        };
    lists::ListCheck check = list.Check(print.lists, templates, true, print.copies, shown);
    checked.problems.insert(checked.problems.end(), check.problems.begin(), check.problems.end());
    checked.notices.insert(checked.notices.end(), check.notices.begin(), check.notices.end());
    checked.total += check.labels;
    checked.sources.push_back({std::nullopt, std::move(list)});
}

CheckedPrint CheckPrint(const Print& print, const lists::LineTemplates& templates,
                        const Measure& measure = {}) {
    CheckedPrint checked;
    for (const std::string& file : print.files) {
        auto read =
            ReadCommandFile(file, Expect::Either, print.lists.encoding.has_value(), Stopped);
        if (auto* problem = std::get_if<std::string>(&read))
            checked.problems.push_back(std::move(*problem));
        else if (auto* label = std::get_if<labels::Label>(&read))
            CheckLabel(print, file, std::move(*label), measure, checked);
        else
            CheckList(print, templates, std::get<lists::ListSource>(std::move(read)), measure,
                      checked);
    }
    return checked;
}

// The second pass: every job in order to sink until it returns false; refused when a list
// no longer reads as it did. asRead: a list's lines go as its Unicode text, for a run that
// converts them itself. A list's jobs are one PrintJob, its buffers reused row after row.
platform::Result<void> EachJob(CheckedPrint& checked, const Print& print,
                               const lists::LineTemplates& templates, bool asRead,
                               const std::function<bool(const PrintJob&)>& sink) {
    lists::ListReading reading = print.lists;
    reading.asRead = asRead && !reading.unicode;
    PrintJob job;
    job.form = reading.asRead ? printing::LineForm::Unicode : FormOf(print.lists);
    for (PrintSource& source : checked.sources) {
        if (source.label) {
            if (!sink(*source.label)) return {};
            continue;
        }
        bool going = true;
        auto read = source.list->Rows(reading, templates, true, [&](const lists::LabelRow& row) {
            job.label.name = row.lines[0];
            job.label.first = row.lines[1];
            job.label.second = row.lines[2];
            job.label.third = row.lines[3];
            job.copies = row.copies.value_or(print.copies);
            job.code = row.code;
            job.exact = row.exact;
            return going = sink(job);
        });
        if (!read) return read;
        if (!going) return {};
    }
    return {};
}

// -d: this run's own ports, with DEST in place of the port's destination; nothing without it.
std::optional<prn::Ports> OwnPorts(const Print& print, const prn::Ports& given,
                                   const Settings& settings) {
    if (print.destination.empty()) return std::nullopt;
    prn::PerPort<std::string> texts;
    for (prn::Port port : prn::kPorts) texts[port] = given.DestinationOf(port);
    texts[PortInForce(print, settings)] = print.destination;
    return std::optional<prn::Ports>(std::in_place, std::move(texts));
}

// Prints the files of print, its settings added, on the stock in force.
int PrintFiles(const Print& print, prn::Ports& portsGiven, dos::Files& files, std::ostream& out,
               std::ostream& err, const CommandContext& context) {
    std::optional<prn::Ports> ownPorts = OwnPorts(print, portsGiven, context.settings);
    prn::Ports& ports = ownPorts ? *ownPorts : portsGiven;
    // A print spooler is waited for as a printer is: --wait at most.
    ports.LimitAnswers(
        std::chrono::milliseconds(static_cast<long long>(std::min(print.waitSeconds, 1e9) * 1000)));
    // A stop while the files are read ends the command before anything is printed.
    platform::StopSignals signals;
    auto made = MakeCommandRun(print, ports, files, out, err, context);
    if (auto* status = std::get_if<int>(&made)) return *status;
    printing::LabelRun& run = *std::get<CommandRun>(made).run;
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
        read = EachJob(checked, reading, templates, true,
                       [&run](const PrintJob& job) { return run.Add(job); });
    const printing::RunOutcome outcome = run.Finish(read);
    err << outcome.words << std::flush;
    return outcome.status;
}

}  // namespace

int RunPrint(const Print& print, prn::Ports& ports, dos::Files& files, std::ostream& out,
             std::ostream& err, const CommandContext& context) {
    Print named = print;
    AddBarcodeSettings(named.pages, context.settings);
    AddTextSettings(named.pages, context.settings);
    if (named.files.empty()) {
        if (context.inIsTerminal) {
            err << UsageFault("print",
                              "print needs a FILE, or one on standard input, which is a terminal")
                       .text;
            return kExitUsage;
        }
        named.files.push_back("-");
    }
    return PrintFiles(named, ports, files, out, err, context);
}

PrintJobs CollectPrintJobs(const Print& print, std::vector<std::string>* notices) {
    const lists::LineTemplates templates = ParsedTemplates(print.templates);
    CheckedPrint checked = CheckPrint(print, templates);
    if (notices) *notices = std::move(checked.notices);
    if (!checked.problems.empty()) return std::move(checked.problems);
    std::vector<PrintJob> jobs;
    if (auto read = EachJob(checked, print, templates, false,
                            [&](const PrintJob& job) {
                                jobs.push_back(job);
                                return true;
                            });
        !read)
        return std::vector<std::string>{read.Error().what};
    return jobs;
}

}  // namespace app
