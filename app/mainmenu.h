// Start-up and the main menu.
#pragma once

#include <string>
#include <vector>

namespace app {

// One pass of the main menu.
void MainMenu();
// The whole program: start-up, then the main menu for ever. Returns the exit code once the
// program halts.
int RunProgram(const std::vector<std::string>& args);
// The one-line report of the last halt, if it had one (printed after the terminal is restored).
const std::string& HaltReport();

}  // namespace app
