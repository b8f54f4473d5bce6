#include "app/commandrun.h"

#include <ostream>
#include <string>
#include <utility>

#include "app/barcodecommands.h"
#include "app/pagecommands.h"
#include "platform/text/shellquote.h"

namespace app {
namespace {

// What print's options give the run of a stock, checked against it: how a sheet or roll draws,
// and the print as the run reads its files.
struct StockOptions {
    printing::PageSetup pages;
    Print reading;
};

int Usage(std::ostream& err, const std::string& what) {
    err << UsageFault("print", what).text;
    return kExitUsage;
}

// Each kind of stock checks the options against itself: what its run needs, or the exit status
// of the fault (told on err). Continuous stock prints text: the options of pages are refused.
std::variant<StockOptions, int> CheckContinuous(const Print& print, const CommandContext& context,
                                                std::ostream& err) {
    const std::string& output = print.pages.output;
    std::string wrong = !print.pages.pageOnly.empty() ? print.pages.pageOnly.front()
                        : pages::FormatOfPath(output) ? "-o " + platform::Quoted(output)
                                                      : "";
    if (!wrong.empty())
        return Usage(
            err, wrong + " is for sheet and roll stock (--stock); continuous stock prints text");
    if (output == "-" && context.outIsTerminal) return Usage(err, kOutputIsTerminal);
    StockOptions checked;
    checked.reading = print;
    return checked;
}

// A sheet or roll: the font, the template and the options against it, and the checks of each
// label's lines and code added to the reading.
std::variant<StockOptions, int> CheckPages(const Print& print, const pages::PageStock& stock,
                                           const CommandContext& context, std::ostream& err) {
    if (const int status = CheckFont("print", print.pages, err); status != kExitOk) return status;
    auto sheet = PagePrintTemplate(print, stock, context, err);
    if (auto* status = std::get_if<int>(&sheet)) return *status;
    StockOptions checked{{std::get<pages::Template>(std::move(sheet)), RenderOptionsOf(print.pages),
                          print.pages.format},
                         print};
    if (const int status = AddBarcodeRule("print", checked.pages.sheet, checked.reading, err);
        status != kExitOk)
        return status;
    AddTextRule(checked.pages.sheet, checked.reading);
    checked.reading.lists.unicode = true;  // a list's text reaches the page as the list writes it
    return checked;
}

}  // namespace

std::variant<CommandRun, int> MakeCommandRun(const Print& print, prn::Ports& ports,
                                             dos::Files& files, std::ostream& out,
                                             std::ostream& err, const CommandContext& context) {
    const prn::Port port = PortInForce(print, context.settings);
    auto stock = StockInForce(print.pages, port, context.settings);
    if (!stock) return Usage(err, stock.Error().what);
    auto checked = stock.Value().kind == pages::PageStock::Kind::Continuous
                       ? CheckContinuous(print, context, err)
                       : CheckPages(print, stock.Value(), context, err);
    if (auto* status = std::get_if<int>(&checked)) return *status;
    StockOptions& options = std::get<StockOptions>(checked);
    auto stocks = std::make_unique<printing::PortStocks>();
    stocks->stocks[port] = stock.Value();
    const printing::PrintSetup setup{ports,
                                     port,
                                     print.twoUp ? printing::Across::Two : printing::Across::One,
                                     *stocks,
                                     files,
                                     printing::CommandSetup{print.pages.output,
                                                            print.waitSeconds,
                                                            context.errIsTerminal && !print.quiet,
                                                            print.quiet,
                                                            out,
                                                            err,
                                                            std::move(options.pages),
                                                            {print.lists.strict, print.lists.cut}}};
    auto run = printing::MakeRun(setup);
    return CommandRun{std::move(stocks), std::move(run), std::move(options.reading)};
}

}  // namespace app
