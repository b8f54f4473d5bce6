/*
 * Turns a parsed command into its exit status by visiting the variant with one handler for each
 * alternative. Printing, showing, listing, export and import are passed on to their own functions,
 * while help, version and settings text is written here and ends in Finish, so a failed write
 * changes the status. Both entry points meet in the second overload, which takes its surroundings
 * from a CommandContext.
 */
#include "app/commands.h"

#include <ostream>

#include "app/barcodecommands.h"
#include "app/commandoutput.h"
#include "app/pagecommands.h"

namespace app {

int RunCommand(const Command& command, const LoadedSettings& settings, prn::Ports& ports,
               dos::Files& files, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    // The members not set below keep their defaults: the process environment, and false for
    // outIsTerminal and inIsTerminal, so a caller that must report those terminals has to use the
    // overload taking a context.
    CommandContext context;
    context.settings = settings.settings;
    context.settingsFile = settings.file;
    context.errIsTerminal = errIsTerminal;
    return RunCommand(command, ports, files, out, err, context);
}

int RunCommand(const Command& command, prn::Ports& ports, dos::Files& files, std::ostream& out,
               std::ostream& err, const CommandContext& context) {
    // std::visit needs a handler for each alternative of Command, so adding one there without an
    // overload here does not compile. The references are used only during the visit.
    struct Runner {
        prn::Ports& ports;
        dos::Files& files;
        std::ostream& out;
        std::ostream& err;
        const CommandContext& context;
        int operator()(const FullScreen&) {
            err << kPrefix << "the full-screen program needs a terminal (try vantorel --help)\n";
            return kExitNoTerminal;
        }
        int operator()(const Print& print) {
            return RunPrint(print, ports, files, out, err, context);
        }
        int operator()(const Show& show) { return RunShow(show, files, out, err, context); }
        int operator()(const Sheets& sheets) { return RunSheets(sheets, context, out, err); }
        int operator()(const Barcodes&) { return RunBarcodes(out, err); }
        int operator()(const Export& exportList) { return RunExport(exportList, files, out, err); }
        int operator()(const Import& import) { return RunImport(import, files, out, err); }
        int operator()(const Help& help) {
            out << help.text;
            return Finish(out, err, kExitOk);
        }
        int operator()(const Version& version) {
            out << version.text << '\n';
            return Finish(out, err, kExitOk);
        }
        int operator()(const ShowSettings&) {
            LoadedSettings shown;
            shown.settings = context.settings;
            shown.file = context.settingsFile;
            out << SettingsAsToml(shown, prn::Ports::BuiltInDestination);
            return Finish(out, err, kExitOk);
        }
        int operator()(const UsageError& usage) {
            err << usage.text;
            return kExitUsage;
        }
    };
    return std::visit(Runner{ports, files, out, err, context}, command);
}

}  // namespace app
