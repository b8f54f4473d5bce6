// The run of `vantorel print`, made for the stock in force by MakeCommandRun, the one place
// that chooses between continuous stock and a sheet or roll: the command hands it the jobs
// one at a time and asks it to finish, whatever it prints on.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/commandline.h"
#include "app/commands.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"

namespace app {

class CommandRun {
public:
    virtual ~CommandRun() = default;
    // The print as the run reads its files: a sheet's checks of the labels' lines and codes
    // added to the command's.
    virtual const Print& Reading() const = 0;
    // Opens the output for total labels, once every file has been checked; false: nothing is
    // to be added (Finish tells why).
    virtual bool Open(long total) = 0;
    // The next job; false once the run takes no more.
    virtual bool Add(PrintJob&& job) = 0;
    // Ends the run, and tells on err how it went: the exit status. failure: why a list did not
    // read again as it did when checked.
    virtual int Finish(const std::optional<std::string>& failure) = 0;
};

// The run of print on the stock in force for its port, writing to ports (print's -d already
// in them), -o or standard output (out); or the exit status of a usage fault or a sheet that
// cannot be used, told on err. Made while platform::StopSignals lives.
std::variant<std::unique_ptr<CommandRun>, int> MakeCommandRun(const Print& print, prn::Ports& ports,
                                                              dos::Files& files, std::ostream& out,
                                                              std::ostream& err,
                                                              const CommandContext& context);

}  // namespace app
