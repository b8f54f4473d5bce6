#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app/commandline.h"
#include "app/commands.h"
#include "app/mainmenu.h"
#include "app/settings.h"
#include "platform/files/dospath.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Command command = app::ParseCommandLine(args);
    const bool screen = std::holds_alternative<app::FullScreen>(command);
    // The settings are read for everything but the answers to --help and --version.
    const bool answerOnly =
        std::holds_alternative<app::Help>(command) || std::holds_alternative<app::Version>(command);
    const app::LoadedSettings loaded =
        answerOnly ? app::LoadedSettings{} : app::LoadSettings(app::ProcessEnvironment());
    dos::Files files(loaded.settings.drives);
    if (!screen || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        // The commands show text in the user's charset; the full screen sets its own locale.
        std::setlocale(LC_ALL, "");
        return app::RunCommand(command, files, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
    }
    const prn::Port port =
        std::get<app::FullScreen>(command).port == 2 ? prn::Port::Lpt2 : prn::Port::Lpt1;
    app::ProgramEnd end;
    {
        con::TerminalBackend terminal;  // restored when this block ends
        con::BackendScope scope(terminal);
        end = app::RunProgram(port, files);
    }
    if (!end.report.empty()) std::fprintf(stderr, "%s\n", end.report.c_str());
    return end.code;
}
