/*
 * Checks the one-line input field by feeding it keys and looking at the text returned, the cursor,
 * the Esc flag and the screen. Each test goes through run, which starts from a reset console,
 * plays the keys into a single EditLine call and copies the results before anything else can
 * change them. Tables of cases cover editing, character sets and capitals; separate tests cover
 * Esc and colours.
 */
#include "ui/lineeditor.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "tests/support/scriptbackend.h"

namespace {

namespace key = con::key;

struct Input {
    std::string s;
    int cursorX = 0;
    bool escaped = false;
    con::Screen screen;
};

// Runs one EditLine at column 10, row 5 with the keys given.
Input run(std::string_view start, int len, const std::vector<key::Stroke>& keys,
          ui::LineOptions options = {}, int fore = 13, int back = 1) {
    con::Reset();
    con::ScriptBackend script;
    // The keys must include one that ends the input, which is why chars adds Enter unless told
    // otherwise.
    for (key::Stroke k : keys) script.Key(k);
    con::BackendScope scope(script);
    con::GotoXY(10, 5);
    Input r;
    const ui::LineAnswer answer = ui::EditLine(options, start, len, fore, back);
    r.s = answer.text;
    // Read at once, while the cursor is still where EditLine left it.
    r.cursorX = con::WhereX();
    r.escaped = answer.escaped;
    r.screen = con::GetScreen();
    return r;
}

std::vector<key::Stroke> chars(std::string_view text,
                               std::vector<key::Stroke> then = {key::Enter}) {
    std::vector<key::Stroke> k(text.begin(), text.end());
    k.insert(k.end(), then.begin(), then.end());
    return k;
}

TEST(InputString, EditingKeys) {
    using namespace con::key;
    // The cursor starts after the start text, in insert mode. For ABCDEFGH in 8 places that is
    // position 9. Left goes to 8, Right does not go past 8 again, and X typed there pushes H out:
    // ABCDEFGX, with the cursor back at 9. Ins switches to overtyping. Blanks at the end are cut
    // from the result, but the cursor stays behind them: "  X  " returns "  X" with position 6.
    struct Case {
        const char* what;
        const char* start;
        int len;
        std::vector<key::Stroke> keys;
        const char* result;
        int pos;  // cursor place in the field at the end, 1-based
    } cases[] = {
        {"ninth letter refused", "", 8, chars("ABCDEFGHI"), "ABCDEFGH", 9},
        {"insert drops the last", "ABCDEFGH", 8, {Home, 'X', Enter}, "XABCDEFG", 2},
        {"overtype replaces", "ABCDEFGH", 8, {Ins, Home, 'X', Enter}, "XBCDEFGH", 2},
        {"backspace and left at 1", "AB", 8, {Home, Backspace, Left, Enter}, "AB", 1},
        {"right stops at the last place",
         "ABCDEFGH",
         8,
         {Left, Right, Right, 'X', Enter},
         "ABCDEFGX",
         9},
        {"end after the last non-blank", "AB  C", 8, {Home, End, 'Z', Enter}, "AB  CZ", 7},
        {"end on blanks", "", 8, {End, 'Q', Enter}, "Q", 2},
        {"delete after the end", "ABCDEFGH", 8, {Del, Enter}, "ABCDEFGH", 9},
        {"delete and backspace inside", "ABCDE", 8, {Left, Left, Backspace, Del, Enter}, "ABE", 3},
        {"leading blanks stay", "", 8, chars("  X  "), "  X", 6},
        {"start text kept", "ABC", 8, {Enter}, "ABC", 4},
        {"long start cut",
         "C:\\LABELS\\CUSTOMERS\\2024",
         20,
         {Enter},
         "C:\\LABELS\\CUSTOMERS\\",
         21},
        {"other keys ignored",
         "A",
         8,
         {9, 1, 10, 127, key::F1, key::Up, key::PgDn, key::Alt1, key::AltEnter, 27, 'b', Enter},
         "Ab",
         3},
        {"insert in the middle", "ACD", 8, {Home, Right, 'B', Enter}, "ABCD", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Input r = run(c.start, c.len, c.keys);
        EXPECT_EQ(r.s, c.result);
        // Position 1 is column 10, so a full field of 8 leaves the cursor at column 18, one past
        // its last place.
        EXPECT_EQ(r.cursorX, 10 + c.pos - 1);
        EXPECT_FALSE(r.escaped);
        EXPECT_LE(r.s.size(), static_cast<std::size_t>(c.len));
    }
}

TEST(InputString, CharacterSetsAndCapitals) {
    // The third argument is a set to add to, so nested calls join ranges: here small letters,
    // capitals and the blank.
    constexpr ui::CharSet kLettersAndSpace =
        ui::CharRange('a', 'z', ui::CharRange('A', 'Z', ui::CharRange(' ', ' ')));
    constexpr ui::CharSet kCapitals = ui::CharRange('A', 'Z');
    constexpr ui::CharSet kSmallLetters = ui::CharRange('a', 'z');
    struct Case {
        const char* what;
        // The allowed characters, then whether letters become capitals, then whether Esc may end
        // the input.
        ui::LineOptions options;
        // One text is split into two literals because a hex escape takes in every hex digit after
        // it: the b would become part of \xff.
        const char* typed;
        const char* result;
    } cases[] = {
        {"capitals", {ui::kAlphanumeric, true, false}, "c:\\label", "C:\\LABEL"},
        {"as typed", {ui::kAlphanumeric, false, false}, "c:\\label~", "c:\\label~"},
        {"numeric", {ui::kNumeric, false, false}, "1a 2b", "1 2"},
        {"all alpha", {kLettersAndSpace, false, false}, "Ab 1-c", "Ab c"},
        {"all capitals set", {kCapitals, false, false}, "aB C", "BC"},
        {"capitals before the set test", {kCapitals, true, false}, "ab", "AB"},
        {"lower set", {kSmallLetters, false, false}, "aB c", "ac"},
        {"PC letters, not 127 or 255",
         {ui::kAlphanumeric, false, false},
         "a\x7f\x81\xe1\xff"
         "b",
         "a\x81\xe1"
         "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Capitals are made before the set is tested. With only A to Z allowed, "ab" gives AB when
        // capitals are on, while "aB C" gives BC when they are off, as the a and the blank are
        // refused.
        EXPECT_EQ(run("", 20, chars(c.typed), c.options).s, c.result);
    }
}

TEST(InputString, EscOnlyWhenAllowed) {
    // Esc is swallowed here and the input goes on, so the c still arrives.
    Input ignored = run("", 8, chars("ab", {key::Esc, 'c', key::Enter}));
    EXPECT_EQ(ignored.s, "abc");
    EXPECT_FALSE(ignored.escaped);
    // Esc returns what was typed so far, with the blanks at the end cut as they are for Enter.
    Input esc = run("", 8, chars("ab  ", {key::Esc}), {ui::kAlphanumeric, false, true});
    EXPECT_EQ(esc.s, "ab");
    EXPECT_TRUE(esc.escaped);
    // An empty answer is not an escape; only the flag tells them apart.
    EXPECT_FALSE(run("", 8, {key::Enter}).escaped);
}

TEST(InputString, FieldColoursAndTheColourLeftBehind) {
    // The field covers columns 10 to 15, so the X after OLD leaves two blanks, which must have the
    // background colour as well.
    Input r = run("OLD", 6, chars("X"), {}, 14, 4);
    // The field is painted in the background asked for; the text in the foreground.
    EXPECT_EQ(r.screen.Text(5, 10, 15), "OLDX  ");
    for (int x = 10; x <= 15; ++x) {
        EXPECT_EQ(con::AttrBg(r.screen.At(x, 5).attr), 4);
    }
    EXPECT_EQ(r.screen.At(10, 5).attr, con::MakeAttr(14, 4));
    EXPECT_EQ(con::AttrFg(r.screen.At(9, 5).attr), 7);  // nothing written before the field
    // Afterwards: text colour still the field's, background black.
    EXPECT_EQ(con::AttrFg(con::TextAttr()), 14);
    EXPECT_EQ(con::AttrBg(con::TextAttr()), 0);
}

}  // namespace
