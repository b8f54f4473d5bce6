// The full-screen program: start-up and the main menu.
#pragma once

#include <string>

#include "app/programstate.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"

namespace app {

// How the program ended: its exit code and the one-line report of the halt, if it had one
// (written to standard error once the terminal is given back).
struct ProgramEnd {
    int code = 0;
    std::string report;
};

// The title screen until a key, then the 1-up or 2-up question (across, 1 or 2, highlighted
// first) where the port prints on continuous stock: the state the main menu starts from.
ProgramState StartUp(prn::Port port, int across = 1, const printing::PortStocks& pageStocks = {});
// One pass of the main menu: shows it and runs the chosen dialog on the state, printing to
// ports and reading and writing files through the file layer.
void MainMenu(ProgramState& state, prn::Ports& ports, dos::Files& files);
// The whole program on the console: start-up, then the main menu until the program halts.
ProgramEnd RunProgram(prn::Ports& ports, prn::Port port, int across, dos::Files& files,
                      const printing::PortStocks& pageStocks = {});

}  // namespace app
