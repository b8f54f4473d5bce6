#include "app/pagecommands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <ostream>

#include "app/barcodecommands.h"
#include "app/commandfiles.h"
#include "app/commandoutput.h"
#include "pages/layout.h"
#include "pages/picture.h"
#include "pages/render.h"
#include "pages/renderer.h"
#include "platform/files/fd.h"
#include "platform/files/hoststream.h"
#include "platform/process/exitcodes.h"
#include "platform/process/stopsignals.h"
#include "platform/terminal/termimage.h"
#include "platform/text/errortext.h"
#include "platform/text/plural.h"
#include "platform/text/shellquote.h"
#include "printing/pagejob.h"
#include "printing/pagerun.h"

namespace app {
namespace {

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
    platform::Faults problems;
    pages::TemplateSet set =
        printing::LoadTemplates(ConfigFilePath("templates.xml", context.env), problems);
    Report(err, problems);
    return set;
}

}  // namespace

pages::RenderOptions RenderOptionsOf(const PageOptions& o) {
    pages::RenderOptions options;
    options.stopped = Stopped;
    if (!o.font.empty()) options.fontFamily = o.font;
    if (o.fontSize) options.text.fontSize = *o.fontSize;
    if (o.align) options.text.align = *o.align;
    if (o.valign) options.text.valign = *o.valign;
    options.placement = {static_cast<int>(o.first), o.offsetXMm, o.offsetYMm};
    options.outline = o.outline;
    options.barcode = BarcodeOf(o);
    return options;
}

namespace {

// The stock's template with the options checked against it, or the exit status (told on err).
std::variant<pages::Template, int> StockTemplate(const std::string& command,
                                                 const pages::PageStock& stock,
                                                 const PageOptions& options,
                                                 const CommandContext& context, std::ostream& err) {
    const pages::TemplateSet set = LoadTemplates(context, err);
    auto t = pages::StockTemplate(stock, set);
    if (!t)
        return options.stock.empty() ? Failed(err, t.Error().what)
                                     : Usage(err, command, "--stock: " + t.Error().what);
    auto layout = pages::PageLayout::Make(t.Value(), RenderOptionsOf(options).placement);
    if (!layout) return Usage(err, command, "--first: " + layout.Error().what);
    return std::move(t).Value();
}

pages::LabelSource SourceOf(const std::vector<PrintJob>& jobs) {
    return [&jobs](const pages::LabelVisitor& visit) {
        for (const PrintJob& job : jobs)
            visit(printing::UnicodeLabel(job), static_cast<int>(job.copies), job.code);
    };
}

// A preview's page goes to a FIFO, a device or standard output (which --view shows) held whole
// in memory first, so that a job that fails sends nothing; files get it as it is drawn.
bool Collected(const std::string& path) { return path == "-" || dos::IsHostStream(path); }

// Every page into one sink: a preview's one page held in memory.
class OneSink final : public pages::PageSinks {
public:
    explicit OneSink(platform::ByteSink& sink) : sink_(sink) {}
    platform::Result<platform::ByteSink*> Page(long) override { return &sink_; }

private:
    platform::ByteSink& sink_;
};

// The preview's page drawn to -o's path, or into collected (see Collected).
platform::Result<pages::RenderSummary> DrawPreview(dos::Files& files, const std::string& path,
                                                   pages::Format format, std::string& collected,
                                                   const printing::DrawJob& draw) {
    if (!Collected(path)) return printing::DrawToFiles(files, path, format, true, draw);
    platform::StringSink kept(collected);
    OneSink pages(kept);
    pages::Output output;
    output.format = format;
    output.document = &kept;
    output.pages = &pages;
    return draw(output);
}

// Shows the picture on the terminal where it shows kitty or sixel pictures; false elsewhere.
bool ViewInTerminal(const pages::Picture& picture) {
    const platform::Fd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty) return false;
    const con::image::ImageSupport support = con::image::ProbeImageSupport(tty.Get());
    const con::image::PixelBuffer pixels{picture.rgb.data(), picture.width, picture.height,
                                         picture.width * 3, con::image::PixelFormat::Rgb};
    std::string sequence = support.kitty   ? con::image::KittyImage(pixels)
                           : support.sixel ? con::image::SixelImage(pixels)
                                           : std::string();
    if (sequence.empty()) return false;
    // A picture cut short by a failing terminal is shown all the same as far as it went.
    (void)platform::WriteAll(tty.Get(), sequence + "\r\n");
    return true;
}

// A template's name, or a part of it, as a message or the listing shows it (UTF-8).
std::string Shown(const std::string& text) {
    return platform::Quoted(text, platform::Plain::Bare, platform::From::Utf8);
}

// Calls visit(bytes, columns) for each character of a text in the locale's charset; a byte
// the charset cannot read is a character of no width.
template <typename Visit>
void EachCharacter(std::string_view text, const Visit& visit) {
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t wc = 0;
        std::size_t length = std::mbrtowc(&wc, text.data(), text.size(), &state);
        if (length == 0 || length > text.size()) {  // a NUL, or bytes the charset cannot read
            length = 1;
            wc = 0;
            state = std::mbstate_t{};
        }
        const int width = wc == 0 ? 0 : ::wcwidth(wc);
        if (!visit(text.substr(0, length), static_cast<std::size_t>(std::max(width, 0)))) return;
        text.remove_prefix(length);
    }
}

// The columns a text in the locale's charset takes on a terminal.
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    EachCharacter(text, [&](std::string_view, std::size_t width) {
        columns += width;
        return true;
    });
    return columns;
}

// The text cut to at most width columns, ending in "..." where it was cut.
std::string CutToColumns(std::string_view text, std::size_t width) {
    if (Columns(text) <= width) return std::string(text);
    std::string out;
    std::size_t used = 0;
    EachCharacter(text, [&](std::string_view bytes, std::size_t columns) {
        if (used + columns + 3 > width) return false;
        used += columns;
        out.append(bytes);
        return true;
    });
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "...";
}

const char* SourceName(pages::Source source) {
    switch (source) {
        case pages::Source::BuiltIn:
            return "built in";
        case pages::Source::Database:
            return "database";
        case pages::Source::UserFile:
            break;
    }
    return "your file";
}

}  // namespace

platform::Result<pages::PageStock> StockInForce(const PageOptions& options, prn::Port port,
                                                const Settings& settings) {
    return printing::StockInForce(options.stock, settings.portStocks, settings.stockKind, port);
}

prn::Port PortInForce(const Print& print, const Settings& settings) {
    return print.port.value_or(settings.defaultPort);
}

int CheckFont(const std::string& command, const PageOptions& options, std::ostream& err) {
    if (options.font.empty()) return kExitOk;
    // Without the page renderer no font is drawn: the page job itself says it is missing.
    auto renderer = pages::LoadRenderer();
    if (!renderer) return kExitOk;
    const platform::Result<void> fault = renderer.Value()->fontFamilyFault(options.font);
    return fault ? kExitOk : Usage(err, command, options.fontNamedBy + " " + fault.Error().what);
}

void AddTextSettings(PageOptions& options, const Settings& settings) {
    if (options.font.empty() && !settings.pageFont.empty()) {
        options.font = settings.pageFont;
        auto origin = settings.origins.find("page.font");
        options.fontNamedBy =
            origin == settings.origins.end() ? "page.font" : origin->second + ": page.font";
    }
    if (!options.fontSize && settings.pageText.fontSize > 0)
        options.fontSize = settings.pageText.fontSize;
    if (!options.align) options.align = settings.pageText.align;
    if (!options.valign) options.valign = settings.pageText.valign;
}

void AddTextRule(const pages::Template& sheet, Print& print) {
    auto renderer = pages::LoadRenderer();
    // Without the renderer nothing is drawn: the page job says it is missing.
    if (!renderer || !renderer.Value()->textCheck) return;
    pages::LabelTextCheck check = renderer.Value()->textCheck(sheet, RenderOptionsOf(print.pages));
    if (!check) return;
    print.lists.lines =
        std::make_shared<const lists::LinesCheck>([check](const std::array<std::string, 4>& lines) {
            return check(labels::Label{lines[0], lines[1], lines[2], lines[3]});
        });
}

printing::PortStocks PortStocksOf(const Settings& settings, const Environment& env) {
    printing::PortStocks stocks;
    for (prn::Port port : prn::kPorts) {
        auto stock = printing::StockInForce({}, settings.portStocks, settings.stockKind, port);
        if (stock) stocks.stocks[port] = stock.Value();
    }
    stocks.userTemplates = ConfigFilePath("templates.xml", env);
    stocks.font = settings.pageFont;
    stocks.text = settings.pageText;
    if (!settings.barcodeTemplate.empty())
        stocks.barcode = {pages::BarcodeChoice{settings.barcodeSymbology, settings.barcodePlace},
                          settings.barcodeTemplate};
    return stocks;
}

std::string WriteOutput(dos::Files& files, const std::string& output, const std::string& bytes,
                        const CommandContext& context, std::ostream& out) {
    if (output != "-") {
        auto written = printing::ReplaceFile(files, output, bytes);
        return written ? std::string() : written.Error().what;
    }
    if (context.outIsTerminal) return kOutputIsTerminal;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return "standard output: " + platform::ErrorText(errno ? errno : EIO);
    return {};
}

std::variant<pages::Template, int> PagePrintTemplate(const Print& print,
                                                     const pages::PageStock& stock,
                                                     const CommandContext& context,
                                                     std::ostream& err) {
    const std::string command = "print";
    if (print.twoUp)
        return Usage(err, command,
                     "-2 is for continuous stock; on sheets and rolls copies fill the next labels");
    const PageOptions& o = print.pages;
    if (o.output == "-" && context.outIsTerminal) return Usage(err, command, kOutputIsTerminal);
    if (o.output.empty() && o.format && !pages::IsOneDocument(*o.format))
        return Usage(err, command, "SVG and PNG pages go to files: name one with -o FILE");
    return StockTemplate(command, stock, o, context, err);
}

std::variant<pages::Template, int> PreviewTemplate(const Show& show, const pages::PageStock& stock,
                                                   const CommandContext& context,
                                                   std::ostream& err) {
    const std::string command = "show";
    if (show.pages.output == "-" && context.outIsTerminal)
        return Usage(err, command, kOutputIsTerminal);
    return StockTemplate(command, stock, show.pages, context, err);
}

int RunPreview(const Show& show, dos::Files& files, const pages::Template& sheet,
               const std::vector<PrintJob>& jobs, const CommandContext& context, std::ostream& out,
               std::ostream& err) {
    const PageOptions& o = show.pages;
    pages::RenderOptions options = RenderOptionsOf(o);
    options.previewPage = show.page;

    std::string document;
    const pages::Format format =
        show.view
            ? pages::Format::Png
            : o.format.value_or(o.output == "-"
                                    ? pages::Format::Pdf
                                    : pages::FormatOfPath(o.output).value_or(pages::Format::Png));
    const std::string path = show.view ? "-" : o.output;
    const bool collected = Collected(path);
    auto renderer = pages::LoadRenderer();
    if (!renderer) return Failed(err, renderer.Error().what);
    auto rendered = DrawPreview(files, path, format, document, [&](const pages::Output& out) {
        return renderer.Value()->renderJob(sheet, options, out, SourceOf(jobs));
    });
    if (const int sig = platform::StopSignals::Caught(); sig && (!rendered || collected))
        return printing::SayStopped(err, sig,
                                    show.view ? "nothing shown" : printing::NothingDone(o.output));
    if (!rendered) return Failed(err, rendered.Error().what);
    if (!show.view) {
        if (collected)
            if (std::string fault = WriteOutput(files, o.output, document, context, out);
                !fault.empty())
                return Failed(err, fault);
        if (!show.quiet)
            err << kPrefix << "page " << show.page << " of " << rendered.Value().pages
                << " drawn to " << platform::Quoted(o.output == "-" ? "standard output" : o.output)
                << '\n';
        return kExitOk;
    }
    auto picture = renderer.Value()->scaledPng(document, kViewWidth);
    if (!picture) return Failed(err, picture.Error().what);
    if (!ViewInTerminal(picture.Value()))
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
    // Brand, part, paper, label size, labels and across x down, where the template came from.
    // Each column is as wide as its widest cell within a cap, the caps together within 80
    // columns: a longer cell pushes the rest of its own line only, so that one long name does
    // not push every line off the screen.
    constexpr std::size_t kColumns = 6;
    constexpr std::size_t kCaps[kColumns] = {10, 10, 9, 14, 16, 9};
    std::size_t digits = 0;
    for (const pages::SheetListing& row : rows)
        digits = std::max(digits, std::to_string(row.labelsPerSheet).size());
    std::vector<std::array<std::string, kColumns>> cells;
    std::array<std::size_t, kColumns> widths{};
    for (const pages::SheetListing& row : rows) {
        const std::string count = std::to_string(row.labelsPerSheet);
        cells.push_back({Shown(row.brand), Shown(row.part), Shown(row.paper), row.labelSize,
                         std::string(digits - count.size(), ' ') +
                             platform::Counted(row.labelsPerSheet, "label") + " (" + row.grid + ")",
                         SourceName(row.source)});
        for (std::size_t c = 0; c < kColumns; ++c)
            if (const std::size_t width = Columns(cells.back()[c]); width <= kCaps[c])
                widths[c] = std::max(widths[c], width);
    }
    // On a terminal the description is cut to the line (none where fewer than a few columns
    // are left); elsewhere, a pipe or a file, it is whole, for grep and the like.
    const std::size_t lineWidth = context.outColumns > 0 ? context.outColumns : 80;
    constexpr std::size_t kShortest = 8;
    std::string listing;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::string& cell = cells[r][c];
            line += cell + std::string(widths[c] - std::min(widths[c], Columns(cell)) + 2, ' ');
        }
        std::string description =
            rows[r].description.empty() ? std::string() : Shown(rows[r].description);
        if (!rows[r].unsupportedShape.empty())
            description = "not supported (" + rows[r].unsupportedShape + ")  " + description;
        if (context.outIsTerminal) {
            const std::size_t used = Columns(line);
            description = used + kShortest <= lineWidth
                              ? CutToColumns(description, lineWidth - used)
                              : std::string();
        }
        line += description;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        listing += line + '\n';
    }
    out << listing;
    return Finish(out, err, kExitOk);
}

}  // namespace app
