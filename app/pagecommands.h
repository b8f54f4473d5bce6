// The commands on sheet and roll stock: print's pages to a file or the port, show's picture of
// one page, and the list of the sheets known.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/commandline.h"
#include "app/commands.h"
#include "pages/stock.h"
#include "platform/printer/printerdev.h"
#include "printing/pagejob.h"

namespace app {

// The stock a command prints on: --stock, else the port's (ports.LPT1_stock), else stock.kind.
// The answer or the error text (a stock setting is checked when read, --stock on the command
// line, so an error is only for a stock that cannot be).
platform::Result<pages::PageStock> StockInForce(const PageOptions& options, prn::Port port,
                                                const Settings& settings);

// The port print prints to: the one it names, else the settings' default (ports.default).
prn::Port PortInForce(const Print& print, const Settings& settings);

// --font, checked before any list is read: kExitOk, or the usage error (told on err) of a
// family that fontconfig does not have.
int CheckFont(const std::string& command, const PageOptions& options, std::ostream& err);

// The settings' [page] font, size and alignment where the command line gives none.
void AddTextSettings(PageOptions& options, const Settings& settings);

// At a fixed font size, sets print.lists.lines to the check that each label's lines fit the
// sheet's labels: a line that does not is the fault of its row, before anything is printed.
void AddTextRule(const pages::Template& sheet, Print& print);

// What each port prints on for the full screen (a stock that cannot be read: continuous).
printing::PortStocks PortStocksOf(const Settings& settings, const Environment& env);

// How a command's page options draw the labels (a stop signal stops the drawing).
pages::RenderOptions RenderOptionsOf(const PageOptions& options);

// What print on a sheet or roll checks before it reads a file: its options and the stock's
// template. The template, or the exit status (the fault told on err).
std::variant<pages::Template, int> PagePrintTemplate(const Print& print,
                                                     const pages::PageStock& stock,
                                                     const CommandContext& context,
                                                     std::ostream& err);

// The same for show -o FILE or --view.
std::variant<pages::Template, int> PreviewTemplate(const Show& show, const pages::PageStock& stock,
                                                   const CommandContext& context,
                                                   std::ostream& err);

// show -o FILE or --view on a sheet or roll: one page the print would make. Called while
// platform::StopSignals lives, as print is.
int RunPreview(const Show& show, dos::Files& files, const pages::Template& sheet,
               const std::vector<PrintJob>& jobs, const CommandContext& context, std::ostream& out,
               std::ostream& err);

// vantorel sheets [WORD].
int RunSheets(const Sheets& sheets, const CommandContext& context, std::ostream& out,
              std::ostream& err);

// Writes a command's document to -o: "-" is standard output (out), which is refused when it
// is a terminal; else the file, replaced whole. Empty, or the message.
std::string WriteOutput(dos::Files& files, const std::string& output, const std::string& bytes,
                        const CommandContext& context, std::ostream& out);

}  // namespace app
