// vantorel show: the labels as text, or the picture of a page a print would make.
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "app/barcodecommands.h"
#include "app/commandfiles.h"
#include "app/commandoutput.h"
#include "app/commands.h"
#include "app/pagecommands.h"
#include "platform/process/stopsignals.h"
#include "platform/text/localetext.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/pagerun.h"

namespace app {

namespace {

// Labels as show writes them on standard output, gathered in a buffer that goes out in large
// parts and before each message, so the messages and the labels keep their order.
class ShownLabels {
public:
    explicit ShownLabels(std::ostream& out) : out_(out) {}

    // header: what stands between "==> " and " <==" (empty: none), and after: what follows
    // that (the copies).
    void Add(const std::string& header, const std::string& after,
             const std::array<std::string, 4>& lines) {
        if (!header.empty()) {
            if (!first_) buffer_ += '\n';
            buffer_ += "==> " + header + " <==" + after + "\n";
        }
        first_ = false;
        for (const std::string& line : lines) {
            text_.Append(line, buffer_);
            buffer_ += '\n';
        }
        if (buffer_.size() >= 65536) Write();
    }

    // Everything gathered goes out, before a message.
    void Flush() {
        Write();
        out_.flush();
    }

    void Write() {
        out_ << buffer_;
        buffer_.clear();
    }

private:
    std::ostream& out_;
    platform::LocaleText text_;
    std::string buffer_;
    bool first_ = true;
};

// Each usable row of a list under "==> FILE:ROW <==", with its copies where it has them; the
// rows at fault and the notices go to err. Whether the list had no fault.
bool ShowList(const std::string& file, lists::ListSource& list, const lists::ListReading& reading,
              const lists::LineTemplates& templates, ShownLabels& shown, std::ostream& err) {
    lists::ListCheck check =
        list.Check(reading, templates, true, 1, [&](const lists::LabelRow& row) {
            const std::string copies =
                !row.copies ? "" : " (" + platform::Counted(*row.copies, "copy", "copies") + ")";
            shown.Add(platform::Quoted(file) + ":" + std::to_string(row.record), copies,
                      reading.unicode ? row.lines : labels::UnicodeLines(LabelOf(row)));
        });
    shown.Flush();
    Report(err, check.notices);
    Report(err, check.problems);
    return check.problems.empty();
}

// The lines of label files, and a list's labels as print makes them, each list row under
// "==> FILE:ROW <==". On page stock a list's lines are its Unicode text, as the page has them.
int ShowText(const Show& show, std::ostream& out, std::ostream& err,
             const CommandContext& context) {
    auto stock = StockInForce(show.pages, context.settings.defaultPort, context.settings);
    if (!stock) {
        err << UsageFault("show", stock.Error().what).text;
        return kExitUsage;
    }
    lists::ListReading reading = show.lists;
    reading.unicode = stock.Value().kind != pages::PageStock::Kind::Continuous;
    const lists::LineTemplates templates = ParsedTemplates(show.templates);
    ShownLabels shown(out);
    const bool headers = show.files.size() > 1;
    int status = kExitOk;
    for (const std::string& file : show.files) {
        auto read = ReadCommandFile(file, Expect::Either, show.lists.encoding.has_value());
        if (auto* problem = std::get_if<std::string>(&read)) {
            shown.Flush();
            err << kPrefix << *problem << '\n';
            status = kExitFailed;
        } else if (auto* label = std::get_if<labels::Label>(&read)) {
            shown.Add(headers ? platform::Quoted(file) : "", "", labels::UnicodeLines(*label));
        } else if (!ShowList(file, std::get<lists::ListSource>(read), reading, templates, shown,
                             err)) {
            status = kExitFailed;
        }
    }
    shown.Write();
    return Finish(out, err, status);
}

// show -o FILE or --view: the picture of a page that printing the files would make, the
// settings added to show's options.
int ShowPage(const Show& show, dos::Files& files, std::ostream& out, std::ostream& err,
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

}  // namespace

int RunShow(const Show& show, dos::Files& files, std::ostream& out, std::ostream& err,
            const CommandContext& context) {
    if (show.pages.output.empty() && !show.view) return ShowText(show, out, err, context);
    Show coded = show;
    AddBarcodeSettings(coded.pages, context.settings);
    AddTextSettings(coded.pages, context.settings);
    return ShowPage(coded, files, out, err, context);
}

}  // namespace app
