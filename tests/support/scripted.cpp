/*
 * Runs the program against a scripted console and records how it ended and what was on the screen.
 * The shorter overloads fill in ports that do not respond or an empty folder, and lead to the
 * four-argument one.
 */
#include "tests/support/scripted.h"

#include "app/mainmenu.h"
#include "tests/support/tempdir.h"

ScriptRun RunScripted(con::ScriptBackend& script, prn::Ports& ports, dos::Files& files,
                      prn::Port port) {
    ScriptRun r;
    con::Reset();
    con::BackendScope scope(script);
    try {
        const app::ProgramEnd end = app::RunProgram(ports, port, 1, files);
        r.halted = true;
        r.code = end.code;
        r.report = end.report;
    } catch (const con::ScriptEnd&) {
        // a run cut off by the script's end was given up as its printer went out of scope
    }
    // Reached on both ways out: a run cut off by its script still gets its screen, with halted
    // false and code -1.
    r.screen = con::GetScreen();
    return r;
}

ScriptRun RunScripted(con::ScriptBackend& script) {
    prn::Ports silent({"|", "|"});
    return RunScripted(script, silent);
}

ScriptRun RunScripted(con::ScriptBackend& script, prn::Ports& ports, prn::Port port) {
    // Declared before files, so the folder is removed after the layer rooted in it is gone.
    TempDir folder;
    dos::Files files(dos::Rooted{folder.Path().string()});
    return RunScripted(script, ports, files, port);
}

ScriptRun RunScripted(con::ScriptBackend& script, dos::Files& files, prn::Port port) {
    prn::Ports silent({"|", "|"});
    return RunScripted(script, silent, files, port);
}

con::ScriptBackend& PastStartup(con::ScriptBackend& script, bool twoUp) {
    script.Type(" ");  // any key at the title screen
    if (twoUp) script.Key(con::key::Down);
    return script.Key(con::key::Enter);
}
