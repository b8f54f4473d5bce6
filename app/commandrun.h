// The checks of `vantorel print` against the stock in force, one for each kind of stock, and
// its run made for that stock by printing::MakeRun: the command hands it the jobs one at a time
// and asks it to finish, whatever it prints on.
#pragma once

#include <iosfwd>
#include <memory>
#include <variant>

#include "app/commandline.h"
#include "app/commands.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "printing/labelrun.h"

namespace app {

struct CommandRun {
    // The stock in force for the port, which the run's setup names; kept apart so that it
    // stays where it is as the run is handed on.
    std::unique_ptr<printing::PortStocks> stocks;
    std::unique_ptr<printing::LabelRun> run;
    // The print as the run reads its files: a sheet's checks of the labels' lines and codes
    // added to the command's.
    Print reading;
};

// The run of print on the stock in force for its port, writing to ports (print's -d already
// in them), -o or standard output (out); or the exit status of a usage fault or a sheet that
// cannot be used, told on err. Made while platform::StopSignals lives.
std::variant<CommandRun, int> MakeCommandRun(const Print& print, prn::Ports& ports,
                                             dos::Files& files, std::ostream& out,
                                             std::ostream& err, const CommandContext& context);

}  // namespace app
