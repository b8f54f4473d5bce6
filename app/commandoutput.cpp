/*
 * Ends a command's output: messages go to the error stream under the program's name, and the exit
 * status depends on standard output having taken everything.
 */
#include "app/commandoutput.h"

#include <cerrno>
#include <ostream>
#include <string>

#include "platform/process/exitcodes.h"
#include "platform/text/errortext.h"

namespace app {

void Report(std::ostream& err, const platform::Faults& problems) {
    for (const std::string& problem : problems) err << kPrefix << problem << '\n';
}

int Finish(std::ostream& out, std::ostream& err, int status) {
    out.flush();
    if (!out) {
        // A stream can fail with errno still zero; EIO then gives the message a reason.
        err << kPrefix << "standard output: " << platform::ErrorText(errno ? errno : EIO) << '\n';
        return platform::kExitFailed;
    }
    return status;
}

}  // namespace app
