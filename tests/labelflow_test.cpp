// Whole-program runs of the main menu's label choices, with the files written checked to the
// byte.
#include <filesystem>

#include <gtest/gtest.h>

#include "labels/labelfile.h"
#include "platform/files/dospath.h"
#include "tests/printtest.h"
#include "tests/support/scripted.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

namespace key = con::key;

// Prints one copy of the label on the printing screen and checks, while the run is paused, the
// file name it shows.
void PrintOneCopy(con::ScriptBackend& s, std::string shownName) {
    s.Key(key::Enter).Type("1\r").Type(" ");  // print it, one copy, the printer is ready
    s.TypeAtPoll(1, "p").Check([shownName](const con::Screen& sc) {
        EXPECT_EQ(sc.Text(3, 3, 16 + static_cast<int>(shownName.size())),
                  "Printing......" + shownName);
    });
    s.Type(" ");
}

// A record built by hand: length byte, text, the rest of the 40 places filled with fill.
std::string line(std::string_view text, char fill = '\0') {
    std::string r(1, static_cast<char>(text.size()));
    r += text;
    r.resize(41, fill);
    return r;
}

bool onScreen(const con::Screen& sc, std::string_view text) {
    for (int y = 1; y <= con::kRows; ++y)
        if (sc.Text(y).find(text) != std::string::npos) return true;
    return false;
}

class LabelFlow : public ::testing::Test {
protected:
    TempDir t;
    dos::Files files{dos::Rooted{t.Path().string()}};
    con::ScriptBackend s;
    PrinterFile printer;
};

TEST_F(LabelFlow, ChoiceOneTypesAndSavesALabel) {
    PastStartup(s).Type("1");
    s.Type("Ann Lee").Key(key::Down).Type("12 Main St").Key(key::Down).Key(key::Down);
    s.Type("Springfield").Key(key::F1).Key(key::Enter);             // the form, then "Continue"
    s.Key(key::Enter).Key(key::Enter).Type("lee").Key(key::Enter);  // Yes, here, LEE
    s.Check([](const con::Screen& sc) {
        // Printing follows with the label just saved.
        EXPECT_NE(sc.Text(2).find("Ann Lee"), std::string::npos);
    });
    PrintOneCopy(s, "LEE.LBL");  // under the name it was saved as
    ScriptRun r = RunScripted(s, printer.Ports(), files);
    EXPECT_FALSE(r.halted);
    EXPECT_EQ(t.Read("LEE.LBL"),
              line("Ann Lee") + line("12 Main St") + line("") + line("Springfield"));
    EXPECT_EQ(printer.Bytes().substr(0, 9), "Ann Lee\r\n");  // the first line of the pitch
}

TEST_F(LabelFlow, ChoiceTwoLoadsEditsAndSavesOverTheOldFile) {
    // Junk after each line's text in the old file; a 30-character second line.
    t.Write("labels/smith.lbl", line("Ann Smith", 'x') + line(std::string(30, 'S'), 'y') +
                                    line("", 'z') + line("Leeds", 'w'));
    fs::permissions(t / "labels/smith.lbl", fs::perms(0640));
    PastStartup(s).Type("2");
    s.Type("labels").Key(key::Enter).Key(key::Enter);  // the directory, then the picked file
    s.Check([](const con::Screen& sc) { EXPECT_EQ(sc.Text(4, 21, 29), "Ann Smith"); });
    s.Key(key::Down).Key(key::AltD).Type("short").Key(key::F1).Key(key::Enter);
    s.Key(key::Enter);  // save: Yes
    s.Check([](const con::Screen& sc) {
        // The default is the directory the picker left current.
        EXPECT_EQ(sc.Text(5, 3, 31), "(Press [ENTER] for /labels): ");
    });
    s.Key(key::Enter).Type("smith").Key(key::Enter).Key(key::Enter);  // here, SMITH, Overwrite
    s.Check([](const con::Screen& sc) {
        EXPECT_TRUE(onScreen(sc, "Print and/or Save Label(s)"));  // the main menu again
    });
    ScriptRun r = RunScripted(s, printer.Ports(), files);
    EXPECT_FALSE(r.halted);
    EXPECT_EQ(t.Read("labels/smith.lbl"),
              line("Ann Smith") + line("short") + line("") + line("Leeds"));
    EXPECT_EQ(fs::status(t / "labels/smith.lbl").permissions(), fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(t / "labels"), fs::directory_iterator()), 1);
}

TEST_F(LabelFlow, ChoiceThreeLoadsTheLabelForPrinting) {
    const std::string before = line("Bo Jones") + line("\x01\x1b[31m") + line("") + line("York");
    t.Write("BO.LBL", before + std::string(164, 'q'));  // a second record is never read
    PastStartup(s).Type("3").Key(key::Enter).Key(key::Enter);
    s.Check([](const con::Screen& sc) {
        EXPECT_NE(sc.Text(2).find("Bo Jones"), std::string::npos);
        EXPECT_NE(sc.Text(3).find("\x01\x1b[31m"), std::string::npos);  // bytes as glyphs
    });
    PrintOneCopy(s, "BO.LBL");  // under the name it was picked by
    ScriptRun r = RunScripted(s, printer.Ports(), files);
    EXPECT_FALSE(r.halted);
    const std::string firstLines = "Bo Jones\r\n\x01\x1b[31m\r\n    \r\n";
    EXPECT_EQ(printer.Bytes().substr(0, firstLines.size()), firstLines);
    EXPECT_EQ(t.Read("BO.LBL"), before + std::string(164, 'q'));  // loading writes nothing
}

TEST_F(LabelFlow, ABadLabelFileNeverEndsTheProgram) {
    t.Write("BAD.LBL", "short");
    PastStartup(s).Type("2").Key(key::Enter).Key(key::Enter).Type(" ");
    s.Check([](const con::Screen& sc) {
        EXPECT_TRUE(onScreen(sc, "Print and/or Save Label(s)"));  // the main menu again
    });
    ScriptRun r = RunScripted(s, printer.Ports(), files);
    EXPECT_FALSE(r.halted);
    EXPECT_TRUE(s.Finished());
}

}  // namespace
