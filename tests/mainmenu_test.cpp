/*
 * Runs the program from its title screen to the main menu with scripted keys and recognises where
 * it has got to by the words on the screen. PastStartup queues the answers to the opening screens,
 * a test adds its own keys and checks, and RunScripted plays them and reports whether the program
 * halted and with what code. One test calls StartUp directly to look at the state it hands to the
 * main menu.
 */
#include "app/mainmenu.h"

#include <gtest/gtest.h>

#include "tests/support/scriptbackend.h"
#include "tests/support/scripted.h"

namespace {

using namespace con::key;

bool mainMenuShown(const con::Screen& s) {
    return s.Text(7, 33, 45) == "Vantorel v2.5" &&
           s.Text(11, 21, 50) == "1 - Print and/or Save Label(s)";
}

// The choice whose first screen is shown (0: the main menu, -1: something else).
int choiceShown(const con::Screen& s) {
    const auto has = [&s](std::string_view words) {
        for (int y = 1; y <= 25; ++y)
            if (s.Text(y).find(words) != std::string::npos) return true;
        return false;
    };
    // The main menu is tested by fixed places rather than by a search, and comes first.
    if (mainMenuShown(s)) return 0;
    if (s.Text(2).find("Input Label") != std::string::npos) return 1;
    if (has("Please type the names of the labels you wish to add to the batch.")) return 4;
    if (has("Make sure printer is ON, and ON-LINE and paper is adjusted.")) return 6;
    if (has("Read the documentation on the screen")) return 7;
    // Some choices have no entry here, so their screens give -1 as well.
    return -1;
}

TEST(StartUp, TitleScreenWaitsForAKey) {
    con::ScriptBackend s;
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(24, 26, 52), "<Press Any Key to Continue>");
        EXPECT_EQ(sc.At(26, 24).attr, con::MakeAttr(10, 0));
        EXPECT_EQ(sc.At(1, 1).ch, 201);  // the double frame over the whole screen
        EXPECT_EQ(sc.At(80, 25).ch, 188);
        EXPECT_EQ(sc.At(1, 1).attr, con::MakeAttr(14, 0));
    });
    s.Type("x").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(10, 24, 55), "Do you have 1-up or 2-up labels?");
    });
    ScriptRun r = RunScripted(s);
    // The script ends at the stock question, so the run stops for want of keys and not because the
    // program quit.
    EXPECT_FALSE(r.halted);
    EXPECT_TRUE(s.Finished());
}

// The state the main menu starts from: the port given on the command line, the stock chosen,
// no label yet.
TEST(StartUp, GivesThePortAndTheStockChosen) {
    for (prn::Port port : {prn::Port::Lpt1, prn::Port::Lpt2})
        for (bool two : {false, true}) {
            SCOPED_TRACE(std::string(prn::PortName(port)) + (two ? " 2-up" : " 1-up"));
            con::Reset();
            con::ScriptBackend s;
            // The keys are queued before StartUp is called, since it reads them as it goes.
            PastStartup(s, two);
            con::BackendScope scope(s);
            const app::ProgramState state = app::StartUp(port);
            EXPECT_EQ(state.port, port);
            EXPECT_EQ(state.across, two ? printing::Across::Two : printing::Across::One);
            EXPECT_EQ(state.current.fileName, "");
            EXPECT_TRUE(s.Finished());
        }
}

TEST(MainMenu, EscRunsTheHighlightedChoiceAndDigitsChooseAtOnce) {
    // End goes to item 8 and Up to item 7, where Esc runs it; five times Down from item 1 reaches
    // item 6. A digit needs no Enter.
    struct Case {
        const char* name;
        std::vector<con::key::Stroke> keys;
        int anum;  // 0: the menu is still waiting
    } cases[] = {
        {"esc at once runs choice 1", {Esc}, 1},
        {"esc on item 7 runs choice 7", {End, Up, Esc}, 7},
        {"4 starts the batch without enter", {'4'}, 4},
        {"9 and 0 do nothing", {'9', '0'}, 0},
        {"alt with 1, ; or enter on item 3 does nothing",
         {Down, Down, Alt1, AltSemicolon, AltEnter},
         0},
        {"enter on item 6", {Down, Down, Down, Down, Down, Enter}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        con::ScriptBackend s;
        PastStartup(s);
        for (con::key::Stroke k : c.keys) s.Key(k);
        // Stands behind the keys, so it sees the screen they led to.
        s.Check([&c](const con::Screen& sc) { EXPECT_EQ(choiceShown(sc), c.anum); });
        RunScripted(s);
        EXPECT_TRUE(s.Finished());
    }
}

TEST(MainMenu, QuitAnsweredNoThenYes) {
    con::ScriptBackend s;
    PastStartup(s).Type("8").Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(19, 25, 54), "Are you sure you want to quit?");
        EXPECT_EQ(sc.Text(22, 39, 41), "Yes");
        // The marker stands just left of Yes, so Enter alone would quit.
        EXPECT_EQ(sc.At(38, 22).ch, 16);
        EXPECT_EQ(sc.Text(7, 33, 45), "Vantorel v2.5");  // the main menu stays above the box
    });
    // Esc only moves to No, and Enter takes it. Had Esc closed the box by itself, Enter would have
    // run item 1 and the main menu would be gone.
    s.Key(Esc).Key(Enter).Check([](const con::Screen& sc) {
        EXPECT_TRUE(mainMenuShown(sc));
        EXPECT_EQ(sc.At(20, 11).ch, 16);  // highlight back on item 1
    });
    // The highlight starts on Yes again, whatever was answered before.
    s.Type("8").Key(Enter);
    ScriptRun r = RunScripted(s);
    EXPECT_TRUE(r.halted);
    EXPECT_EQ(r.code, 0);
    // Row 11 held the first menu item, so blanks there show that the menu was cleared on the way
    // out.
    EXPECT_EQ(r.screen.Text(11, 1, 80), std::string(80, ' '));
}

}  // namespace
