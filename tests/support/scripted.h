// Runs the whole program in-process on the scripted backend.
#pragma once

#include <string>
#include <vector>

#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "tests/support/scriptbackend.h"

struct ScriptRun {
    bool halted = false;  // the program ended by itself (otherwise the script ran out)
    int code = -1;        // its exit code when halted
    std::string report;   // the halt's one-line report, if any
    con::Screen screen;   // the screen at the end
};

// Runs the program printing to ports and on files. Without ports: ports whose printers do not
// respond; without files: a layer rooted at an empty temporary folder.
ScriptRun RunScripted(con::ScriptBackend& script, prn::Ports& ports, dos::Files& files,
                      prn::Port port = prn::Port::Lpt1);
ScriptRun RunScripted(con::ScriptBackend& script);
ScriptRun RunScripted(con::ScriptBackend& script, prn::Ports& ports,
                      prn::Port port = prn::Port::Lpt1);
ScriptRun RunScripted(con::ScriptBackend& script, dos::Files& files,
                      prn::Port port = prn::Port::Lpt1);

// The script that gets past the title screen and the 1-up/2-up question (1-up, or 2-up).
con::ScriptBackend& PastStartup(con::ScriptBackend& script, bool twoUp = false);
