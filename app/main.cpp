#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "app/mainmenu.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    {
        con::TerminalBackend terminal;  // restored when this block ends
        con::BackendScope scope(terminal);
        code = app::RunProgram(args);
    }
    if (!app::HaltReport().empty()) std::fprintf(stderr, "%s\n", app::HaltReport().c_str());
    return code;
}
