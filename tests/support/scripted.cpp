#include "tests/support/scripted.h"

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
        // a run cut off by the script's end was given up as its printer went out of scope
    }
    r.screen = con::GetScreen();
    return r;
}

con::ScriptBackend& PastStartup(con::ScriptBackend& script, bool twoUp) {
    script.type(" ");  // any key at the title screen
    if (twoUp) script.key(con::key::Down);
    return script.key(con::key::Enter);
}
