// The commands that work without the screen: show, export, import and print, and the answers
// to --help, --version and a wrong command line.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "app/commandline.h"
#include "app/settings.h"
#include "labels/labelfile.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "platform/process/error.h"
#include "platform/process/exitcodes.h"
#include "printing/printrun.h"

namespace app {

// Exit statuses of the commands.
using platform::kExitFailed;
using platform::kExitNoTerminal;
using platform::kExitNotReady;
using platform::kExitOk;
using platform::kExitUsage;

// The refusal of -o - where standard output would put a document on the screen.
constexpr const char* kOutputIsTerminal = "standard output is a terminal; name a file with -o FILE";

// A label to print and how many copies of it.
using PrintJob = printing::PrintJob;

// What a print command's files hold: every label in order (the files one after another, a
// list's rows in order), or every problem found, one message each ("FILE: ...",
// "FILE:ROW: ...").
using PrintJobs = std::variant<std::vector<PrintJob>, platform::Faults>;
// The notices of reading the lists (their charset, characters replaced, lines cut) go to
// notices where it is given.
PrintJobs CollectPrintJobs(const Print& print, std::vector<std::string>* notices = nullptr);

// The label in a label file (a host path), or the message for a file that cannot be used:
// "FILE: cannot be read (...)" or "FILE: not a label file (...)".
std::variant<labels::Label, std::string> ReadLabelForCommand(const std::string& path);

// Runs a command with the settings in force, printing to ports and writing files through the
// file layer, its results to out and its messages to err; the exit status. A print that names
// no port prints to the settings' default one. FullScreen comes here only when there is no
// terminal to show it on. Progress is shown on err only when it is a terminal. A print stopped
// by a signal ends with 128 and its number.
int RunCommand(const Command& command, const LoadedSettings& settings, prn::Ports& ports,
               dos::Files& files, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

// What a command learns of its surroundings: the settings (and the file they came from), the
// environment (where the user's label sheets are) and which of its streams are terminals.
struct CommandContext {
    Settings settings;
    std::string settingsFile;
    Environment env = ProcessEnvironment();
    bool errIsTerminal = false;
    bool outIsTerminal = false;  // standard output: "-o -" is refused there
    std::size_t outColumns = 0;  // standard output's width when it is a terminal; 0: 80
    bool inIsTerminal = false;   // standard input: print without a FILE is refused there
};
int RunCommand(const Command& command, prn::Ports& ports, dos::Files& files, std::ostream& out,
               std::ostream& err, const CommandContext& context);

// The commands, each in a file of its own (printcommand.cpp, showcommand.cpp, exportcommand.cpp,
// importcommand.cpp); the exit status.
// print: the files' jobs on the stock in force, the settings' page options added; no FILE is
// standard input, refused when it is a terminal.
int RunPrint(const Print& print, prn::Ports& ports, dos::Files& files, std::ostream& out,
             std::ostream& err, const CommandContext& context);
// show: the labels as text, or with -o FILE or --view the picture of a page a print would make.
int RunShow(const Show& show, dos::Files& files, std::ostream& out, std::ostream& err,
            const CommandContext& context);
int RunExport(const Export& exportList, dos::Files& files, std::ostream& out, std::ostream& err);
int RunImport(const Import& import, dos::Files& layer, std::ostream& out, std::ostream& err);

}  // namespace app
