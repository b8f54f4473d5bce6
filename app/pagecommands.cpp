#include "app/pagecommands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>

#include "app/commandfiles.h"
#include "pages/layout.h"
#include "pages/picture.h"
#include "pages/render.h"
#include "platform/files/hoststream.h"
#include "platform/process/exitcodes.h"
#include "platform/process/stopsignals.h"
#include "platform/terminal/termimage.h"
#include "platform/text/errortext.h"
#include "platform/text/localetext.h"
#include "platform/text/shellquote.h"
#include "platform/text/utf8.h"
#include "printing/pagejob.h"

namespace app {
namespace {

constexpr const char* kPrefix = "vantorel: ";
constexpr int kViewWidth = 600;  // pixels: a page that a terminal window shows whole

// A usage error found once the stock is known.
int Usage(std::ostream& err, const std::string& command, const std::string& what) {
    err << UsageFault(command, what).text;
    return kExitUsage;
}

int Failed(std::ostream& err, const std::string& what) {
    err << kPrefix << what << '\n';
    return kExitFailed;
}

// The sheets known to a command: its faults in the user's file are told on err.
pages::TemplateSet LoadTemplates(const CommandContext& context, std::ostream& err) {
    std::vector<std::string> problems;
    pages::TemplateSet set =
        printing::LoadTemplates(ConfigFilePath("templates.xml", context.env), problems);
    for (const std::string& problem : problems) err << kPrefix << problem << '\n';
    return set;
}

bool StopCaught() { return platform::StopSignals::Caught() != 0; }

pages::RenderOptions RenderOptionsOf(const PageOptions& o) {
    pages::RenderOptions options;
    options.stopped = StopCaught;
    if (!o.font.empty()) options.fontFamily = o.font;
    options.placement = {static_cast<int>(o.first), o.offsetXMm, o.offsetYMm};
    options.outline = o.outline;
    return options;
}

// The stock's template with the options checked against it, or the exit status (told on err).
std::variant<pages::Template, int> StockTemplate(const std::string& command,
                                                 const pages::PageStock& stock,
                                                 const PageOptions& options,
                                                 const CommandContext& context, std::ostream& err) {
    const pages::TemplateSet set = LoadTemplates(context, err);
    auto t = pages::StockTemplate(stock, set);
    if (auto* error = std::get_if<std::string>(&t))
        return options.stock.empty() ? Failed(err, *error)
                                     : Usage(err, command, "--stock: " + *error);
    auto layout =
        pages::PageLayout::Make(std::get<pages::Template>(t), RenderOptionsOf(options).placement);
    if (auto* error = std::get_if<std::string>(&layout))
        return Usage(err, command, "--first: " + *error);
    return std::get<pages::Template>(std::move(t));
}

pages::LabelSource SourceOf(const std::vector<PrintJob>& jobs) {
    return [&jobs](const pages::LabelVisitor& visit) {
        for (const PrintJob& job : jobs) visit(job.label, static_cast<int>(job.copies));
    };
}

// Where -o sends a document: a file of its own (SVG and PNG: one per page), or bytes collected
// for standard output, a FIFO or a device.
struct FileOutput {
    pages::Output output;
    bool collected = false;
};

FileOutput OutputFor(const std::string& path, pages::Format format, bool preview,
                     std::string& collected) {
    FileOutput f;
    f.output.format = format;
    if ((pages::IsOneDocument(format) || preview) && (path == "-" || dos::IsHostStream(path))) {
        f.collected = true;
        f.output.sink = [&collected](std::string_view bytes) {
            collected.append(bytes);
            return true;
        };
    } else {
        f.output.path = path;
    }
    return f;
}

std::string LabelsOnPages(const pages::RenderSummary& s) {
    return std::to_string(s.labels) + (s.labels == 1 ? " label" : " labels") + " on " +
           std::to_string(s.pages) + (s.pages == 1 ? " page" : " pages");
}

// A ready destination that keeps every byte.
class StringDestination final : public prn::Destination {
public:
    explicit StringDestination(std::string& bytes) : bytes_(bytes) {}
    uint8_t Status(std::string&) override { return prn::kReady; }
    int Write(std::string_view bytes, std::size_t& sent, prn::WriteWait&) override {
        bytes_.append(bytes);
        sent = bytes.size();
        return 0;
    }
    prn::Result<void> Finish(const prn::GiveUpTest&) override { return {}; }
    void Cancel() override {}

private:
    std::string& bytes_;
};

// Shows the picture on the terminal where it shows kitty or sixel pictures; false elsewhere.
bool ViewInTerminal(const pages::Picture& picture) {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    const con::image::ImageSupport support = con::image::ProbeImageSupport(tty);
    const con::image::PixelBuffer pixels{picture.rgb.data(), picture.width, picture.height,
                                         picture.width * 3, con::image::PixelFormat::Rgb};
    std::string sequence = support.kitty   ? con::image::KittyImage(pixels)
                           : support.sixel ? con::image::SixelImage(pixels)
                                           : std::string();
    bool shown = !sequence.empty();
    if (shown) {
        sequence += "\r\n";
        for (std::size_t at = 0; at < sequence.size();) {
            const ssize_t n = ::write(tty, sequence.data() + at, sequence.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
    }
    close(tty);
    return shown;
}

// A template's name, or a part of it, as a message or the listing shows it (UTF-8).
std::string Shown(const std::string& text) {
    return platform::Quoted(text, platform::Plain::Bare, platform::From::Utf8);
}

// A cell of the sheets' listing, which is UTF-8: as it is, or as Shown writes it when it holds
// a control character or a byte that is not UTF-8 (a user's template file may).
std::string ListingCell(const std::string& utf8) {
    for (std::string_view rest = utf8; !rest.empty();) {
        const auto decoded = platform::DecodeUtf8(rest);
        if (!decoded || decoded->first < 0x20 || (decoded->first >= 0x7F && decoded->first < 0xA0))
            return Shown(utf8);
        rest.remove_prefix(decoded->second);
    }
    return utf8;
}

// Code points, for lining up columns of UTF-8 names.
std::size_t Width(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

int SayStopped(std::ostream& err, int sig, const std::string& done) {
    err << kPrefix << "stopped; " << done << '\n';
    return platform::ExitForSignal(sig);
}

std::string NothingDone(const std::string& output) {
    return output.empty() ? "nothing printed" : "nothing written to " + platform::Quoted(output);
}

std::variant<pages::PageStock, std::string> StockInForce(const PageOptions& options, int port,
                                                         const Settings& settings) {
    return printing::StockInForce(options.stock, settings.portStocks, settings.stockKind,
                                  port == 2 ? prn::Port::Lpt2 : prn::Port::Lpt1);
}

int CheckFont(const std::string& command, const PageOptions& options, std::ostream& err) {
    if (options.font.empty()) return kExitOk;
    const std::string fault = pages::FontFamilyFault(options.font);
    return fault.empty() ? kExitOk : Usage(err, command, "--font " + fault);
}

printing::PortStocks PortStocksOf(const Settings& settings, const Environment& env) {
    printing::PortStocks stocks;
    for (prn::Port port : {prn::Port::Lpt1, prn::Port::Lpt2}) {
        auto stock = printing::StockInForce({}, settings.portStocks, settings.stockKind, port);
        if (auto* s = std::get_if<pages::PageStock>(&stock))
            stocks.stocks[port == prn::Port::Lpt2 ? 1 : 0] = *s;
    }
    stocks.userTemplates = ConfigFilePath("templates.xml", env);
    return stocks;
}

std::string WriteOutput(dos::Files& files, const std::string& output, const std::string& bytes,
                        const CommandContext& context, std::ostream& out) {
    if (output != "-") return WriteCommandOutput(files, output, bytes);
    if (context.outIsTerminal) return kOutputIsTerminal;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return "standard output: " + platform::ErrorText(errno ? errno : EIO);
    return {};
}

std::unique_ptr<prn::Printer> PrinterIntoString(prn::Port port, std::string& bytes) {
    return std::make_unique<prn::Printer>(port, std::make_unique<StringDestination>(bytes));
}

int RunPagePrint(const Print& print, const pages::PageStock& stock, prn::Ports& ports,
                 dos::Files& files, const std::vector<PrintJob>& jobs,
                 const CommandContext& context, std::ostream& out, std::ostream& err) {
    const std::string command = "print";
    if (print.twoUp)
        return Usage(err, command,
                     "-2 is for continuous stock; on sheets and rolls copies fill the next labels");
    const PageOptions& o = print.pages;
    if (o.output == "-" && context.outIsTerminal) return Usage(err, command, kOutputIsTerminal);
    auto t = StockTemplate(command, stock, o, context, err);
    if (auto* status = std::get_if<int>(&t)) return *status;
    const pages::Template& sheet = std::get<pages::Template>(t);

    std::string document;
    const prn::Port port = print.port == 2 ? prn::Port::Lpt2 : prn::Port::Lpt1;
    const bool toPort = o.output.empty();
    pages::Format format;
    if (!toPort) {
        format = o.format.value_or(pages::FormatOfPath(o.output).value_or(pages::Format::Pdf));
    } else {
        if (o.format && !pages::IsOneDocument(*o.format))
            return Usage(err, command, "SVG and PNG pages go to files: name one with -o FILE");
        auto chosen = printing::PortFormat(ports, port, o.format);
        if (auto* why = std::get_if<std::string>(&chosen)) return Failed(err, *why);
        format = std::get<pages::Format>(chosen);
    }
    FileOutput target = OutputFor(toPort ? "-" : o.output, format, false, document);
    auto rendered = pages::RenderJob(sheet, RenderOptionsOf(o), target.output, SourceOf(jobs));
    // A stop before the output was written or sent: the files are as they were.
    if (const int sig = platform::StopSignals::Caught(); sig && (!rendered || target.collected))
        return SayStopped(err, sig, NothingDone(o.output));
    if (!rendered) return Failed(err, rendered.Error().what);
    const auto& summary = rendered.Value();

    std::string where, fault;
    if (!toPort) {
        if (target.collected) fault = WriteOutput(files, o.output, document, context, out);
        where = o.output == "-" ? "standard output" : o.output;
    } else {
        const std::string portName(prn::PortName(port));
        where = portName + " (" + platform::Quoted(ports.DestinationOf(port)) + ")";
        fault = printing::SendDocument(ports, port, files, sheet, document, format,
                                       print.waitSeconds, StopCaught);
        if (const int sig = platform::StopSignals::Caught(); sig && !fault.empty())
            return SayStopped(err, sig, where + " did not get the whole document");
        if (!fault.empty())
            fault = portName + " = " + platform::Quoted(ports.DestinationOf(port)) + ": " +
                    platform::Quoted(fault);
    }
    if (!fault.empty()) return Failed(err, fault);
    const std::string done = LabelsOnPages(summary) + (toPort ? " printed on " : " written to ") +
                             (toPort ? where : platform::Quoted(where));
    if (const int sig = platform::StopSignals::Caught()) return SayStopped(err, sig, done);
    if (!print.quiet) err << kPrefix << done << '\n';
    return kExitOk;
}

int RunPreview(const Show& show, dos::Files& files, const pages::PageStock& stock,
               const std::vector<PrintJob>& jobs, const CommandContext& context, std::ostream& out,
               std::ostream& err) {
    const std::string command = "show";
    const PageOptions& o = show.pages;
    if (o.output == "-" && context.outIsTerminal) return Usage(err, command, kOutputIsTerminal);
    auto t = StockTemplate(command, stock, o, context, err);
    if (auto* status = std::get_if<int>(&t)) return *status;
    pages::RenderOptions options = RenderOptionsOf(o);
    options.previewPage = show.page;

    std::string document;
    const pages::Format format =
        show.view
            ? pages::Format::Png
            : o.format.value_or(o.output == "-"
                                    ? pages::Format::Pdf
                                    : pages::FormatOfPath(o.output).value_or(pages::Format::Png));
    FileOutput target = OutputFor(show.view ? "-" : o.output, format, true, document);
    auto rendered =
        pages::RenderJob(std::get<pages::Template>(t), options, target.output, SourceOf(jobs));
    if (const int sig = platform::StopSignals::Caught(); sig && (!rendered || target.collected))
        return SayStopped(err, sig, show.view ? "nothing shown" : NothingDone(o.output));
    if (!rendered) return Failed(err, rendered.Error().what);
    if (!show.view) {
        if (target.collected)
            if (std::string fault = WriteOutput(files, o.output, document, context, out);
                !fault.empty())
                return Failed(err, fault);
        if (!show.quiet)
            err << kPrefix << "page " << show.page << " of " << rendered.Value().pages
                << " drawn to " << platform::Quoted(o.output == "-" ? "standard output" : o.output)
                << '\n';
        return kExitOk;
    }
    auto picture = pages::ScaledPng(document, kViewWidth);
    if (auto* why = std::get_if<std::string>(&picture)) return Failed(err, *why);
    if (!ViewInTerminal(std::get<pages::Picture>(picture)))
        return Failed(err,
                      "this terminal shows no pictures (kitty or sixel); write the page to a file "
                      "with -o preview.png");
    return kExitOk;
}

int RunSheets(const Sheets& sheets, const CommandContext& context, std::ostream& out,
              std::ostream& err) {
    const pages::TemplateSet set = LoadTemplates(context, err);
    std::vector<pages::SheetListing> rows = set.List(sheets.word);
    if (rows.empty()) {
        std::string what =
            "no sheet matches " + platform::Quoted(sheets.word, platform::Plain::InQuotes);
        const std::vector<std::string> closest = set.Closest(sheets.word);
        for (std::size_t i = 0; i < closest.size(); ++i)
            what += (i == 0 ? "; the closest are " : ", ") + Shown(closest[i]);
        return Failed(err, what);
    }
    std::size_t brand = 0, part = 0, paper = 0;
    for (pages::SheetListing& row : rows) {
        for (std::string* cell : {&row.brand, &row.part, &row.paper, &row.description})
            *cell = ListingCell(*cell);
        brand = std::max(brand, Width(row.brand));
        part = std::max(part, Width(row.part));
        paper = std::max(paper, Width(row.paper));
    }
    auto padded = [](const std::string& text, std::size_t width) {
        return text + std::string(width - std::min(width, Width(text)) + 2, ' ');
    };
    platform::LocaleText text;
    std::string listing;
    for (const pages::SheetListing& row : rows) {
        char count[16];
        std::snprintf(count, sizeof count, "%4d", row.labelsPerSheet);
        std::string line = padded(row.brand, brand) + padded(row.part, part) +
                           padded(row.paper, paper) + count + " labels";
        if (!row.supported) line += "  not supported (not rectangular)";
        if (!row.description.empty()) line += "  " + row.description;
        text.Append(line, listing);
        listing += '\n';
    }
    out << listing;
    out.flush();
    if (!out) return Failed(err, "standard output: " + platform::ErrorText(errno ? errno : EIO));
    return kExitOk;
}

}  // namespace app
