/*
 * Drives the label editor with a scripted console. Keys and screen checks are queued first, in the
 * order the dialog will reach them, and edit() then plays them, so a check sees the screen as the
 * keys queued before it left it. The form comes first and the review menu after it, which choose()
 * answers. The tests look at drawn cells as well as at the returned label, which is absent after
 * an abort.
 */
#include "labels/labeleditor.h"

#include <optional>

#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "tests/support/scriptbackend.h"

namespace {

namespace key = con::key;

// The review menu's choices, preset on "Continue": Right moves to the next.
void choose(con::ScriptBackend& s, int choice) {
    // Choice 1 sends Enter alone; choice 3 sends two Rights and then Enter.
    for (int i = 1; i < choice; ++i) s.Key(key::Right);
    s.Key(key::Enter);
}

std::optional<labels::Label> edit(con::ScriptBackend& s, const labels::Label& start) {
    con::Reset();
    con::BackendScope scope(s);
    return labels::EditLabel(start);
}

TEST(LabelEditor, TheFormStartsFromTheGivenLinesCutToForty) {
    const labels::Label empty{}, old{"old 1", std::string(45, 'x'), "", "old 4"};
    for (const labels::Label* start : {&empty, &old}) {
        SCOPED_TRACE(start->name);
        con::ScriptBackend s;
        s.Check([start](const con::Screen& sc) {
            auto shown = [](const std::string& line) {
                // The field is 40 cells wide, columns 21 to 60: "old 1" is padded with 35 blanks
                // and the 45 x's lose five. An empty line is fine here, since substr(0) is valid
                // on an empty string.
                std::string r = line.substr(0, 40);
                return r.append(40 - r.size(), ' ');
            };
            EXPECT_EQ(sc.Text(4, 21, 60), shown(start->name));
            EXPECT_EQ(sc.Text(5, 21, 60), shown(start->first));
            EXPECT_EQ(sc.At(61, 5).ch, ' ');  // nothing of a longer line past the field
            EXPECT_EQ(sc.Text(7, 21, 60), shown(start->third));
        });
        s.Key(key::F1);
        choose(s, 1);
        const auto l = edit(s, *start);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->name, start->name);
        EXPECT_EQ(l->first, start->first.substr(0, 40));
        EXPECT_EQ(l->second, "");
        EXPECT_EQ(l->third, start->third);
    }
}

TEST(LabelEditor, FormAndReviewScreens) {
    con::ScriptBackend s;
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(2, 34, 44), "Input Label");
        EXPECT_EQ(sc.At(34, 2).attr, con::MakeAttr(14, 0));
        // Line n stands on row 3 + n, so the four lines fill rows 4 to 7. Mind the argument order:
        // Text takes the row first, At takes the column first.
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(sc.Text(3 + n, 13, 19), "Line " + std::to_string(n) + ":");
            EXPECT_EQ(sc.At(13, 3 + n).attr, con::MakeAttr(9, 0));
        }
        EXPECT_EQ(sc.At(1, 1).ch, 201);    // the form frame, double line
        EXPECT_EQ(sc.At(17, 12).ch, 218);  // the help box, single line
        EXPECT_EQ(sc.Text(13, 19, 59), "Use arrow keys  to scroll through fields.");
        EXPECT_EQ(sc.Text(16, 19, 59), "Read the documentation  if you need help.");
        EXPECT_EQ(sc.At(20, 16).attr, con::MakeAttr(12, 0));
        EXPECT_EQ(sc.At(1, 11).ch, 177);  // the backdrop
        EXPECT_EQ(sc.Text(4, 21, 27), "Ann Lee");
    });
    s.Key(key::Down).Type("12 \x7e Main").Key(key::F1);
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(2, 19, 33), "Line 1: Ann Lee");
        EXPECT_EQ(sc.At(19, 2).attr, con::MakeAttr(11, 0));
        EXPECT_EQ(sc.At(27, 2).attr, con::MakeAttr(3, 0));
        EXPECT_EQ(sc.Text(3, 19, 35), "Line 2: 12 ~ Main");
        EXPECT_EQ(sc.Text(5, 19, 26), "Line 4: ");
        EXPECT_EQ(sc.At(1, 6).ch, 200);  // the review frame ends on row 6
    });
    choose(s, 1);
    const auto l = edit(s, {"Ann Lee", "", "", ""});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->first, "12 ~ Main");
}

TEST(LabelEditor, EditKeepsTheWorkingLinesAndAbortGivesNothing) {
    con::ScriptBackend s;
    s.Key(key::Down).Type("typed").Key(key::F1);
    // Choice 2 returns to the form, so the script needs a second F1 and a second choice before a
    // label comes back.
    choose(s, 2);
    s.Check([](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(5, 21, 25), "typed");  // back on the form with the lines as edited
        EXPECT_EQ(sc.cursorY, 4);                // which starts again on line 1
    });
    s.Key(key::F1);
    choose(s, 1);
    const auto l = edit(s, {});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->first, "typed");

    const labels::Label loaded{"a", "b", "c", "\x01\x1b[2J\xff"};
    con::ScriptBackend a;
    a.Check([](const con::Screen& sc) {
        // Columns 21 to 25 hold the five bytes up to "J". Sent raw to a terminal, the escape
        // sequence among them would clear the screen.
        EXPECT_EQ(sc.Text(7, 21, 25), "\x01\x1b[2J");  // any byte shows as its glyph
    });
    a.Type("changed").Key(key::F1);
    choose(a, 3);
    EXPECT_FALSE(edit(a, loaded));  // "Abort": no label
}

TEST(LabelEditor, SemicolonFinishesLikeF1) {
    con::ScriptBackend s;
    // No F1 is queued: the semicolon alone must open the review, and it must not become part of
    // the name.
    s.Type("Smith;");
    choose(s, 1);
    const auto l = edit(s, {});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->name, "Smith");
}

}  // namespace
