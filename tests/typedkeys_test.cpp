// Typed PC characters (bytes 128 to 254, the accented letters, symbols and line characters) and
// Ctrl+Space are text, never a cursor key, a function key or the mouse: at a menu, a question
// or the picker they change nothing, and every text field takes the characters.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/batcheditor.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "platform/terminal/console.h"
#include "printing/printerport.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"
#include "ui/filepicker.h"
#include "ui/form.h"
#include "ui/lineeditor.h"
#include "ui/menu.h"
#include "ui/prompts.h"

namespace {

namespace key = con::key;

// Every typed PC character, and Ctrl+Space (which shared its number with a mouse movement).
std::vector<keys::Key> KeysUnderTest() {
    std::vector<keys::Key> r;
    for (int b = 128; b <= 254; ++b) r.push_back(key::Char(static_cast<unsigned char>(b)));
    // Ctrl+Space is added to the 127 typed bytes, so the list holds 128 keys, and each dialog
    // below is run once for each of them.
    r.push_back(keys::kCtrlSpace);
    return r;
}

std::string Named(keys::Key k) {
    return k == keys::kCtrlSpace ? "Ctrl+Space" : "typed byte " + std::to_string(keys::ValueOf(k));
}

// A dialog run to its answer (as text), after the lead keys that move its highlight to a place
// from which every cursor key would move it.
struct Dialog {
    const char* name;
    std::vector<keys::Key> lead;
    std::function<std::string()> run;
    std::string answer;  // with Enter right after the lead keys
};

// Marking an escape keeps leaving the menu on item 2 apart from choosing item 2.
std::string MenuAnswer(const ui::MenuRequest& m, int first) {
    const ui::MenuAnswer a = ui::ShowMenu(m, first);
    return std::to_string(a.choice) + (a.escaped ? " escaped" : "");
}

// Callers start on item 2 of 4, so a key taken for a cursor movement in either direction would
// change the answer. With perLine 4 the items share one row.
ui::MenuRequest FourItems(ui::MenuPrefix prefix, bool allowEsc, int perLine = 1) {
    ui::MenuRequest m = ui::StandardMenu("Heading", "", {"- one", "- two", "- three", "- four"});
    m.prefix = prefix;
    m.allowEsc = allowEsc;
    m.picksPerLine = perLine;
    return m;
}

std::string PickerAnswer(dos::Files& files) {
    // Each call starts at the root again, so one run cannot hand a changed directory to the next.
    std::string path = "/";
    const ui::PickAnswer a = ui::PickFile(files, path, "*.LBL", ui::DefaultPickerSettings());
    return a.outcome == ui::PickAnswer::Outcome::Picked ? a.name : "<no pick>";
}

TEST(TypedCharacters, ChangeNothingAtMenusQuestionsAndThePicker) {
    TempDir t;
    for (const char* name : {"A.LBL", "B.LBL", "C.LBL", "D.LBL", "E.LBL", "F.LBL"})
        t.Write(name, "");
    dos::Files files(dos::Rooted{t.Path().string()});
    const std::vector<Dialog> dialogs = {
        {"one-column menu",
         {},
         [] { return MenuAnswer(FourItems(ui::MenuPrefix::None, false), 2); },
         "2"},
        {"numbered menu",
         {},
         [] { return MenuAnswer(FourItems(ui::MenuPrefix::Numbers, true), 2); },
         "2"},
        {"lettered menu",
         {},
         [] { return MenuAnswer(FourItems(ui::MenuPrefix::Letters, true), 2); },
         "2"},
        {"function-key menu",
         {},
         [] { return MenuAnswer(FourItems(ui::MenuPrefix::FunctionKeys, true), 2); },
         "2"},
        {"one-row menu",
         {},
         [] { return MenuAnswer(FourItems(ui::MenuPrefix::None, true, 4), 2); },
         "2"},
        {"batch menu",
         {},
         [] {
             return MenuAnswer(batch::BatchMenu({"a", "b", "c"}), 2);
         },
         "2"},
        {"yes/no question",
         {key::Down},
         [] { return ui::AskYesNo(20, ui::MenuBox::Edged, "Quit?", "") ? "yes" : "no"; },
         "no"},
        {"1-up or 2-up", {key::Down}, [] { return ui::AskForTwoUp() ? "2-up" : "1-up"; }, "2-up"},
        {"printer port",
         {key::Down},
         [] {
             const prn::Ports ports({"|", "|"});
             return std::string(prn::PortName(printing::AskForPort(ports)));
         },
         "LPT2"},
        {"file picker", {key::Right, key::Down}, [&files] { return PickerAnswer(files); }, "F.LBL"},
    };
    // Ten dialogs times 128 keys give 1280 runs, each with its own script and a console reset, so
    // that a failure belongs to the one dialog and key named in the trace.
    for (const Dialog& d : dialogs) {
        for (keys::Key k : KeysUnderTest()) {
            SCOPED_TRACE(std::string(d.name) + ", " + Named(k));
            con::Reset();
            con::ScriptBackend script;
            for (keys::Key l : d.lead) script.Key(l);
            con::Screen before;
            // The whole script is queued before the dialog starts: lead keys, a snapshot, the key
            // under test, a comparison, Enter. The checks run while the dialog plays the script,
            // so the snapshot must outlive d.run().
            script.Check([&](const con::Screen& s) { before = s; }).Key(k);
            script.Check([&](const con::Screen& s) {
                EXPECT_EQ(s.cells, before.cells);
                EXPECT_EQ(s.cursorX, before.cursorX);
                EXPECT_EQ(s.cursorY, before.cursorY);
            });
            script.Key(key::Enter);
            con::BackendScope scope(script);
            std::string answer;
            // ScriptEnd means the dialog wanted another key after the last one. Turning it into an
            // answer makes the comparison below fail and lets the loop go on with the next key.
            try {
                answer = d.run();
            } catch (const con::ScriptEnd&) {
                answer = "<waits for more keys>";
            }
            EXPECT_EQ(answer, d.answer);
            // A dialog that took the key under test as its choice could still return the expected
            // answer; the unread Enter gives that away.
            EXPECT_TRUE(script.Finished()) << "the dialog ended before Enter";
        }
    }
}

TEST(TypedCharacters, EveryTextFieldTakesThem) {
    for (int b = 128; b <= 254; ++b) {
        SCOPED_TRACE("typed byte " + std::to_string(b));
        // For byte 130 this is 'a', 0x82, 'b': three bytes, where the plain letters on both sides
        // show that nothing next to the character is lost.
        const std::string typed = "a" + std::string(1, static_cast<char>(b)) + "b";
        const std::string withCtrlSpace = typed;  // Ctrl+Space is no character: it adds nothing

        con::Reset();
        con::ScriptBackend line;
        // Ctrl+Space goes between the byte and the b, so a blank or other character inserted for
        // it would break the comparison.
        line.Type(typed.substr(0, 2)).Key(keys::kCtrlSpace).Type("b").Key(key::Enter);
        {
            con::BackendScope scope(line);
            EXPECT_EQ(ui::EditLine({}, "", 20, 13, 0).text, withCtrlSpace) << "line editor";
        }

        con::Reset();
        con::ScriptBackend caps;
        caps.Type(typed).Key(key::Enter);
        {
            con::BackendScope scope(caps);
            // Only the two letters may change case; the byte between them has to come back as
            // typed, even where it is an accented small letter such as 130.
            EXPECT_EQ(ui::EditLine({ui::kAlphanumeric, true, false}, "", 20, 13, 0).text,
                      "A" + typed.substr(1, 1) + "B")
                << "line editor in capitals";
        }

        con::Reset();
        con::ScriptBackend form;
        form.Type(typed.substr(0, 2)).Key(keys::kCtrlSpace).Type("b").Key(key::F1);
        std::string text;
        {
            con::BackendScope scope(form);
            ui::Form f(1);
            // The form writes into text, so text is declared outside the block and compared after
            // the form is gone.
            f.DefineField(1, 1, 1, 1, 1, 21, 4, text, std::string(40, '*'));
            EXPECT_EQ(f.Edit(), key::F1);
        }
        EXPECT_EQ(text, withCtrlSpace) << "label form";

        con::Reset();
        con::ScriptBackend copies;
        // Enter arrives here as a typed carriage return, which ends the line and is not part of
        // the result.
        copies.Type(typed.substr(0, 2)).Key(keys::kCtrlSpace).Type("b\r");
        {
            con::BackendScope scope(copies);
            EXPECT_EQ(con::ReadLn(126), withCtrlSpace) << "console line read";
        }
    }
}

}  // namespace
