#include "app/commandrun.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/barcodecommands.h"
#include "app/pagecommands.h"
#include "platform/process/stopsignals.h"
#include "platform/text/shellquote.h"

namespace app {
namespace {

constexpr const char* kPrefix = "vantorel: ";

}  // namespace

std::variant<CommandRun, int> MakeCommandRun(const Print& print, prn::Ports& ports,
                                             dos::Files& files, std::ostream& out,
                                             std::ostream& err, const CommandContext& context) {
    const auto usage = [&err](const std::string& what) {
        err << UsageFault("print", what).text;
        return kExitUsage;
    };
    const prn::Port port = PortInForce(print, context.settings);
    auto stock = StockInForce(print.pages, port, context.settings);
    if (!stock) return usage(stock.Error().what);
    const std::string& output = print.pages.output;
    const printing::CommandSetup setup{ports,
                                       port,
                                       files,
                                       output,
                                       print.twoUp,
                                       print.waitSeconds,
                                       context.errIsTerminal && !print.quiet,
                                       print.quiet,
                                       out,
                                       err};
    if (stock.Value().kind == pages::PageStock::Kind::Continuous) {
        std::string wrong = !print.pages.pageOnly.empty() ? print.pages.pageOnly.front()
                            : pages::FormatOfPath(output) ? "-o " + platform::Quoted(output)
                                                          : "";
        if (!wrong.empty())
            return usage(wrong +
                         " is for sheet and roll stock (--stock); continuous stock prints text");
        if (output == "-" && context.outIsTerminal) return usage(kOutputIsTerminal);
        return CommandRun{printing::MakeRun(setup, stock.Value(), {}), print};
    }
    if (const int status = CheckFont("print", print.pages, err); status != kExitOk) return status;
    auto sheet = PagePrintTemplate(print, stock.Value(), context, err);
    if (auto* status = std::get_if<int>(&sheet)) return *status;
    Print reading = print;
    if (const int status = AddBarcodeRule("print", std::get<pages::Template>(sheet), reading, err);
        status != kExitOk)
        return status;
    AddTextRule(std::get<pages::Template>(sheet), reading);
    reading.lists.unicode = true;  // a list's text reaches the page as the list writes it
    // Nothing is drawn after a stop while the files were read, nor for a list that no longer
    // reads as it did.
    printing::PagePrint pagePrint =
        [print, sheet = std::get<pages::Template>(std::move(sheet)), &ports, &files, &out, &err,
         &context](const std::vector<PrintJob>& jobs, const std::optional<std::string>& failure) {
            if (const int sig = platform::StopSignals::Caught())
                return SayStopped(err, sig, NothingDone(print.pages.output));
            if (failure) {
                err << kPrefix << *failure << '\n';
                return kExitFailed;
            }
            return RunPagePrint(print, sheet, ports, files, jobs, context, out, err);
        };
    return CommandRun{printing::MakeRun(setup, stock.Value(), std::move(pagePrint)),
                      std::move(reading)};
}

}  // namespace app
