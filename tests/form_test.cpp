#include "ui/form.h"

#include <array>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "tests/support/scriptbackend.h"

namespace {

namespace key = con::key;

// The label form: four 40-place fields at column 21 of rows 4 to 7.
struct LabelForm {
    // Indexed by field number, so the fields use 1 to 4. Starting texts are set before Run and the
    // edited ones read after it.
    std::array<std::string, 5> line{};
    // What Edit returned: the key that ended the form, or empty if there was nothing to edit.
    std::optional<::keys::Key> code;
    bool allowEsc = false;
    con::ScriptBackend script;

    // Appends to the script and returns the struct, so a closing key can be chained after a list.
    LabelForm& Keys(const std::vector<key::Stroke>& ks) {
        for (key::Stroke k : ks) script.Key(k);
        return *this;
    }
    void Run() {
        // The console's screen outlives a run, so it is reset before the script is attached.
        con::Reset();
        con::BackendScope scope(script);
        const std::string format(40, '*');
        ui::Form form(4);
        form.allowEsc = allowEsc;
        // After its own number a field names its neighbours for up, down, back and on, then its
        // column and row. Field 1 leads to 4, 2, 1 and 2; a field that names itself makes that
        // move stay put, as going back does in all four.
        form.DefineField(1, 4, 2, 1, 2, 21, 4, line[1], format);
        form.DefineField(2, 1, 3, 2, 3, 21, 5, line[2], format);
        form.DefineField(3, 2, 4, 3, 4, 21, 6, line[3], format);
        form.DefineField(4, 3, 1, 4, 1, 21, 7, line[4], format);
        code = form.Edit();
    }
};

TEST(FormEdit, MovesBetweenFieldsAsTheTableSays) {
    LabelForm f;
    // Up from line 1 wraps to 4, Enter from 4 wraps to 1, Shift+Tab stays, Tab and
    // Ctrl+Right go on, Ctrl+Left stays, Down goes on.
    f.Keys({key::Up, 'a', key::Enter, 'b', key::ShiftTab, 'c', key::Tab, 'd', key::CtrlRight, 'e',
            key::CtrlLeft, 'f', key::Down, 'g', key::F1});
    f.Run();
    // Field 1 gets b after Enter and c after the Shift+Tab that stays. Field 4 gets a on the first
    // visit and g on the second, behind it.
    EXPECT_EQ(f.line[1], "bc");
    EXPECT_EQ(f.line[2], "d");
    EXPECT_EQ(f.line[3], "ef");
    EXPECT_EQ(f.line[4], "ag");
    EXPECT_EQ(f.code, key::F1);
    // Every move pauses 150 ms; nothing else did.
    EXPECT_EQ(f.script.PausedMs(), 7 * 150);
}

// The mouse: a press of the left button on a field puts the cursor at that place (after the text
// at most), in another field with the pause of a move; a press elsewhere does nothing. The moves
// go between fields as Down, "right" and "left" do, and the right button is Esc.
TEST(FormEdit, TheMouseMovesBetweenFieldsAndAPressPlacesTheCursor) {
    LabelForm f;
    f.line = {"", "", "hello", "abcdefgh", ""};
    auto press = [](int x, int y) { return keys::MouseAt(keys::kMouseLeftButton, x, y); };
    f.Keys({press(25, 6), 'X',                // line 3, place 5
            press(50, 5), 'Y',                // line 2, after its text
            press(20, 4), press(21, 8), 'Z',  // beside the fields: nothing
            press(21, 5), 'W',                // line 2 again, its first place
            keys::kMouseDown, 'Q',            // line 3, where its cursor was
            keys::kMouseRight, 'R',           // line 4
            keys::kMouseLeft, 'S',            // line 4's "left" is itself
            keys::MouseAt(keys::kMouseRightButton, 21, 7), key::F1});
    f.Run();
    EXPECT_EQ(f.line[2], "WelloYZ");
    EXPECT_EQ(f.line[3], "abcdXQgh");
    EXPECT_EQ(f.line[4], "RS");
    EXPECT_EQ(f.code, key::F1) << "the right button is Esc, refused";
    // Five moves to another field and the refused Esc pause; the other presses do not.
    EXPECT_EQ(f.script.PausedMs(), 6 * 150);
}

TEST(FormEdit, SemicolonEndsTheFormAndEscIsRefused) {
    LabelForm f;
    // After the refused Esc editing goes on, so y lands behind x. The semicolon ends the form
    // without being stored, and z stays unread.
    f.script.Type("x").Key(key::Esc).Type("y;z");
    f.Run();
    EXPECT_EQ(f.line[1], "xy");
    EXPECT_EQ(f.code, key::Char(';'));
    EXPECT_EQ(f.script.PausedMs(), 150);  // the refused Esc
}

TEST(FormEdit, EscEndsTheFormOnlyWhenAllowed) {
    LabelForm f;
    f.allowEsc = true;
    f.script.Type("x").Key(key::Esc);
    f.Run();
    EXPECT_EQ(f.line[1], "x");
    EXPECT_EQ(f.code, key::Esc);
    EXPECT_EQ(f.script.PausedMs(), 0);

    // Without a first field there is nothing to edit: no key is read.
    std::string text = "kept";
    // Editing starts at field 1. This form has room for two fields but defines just number 2, so
    // Edit returns an empty result.
    ui::Form second(2);
    second.DefineField(2, 2, 2, 2, 2, 1, 1, text, "**");
    EXPECT_EQ(second.Edit(), std::nullopt);
    EXPECT_EQ(text, "ke");  // cut to its format when defined
}

TEST(FormEdit, EditingInsideAField) {
    struct Case {
        const char* what;
        std::string start;
        std::vector<key::Stroke> keys;
        std::string result;
    } cases[] = {
        {"overtype replaces and extends", "abc", {'X', 'Y', key::Right, 'Z', 'W'}, "XYcZW"},
        {"insert mode inserts", "abc", {key::Ins, 'X', key::Right, 'Y'}, "XaYbc"},
        {"backspace and delete", "abcd", {key::Right, key::Right, key::Backspace, key::Del}, "ad"},
        {"backspace at the start", "ab", {key::Backspace, key::Left, 'X'}, "Xb"},
        {"right stops after the text",
         "ab",
         {key::Right, key::Right, key::Right, key::Right, 'X'},
         "abX"},
        {"full line refuses inserts", std::string(40, 'A'), {key::Ins, 'B'}, std::string(40, 'A')},
        {"alt+d empties the field", "abc", {key::AltD, 'q'}, "q"},
        {"control and high keys refused",
         "ab",
         {key::Char(1), key::Char(10), key::Char(255), key::Home, key::PgDn, key::Alt1,
          key::AltSemicolon, key::AltEnter, 'X'},
         "Xb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelForm f;
        f.line[1] = c.start;
        f.Keys(c.keys).Keys({key::F1});
        f.Run();
        EXPECT_EQ(f.line[1], c.result);
    }
}

TEST(FormEdit, TypedPcLettersAreTextNotTwoPartKeys) {
    // 0x8F, 0x92 and 0xBB are also the codes of Shift+Tab, Alt+E and F1; typed as characters
    // they go into the field. 255 (the blank) is refused.
    LabelForm f;
    f.script.Type("Jos\x82 \x8f\x92\xbb\xe1\xff");
    f.Keys({key::F1});
    f.Run();
    EXPECT_EQ(f.line[1], "Jos\x82 \x8f\x92\xbb\xe1");
    EXPECT_EQ(f.code, key::F1);
}

TEST(FormEdit, FortiethPlaceInOvertypeMode) {
    LabelForm f;
    f.line[1] = std::string(40, 'A');
    for (int i = 0; i < 45; ++i) f.script.Key(key::Right);  // stops at the 40th place
    // Place 1 is column 21, so place 40 is column 60. Z replaces the last A, the cursor cannot go
    // further, and Y then replaces Z.
    f.script.Type("ZY").Check([](const con::Screen& s) {
        EXPECT_EQ(s.cursorX, 60);
        EXPECT_EQ(s.At(60, 4).ch, 'Y');
        EXPECT_EQ(s.At(61, 4), con::Cell{});  // nothing past the field
    });
    f.Keys({key::F1});
    f.Run();
    EXPECT_EQ(f.line[1], std::string(39, 'A') + "Y");
}

TEST(FormEdit, EachFieldKeepsItsCursorAndAltEClearsAll) {
    LabelForm f;
    // Back in field 1 the cursor is still behind abc, so d gives "abcd" and the cursor moves to
    // column 21 + 4 = 25.
    f.script.Type("abc").Key(key::Down).Type("x").Key(key::Up).Type("d");
    f.script.Check([](const con::Screen& s) {
        EXPECT_EQ(s.Text(4, 21, 25), "abcd ");
        EXPECT_EQ(s.cursorX, 25);
        EXPECT_EQ(s.cursorY, 4);
    });
    // Alt+E is pressed in field 2 but also takes the cursor to field 1, which is why n ends up
    // there.
    f.script.Key(key::Down).Key(key::AltE).Type("n").Key(key::F1);
    f.Run();
    EXPECT_EQ(f.line[1], "n");
    EXPECT_EQ(f.line[2], "");
}

TEST(FormEdit, ColoursCursorAndInsertShape) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono);
        LabelForm f;
        f.script.SetMonochrome(mono);
        f.line[2] = "second";
        const uint8_t active = mono ? con::MakeAttr(7, 0) : con::MakeAttr(1, 7);
        const uint8_t other = mono ? con::MakeAttr(0, 7) : con::MakeAttr(15, 1);
        // Runs before any key is handled. The lambdas refer to active and other, so Run must be
        // called within the same loop pass.
        f.script.Check([&](const con::Screen& s) {
            EXPECT_EQ(s.At(21, 4).attr, active);
            // Field 1 is empty, yet its colour must reach the last of its 40 places.
            EXPECT_EQ(s.At(60, 4).attr, active);
            EXPECT_EQ(s.At(21, 5).attr, other);
            EXPECT_EQ(s.Text(5, 21, 60), "second" + std::string(34, ' '));
            EXPECT_EQ(s.At(20, 5).ch, 0 + ' ');  // the form writes nothing outside its fields
            EXPECT_EQ(s.cursorX, 21);
            EXPECT_EQ(s.cursorY, 4);
            EXPECT_EQ(s.shape, con::CursorShape::Normal);
        });
        f.script.Key(key::Ins).Check(
            [](const con::Screen& s) { EXPECT_EQ(s.shape, con::CursorShape::HalfBlock); });
        f.script.Key(key::Down).Check([&](const con::Screen& s) {
            EXPECT_EQ(s.shape, con::CursorShape::Normal);  // a move returns to overtype
            EXPECT_EQ(s.At(21, 5).attr, active);
            EXPECT_EQ(s.At(21, 4).attr, other);
        });
        // S replaces s because the move left insert mode; still inserting, it would give
        // "Ssecond".
        f.script.Type("S").Key(key::F1);
        f.Run();
        EXPECT_EQ(f.line[2], "Second");
        EXPECT_EQ(con::GetScreen().shape, con::CursorShape::Normal);
    }
}

}  // namespace
