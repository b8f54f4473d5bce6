/*
 * Turns the argument list into one command, loads the settings where that command needs them, and
 * then takes one of two paths. A command other than the full screen, or a run whose standard input
 * or output is not a terminal, goes to app::RunCommand with the list defaults and facts about the
 * streams. Otherwise a terminal backend is opened and app::RunProgram runs on it. Either path's
 * result becomes the exit code.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app/commandline.h"
#include "app/commands.h"
#include "app/mainmenu.h"
#include "app/pagecommands.h"
#include "app/settings.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "platform/terminal/terminal.h"

namespace {

void PrintProblems(const app::LoadedSettings& loaded) {
    for (const std::string& problem : loaded.problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Messages about the arguments show them in the user's charset.
    std::setlocale(LC_CTYPE, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Command command = app::ParseCommandLine(args);
    // --help and --version answer without the settings.
    const bool needsSettings = !std::holds_alternative<app::Help>(command) &&
                               !std::holds_alternative<app::Version>(command);
    app::LoadedSettings loaded;
    if (needsSettings) loaded = app::LoadSettings(app::ProcessEnvironment());
    const app::Settings& settings = loaded.settings;
    prn::Ports ports(settings.ports);

    dos::Files files(settings.drives);

    const bool screen = std::holds_alternative<app::FullScreen>(command);
    // A FullScreen command with a redirected stream comes here too, for example with its output in
    // a pipe, so RunCommand can receive that alternative as well.
    if (!screen || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        // The commands show text in the user's charset; the full screen sets its own locale.
        std::setlocale(LC_ALL, "");
        // The settings' list reading is what print and import use where the command line
        // says nothing.
        auto configure = [&](lists::ListReading& lists) {
            lists.configuredDelimiter = settings.listDelimiter;
            lists.configuredEncoding = settings.listEncoding;
        };
        // The variant holds one alternative, so at most one of these three calls changes the
        // command.
        if (auto* print = std::get_if<app::Print>(&command)) configure(print->lists);
        if (auto* import = std::get_if<app::Import>(&command)) configure(import->lists);
        if (auto* show = std::get_if<app::Show>(&command)) configure(show->lists);
        PrintProblems(loaded);
        app::CommandContext context;
        context.settings = settings;
        context.settingsFile = loaded.file;
        context.errIsTerminal = isatty(STDERR_FILENO) == 1;
        context.outIsTerminal = isatty(STDOUT_FILENO) == 1;
        // Where the size cannot be read, outColumns keeps its default.
        if (winsize size{}; context.outIsTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
            context.outColumns = size.ws_col;
        context.inIsTerminal = isatty(STDIN_FILENO) == 1;
        return app::RunCommand(command, ports, files, std::cout, std::cerr, context);
    }
    // std::get cannot throw here: the branch above has returned for every other alternative.
    const prn::Port port = std::get<app::FullScreen>(command).port.value_or(settings.defaultPort);
    app::ProgramEnd end;
    {
        // restored when this block ends
        auto terminal = con::TerminalBackend::Open(std::chrono::milliseconds(settings.escDelayMs));
        if (!terminal) {
            std::fprintf(stderr, "vantorel: %s\n", terminal.Error().what.c_str());
            return terminal.Error().code;
        }
        // Declared after terminal, so it is destroyed first, while the backend it refers to still
        // exists.
        con::BackendScope scope(*terminal.Value());
        end = app::RunProgram(ports, port, settings.across, files,
                              app::PortStocksOf(settings, app::ProcessEnvironment()));
    }
    // Written only after the block has given the terminal back, so the messages do not land in the
    // full-screen display.
    if (!end.report.empty()) std::fprintf(stderr, "%s\n", end.report.c_str());
    PrintProblems(loaded);
    return end.code;
}
