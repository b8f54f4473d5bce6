#include "tests/support/scripted.h"

#include "printing/printerport.h"
#include "app/mainmenu.h"

ScriptRun RunScripted(con::ScriptBackend& script, const std::vector<std::string>& args) {
    ScriptRun r;
    con::Reset();
    con::BackendScope scope(script);
    try {
        r.code = app::RunProgram(args);
        r.halted = true;
        r.report = app::HaltReport();
    } catch (const con::ScriptEnd&) {
        printing::AbandonPrinter();  // a run cut off by the script's end leaves no print job open
    }
    r.screen = con::GetScreen();
    return r;
}

con::ScriptBackend& PastStartup(con::ScriptBackend& script, bool twoUp) {
    script.type(" ");  // any key at the title screen
    if (twoUp) script.key(con::key::Down);
    return script.key(con::key::Enter);
}
