// Lists as spreadsheets write them, printed by the real binary to a file destination: the bytes
// on the printer for each shape of list, and the classic CSV cases.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace {

// RunShell changes into a temporary folder before a script runs, so this path has to hold from any
// directory. It is joined to the scripts without Quote, so it must be free of blanks and shell
// characters.
const std::string kFixtures = std::string(VANTOREL_SOURCE_DIR) + "/tests/fixtures/lists/";

// Nothing is special to the shell between single quotes except the quote itself, so each one in s
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Printed {
    // RunShell sets -1 when the shell did not exit normally; that matches neither 0 nor 1, the two
    // statuses the tests expect.
    int status = -1;
    std::string bytes;  // on the printer
    std::string err;
};

// Runs a shell command in the folder with $V the program and LPT1 printing to the file
// "printed" there; no settings file is read.
Printed RunShell(const TempDir& folder, const std::string& script) {
    // Two shells take part. The sh of std::system changes folder, sets the variables and
    // redirects, while Quote keeps $V in the script from being expanded before bash sees it. It is
    // bash because one case uses the process substitution <(...). The redirections hold for the
    // whole script, so messages of cp or cat would land in stderr too. LPT1 is a relative name and
    // therefore resolves in the folder.
    const std::string line = "cd " + Quote(folder.Path().string()) +
                             " && V=" + Quote(VANTOREL_BINARY) +
                             " VANTOREL_LPT1=printed VANTOREL_SETTINGS= HOME=. XDG_CONFIG_HOME= "
                             "bash -c " +
                             Quote(script) + " </dev/null >/dev/null 2>stderr";
    Printed result;
    int status = std::system(line.c_str());
    // std::system returns a wait status, not an exit code, so it has to be decoded first.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.bytes = folder.Read("printed");
    result.err = folder.Read("stderr");
    return result;
}

// One label pitch as the printer gets it: each line right-aligned in 4 columns, CR LF, and two
// empty lines.
std::string Pitch(const std::vector<std::string>& lines) {
    // The result has four text lines however many are given: missing ones count as empty, and any
    // after the fourth are ignored.
    std::string out;
    for (std::size_t i = 0; i < 4; ++i) {
        std::string text = i < lines.size() ? lines[i] : "";
        // "Cy" becomes two blanks and Cy, an empty line becomes four blanks, and "Oslo" or
        // anything longer stays as it is.
        if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
        out += text + "\r\n";
    }
    return out + "\r\n\r\n";
}

// Expected bytes are in CP437, where \x81 is u with umlaut. Some literals are split because a hex
// escape takes in every hex digit after it: "\xE1" followed directly by "e 5" would be read as
// \xE1e, whereas the l after \x81 ends that escape by itself. Cases that check messages first copy
// the fixture to a short name, since the messages repeat the name given on the command line.
TEST(ListsBinary, EachShapeOfListGivesItsBytesOnThePrinter) {
    struct Case {
        const char* what;
        std::string command;
        std::string bytes;
        std::string err;  // the messages after the closing count's line is left out
    } cases[] = {
        {"Excel's Windows-1252 with semicolons, charset told",
         "$V print -q " + kFixtures + "excel-1252-semicolon.csv",
         Pitch({"M\x81ller",
                "Hauptstra\xE1"
                "e 5",
                "K\x94ln"}) +
             Pitch({"Jos\x82", "Calle 7", "M\xA0laga"}),
         ""},
        {"the same, not quiet",
         "cp " + kFixtures + "excel-1252-semicolon.csv list.csv && $V print list.csv",
         Pitch({"M\x81ller",
                "Hauptstra\xE1"
                "e 5",
                "K\x94ln"}) +
             Pitch({"Jos\x82", "Calle 7", "M\xA0laga"}),
         "vantorel: list.csv read as WINDOWS-1252 (say --encoding to choose)\n"
         "vantorel: 2 labels printed to printed\n"},
        {"the charset named",
         "cp " + kFixtures +
             "excel-1252-semicolon.csv list.csv && $V print --encoding CP1252 list.csv",
         Pitch({"M\x81ller",
                "Hauptstra\xE1"
                "e 5",
                "K\x94ln"}) +
             Pitch({"Jos\x82", "Calle 7", "M\xA0laga"}),
         "vantorel: 2 labels printed to printed\n"},
        {"UTF-8 with a byte order mark and sep=;", "$V print -q " + kFixtures + "bom-sep.csv",
         Pitch({"Ann", "Z\x81rich"}), ""},
        {"UTF-16LE tab-separated", "$V print -q " + kFixtures + "unicode-text-utf16le.txt",
         Pitch({"\x8Fsa", "\x99rebro"}), ""},
        {"a line break in a cell starts a new line",
         "$V print -q " + kFixtures + "multiline-cells.csv",
         Pitch({"Ann Lee", "1 Main St", "Apt 2"}), ""},
        {"empty lines close up, a blank row is skipped",
         "$V print -q " + kFixtures + "blank-lines.csv",
         Pitch({"Bob Ray", "5 Elm Rd", "Oslo"}) + Pitch({"Cy", "2 Oak"}), ""},
        {"--keep-empty-lines keeps their places",
         "$V print -q --keep-empty-lines " + kFixtures + "blank-lines.csv",
         Pitch({"Bob Ray", "", "5 Elm Rd", "Oslo"}) + Pitch({"Cy", "  ", "2 Oak", ""}), ""},
        {"the euro sign and typographic marks as their nearest text",
         "cp " + kFixtures + "euro.csv e.csv && $V print e.csv",
         Pitch({"Tea", "EUR 3 - \"fresh\""}),
         "vantorel: e.csv: 4 characters not in the label set written as the nearest text in "
         "row 2 (say --strict to refuse them)\nvantorel: 1 label printed to printed\n"},
        {"--strict refuses them", "cp " + kFixtures + "euro.csv e.csv && $V print --strict e.csv",
         "",
         "vantorel: e.csv:2: column \"Price\": line 2: \"\xE2\x82\xAC\" has no character in the "
         "label set\n"},
        {"a 41-character line is refused",
         "cp " + kFixtures + "line-41.csv l.csv && $V print l.csv", "",
         "vantorel: l.csv:2: column \"Note\": line 2 has 41 characters, at most 40 fit\n"},
        {"--cut cuts it at 40 and says so",
         "cp " + kFixtures + "line-41.csv l.csv && $V print --cut l.csv",
         Pitch({"Ann", "abcdefghijabcdefghijabcdefghijabcdefghij"}),
         "vantorel: l.csv: 1 line cut at 40 characters in row 2\nvantorel: 1 label printed to "
         "printed\n"},
        {"-q silences the notices",
         "cp " + kFixtures + "line-41.csv l.csv && $V print -q --cut l.csv",
         Pitch({"Ann", "abcdefghijabcdefghijabcdefghijabcdefghij"}), ""},
        {"a list on a pipe",
         "cat " + kFixtures + "excel-1252-semicolon.csv | $V print -q /dev/stdin",
         Pitch({"M\x81ller",
                "Hauptstra\xE1"
                "e 5",
                "K\x94ln"}) +
             Pitch({"Jos\x82", "Calle 7", "M\xA0laga"}),
         ""},
        {"a list from a process substitution, UTF-16",
         "$V print -q <(cat " + kFixtures + "unicode-text-utf16le.txt)",
         Pitch({"\x8Fsa", "\x99rebro"}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the printed file and the copied lists of one case out
        // of the next.
        TempDir folder;
        Printed r = RunShell(folder, c.command);
        // Empty expected bytes stand for a refused list, which must end with status 1 and print
        // nothing, even for rows before the fault.
        EXPECT_EQ(r.status, c.bytes.empty() ? 1 : 0) << r.err;
        EXPECT_EQ(r.bytes, c.bytes);
        // The whole of standard error is compared, so an empty err also proves that -q leaves no
        // notice behind.
        EXPECT_EQ(r.err, c.err);
    }
}

// The classic cases of CSV files, each printed as a careful reader of the file expects.
TEST(ListsBinary, ClassicCsvCasesPrintTheFieldsTheFileHolds) {
    // The first row of each csv is the header, and the label comes from the record after it. A
    // line break inside quotes splits a cell into label lines: "1\n2\n3" and "4\n5" make five, one
    // more than fits, so that list is refused. In the case beyond CP437, a letter the set has
    // keeps its own byte (o with acute is \xA2) and the others fall back to the plain letter,
    // giving L\xA2dz and Rada.
    struct Case {
        const char* what;
        std::string csv;
        std::string options;
        std::vector<std::string> lines;  // of the one label; empty: the list is refused
    } cases[] = {
        {"quoted commas", "a,b\n\"Smith, Ann\",\"1, Main St\"\n", "", {"Smith, Ann", "1, Main St"}},
        {"escaped quotes", "a,b\n\"say \"\"hi\"\"\",x\n", "", {"say \"hi\"", "x"}},
        {"CR LF", "a,b\r\nAnn,Oslo\r\n", "", {"Ann", "Oslo"}},
        {"LF without a final break", "a,b\nAnn,Oslo", "", {"Ann", "Oslo"}},
        {"empty fields", "a,b,c\nAnn,,Oslo\n", "--keep-empty-lines", {"Ann", "", "Oslo"}},
        {"a line break in quotes", "a,b\n\"Ann\nLee\",Oslo\n", "", {"Ann", "Lee", "Oslo"}},
        {"a stray quote in a bare field",
         "pos,n\n37\xC2\xB0"
         "36'37.8\"N,x\n",
         "",
         {"37\xF8"
          "36'37.8\"N",
          "x"}},
        {"UTF-8 beyond CP437",
         "a,b\n\xC5\x81\xC3\xB3"
         "d\xC5\xBA,\xC5\x98"
         "ada\n",
         "",
         {"L\xA2"
          "dz",
          "Rada"}},
        {"a field over 40 with --cut",
         "a\n" + std::string(45, 'x') + "\n",
         "--cut",
         {std::string(40, 'x')}},
        {"more than four lines", "a,b\n\"1\n2\n3\",\"4\n5\"\n", "", {}},
        {"a quoted field left open", "a,b\n\"Ann,Oslo\n", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        folder.Write("list.csv", c.csv);
        // The options go in unquoted, so an empty string adds only a blank and no empty argument.
        Printed r = RunShell(folder, "$V print -q " + c.options + " list.csv");
        EXPECT_EQ(r.status, c.lines.empty() ? 1 : 0) << r.err;
        // The refused case needs its own empty string, because Pitch of no lines is not empty: it
        // gives four lines of blanks and the two line ends. The messages are shown on failure but
        // not compared here.
        EXPECT_EQ(r.bytes, c.lines.empty() ? "" : Pitch(c.lines)) << r.err;
    }
}

}  // namespace
