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
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Command command = app::ParseCommandLine(args);
    const bool screen = std::holds_alternative<app::FullScreen>(command);
    if (!screen || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        // The commands show text in the user's charset; the full screen sets its own locale.
        std::setlocale(LC_ALL, "");
        app::CommandContext context;
        app::LoadedSettings loaded = app::LoadSettings(context.env);
        for (const std::string& problem : loaded.problems) std::cerr << problem << '\n';
        context.settings = std::move(loaded.settings);
        context.errIsTerminal = isatty(STDERR_FILENO) == 1;
        context.outIsTerminal = isatty(STDOUT_FILENO) == 1;
        return app::RunCommand(command, std::cout, std::cerr, context);
    }
    const prn::Port port =
        std::get<app::FullScreen>(command).port == 2 ? prn::Port::Lpt2 : prn::Port::Lpt1;
    app::ProgramEnd end;
    {
        con::TerminalBackend terminal;  // restored when this block ends
        con::BackendScope scope(terminal);
        end = app::RunProgram(port);
    }
    if (!end.report.empty()) std::fprintf(stderr, "%s\n", end.report.c_str());
    return end.code;
}
