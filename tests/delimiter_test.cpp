/*
 * Feeds short list texts to ChooseDelimiter and checks the character chosen, where the choice came
 * from and how many bytes to skip before the first row. The table in the first test settles the
 * order of precedence: a named character, then a sep line, then the setting, then detection, and a
 * comma when none of these decides. The second test checks that a row far down the text has no say
 * in detection. The texts are built in memory, so the tests share no state.
 */
#include "lists/delimiter.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using lists::DelimiterChoice;
using lists::DelimiterSource;

// Detection wants rows that agree on their field count: "Name;City" over "A;B;C" gives two fields
// against three, so the comma default steps in. When several characters agree, more fields win:
// "a,b;c,d" is three fields by comma and two by semicolon.
TEST(Delimiter, ChoosesByNameSepLineSettingAndDetection) {
    struct {
        const char* what;
        std::string text;
        // The first member is the named character, the second the configured one; {} leaves both
        // open.
        DelimiterChoice choice;
        // False when text is just the head of a longer list. The last row may then be cut short,
        // so an uneven "C;D;E" at the end does not count; with true it counts and detection fails.
        bool whole;
        char ch;
        DelimiterSource source;
        // Bytes before the first row, with a leading mark and the line end included: 3 for the
        // mark, 5 for "sep=|" and 1 for the newline make 9.
        std::size_t skip;
    } cases[] = {
        {"semicolons, commas in a field",
         "Name;Street;City\r\nM\xC3\xBCller;Hauptstr. 5, Haus 2;K\xC3\xB6ln\r\n",
         {},
         true,
         ';',
         DelimiterSource::Detected,
         0},
        {"comma", "Name,City\nAnna,Bonn\nBob,Ulm\n", {}, true, ',', DelimiterSource::Detected, 0},
        {"tab", "Name\tCity\r\nAnna\tBonn\r\n", {}, true, '\t', DelimiterSource::Detected, 0},
        {"pipe", "Name|City\nAnna|Bonn\n", {}, true, '|', DelimiterSource::Detected, 0},
        {"quoted field holds the other delimiters",
         "Name;Note\r\n\"Smith, Jones | Co\";x\r\n\"a;b\tc\";y\r\n",
         {},
         true,
         ';',
         DelimiterSource::Detected,
         0},
        {"quoted line break",
         "Name,Street\r\n\"Anna\",\"Main St 5\r\nBack door\"\r\nBob,Elm St\r\n",
         {},
         true,
         ',',
         DelimiterSource::Detected,
         0},
        {"quote inside a bare field is a character",
         "Name;Place\r\nA;37\xC2\xB0"
         "36'37.8\"N\r\nB;x\r\n",
         {},
         true,
         ';',
         DelimiterSource::Detected,
         0},
        {"doubled quotes",
         "Name;Note\n\"say \"\"a;b\"\"\";x\n",
         {},
         true,
         ';',
         DelimiterSource::Detected,
         0},
        {"blank lines and empty rows do not count",
         "Name;City\n\n;\nAnna;Bonn\n",
         {},
         true,
         ';',
         DelimiterSource::Detected,
         0},
        {"most fields wins", "a,b;c,d\n1,2;3,4\n", {}, true, ',', DelimiterSource::Detected, 0},
        {"sep line", "sep=;\r\nName;City\r\nA;B\r\n", {}, true, ';', DelimiterSource::SepLine, 7},
        {"sep line after a mark",
         "\xEF\xBB\xBFsep=|\nName,City\n",
         {},
         true,
         '|',
         DelimiterSource::SepLine,
         9},
        {"sep line padded by a spreadsheet",
         "SEP=,,,\nName,City\n",
         {},
         true,
         ',',
         DelimiterSource::SepLine,
         8},
        {"sep line alone", "sep=\t", {}, true, '\t', DelimiterSource::SepLine, 5},
        {"named, sep line still skipped",
         "sep=;\nName\tCity\n",
         {'\t', {}},
         true,
         '\t',
         DelimiterSource::Named,
         6},
        {"named beats detection",
         "Name;City\nA;B\n",
         {',', {}},
         true,
         ',',
         DelimiterSource::Named,
         0},
        {"sep line beats setting",
         "sep=;\nName;City\n",
         {{}, '|'},
         true,
         ';',
         DelimiterSource::SepLine,
         6},
        {"setting beats detection",
         "Name;City\nA;B\n",
         {{}, '|'},
         true,
         '|',
         DelimiterSource::Configured,
         0},
        {"uneven rows: comma", "Name;City\nA;B;C\n", {}, true, ',', DelimiterSource::Default, 0},
        {"one column: comma", "Name\nAnna\n", {}, true, ',', DelimiterSource::Default, 0},
        {"empty: comma", "", {}, true, ',', DelimiterSource::Default, 0},
        {"not a sep line", "sep=;x\nName;City\n", {}, true, ';', DelimiterSource::Detected, 0},
        {"head cut inside a row",
         "Name;City\r\nA;B\r\nC;D;E",
         {},
         false,
         ';',
         DelimiterSource::Detected,
         0},
        {"the same row when whole",
         "Name;City\r\nA;B\r\nC;D;E",
         {},
         true,
         ',',
         DelimiterSource::Default,
         0},
        {"head cut inside the header",
         "Name;City;Str",
         {},
         false,
         ';',
         DelimiterSource::Detected,
         0},
    };
    for (const auto& c : cases) {
        lists::Delimiter d = lists::ChooseDelimiter(c.text, c.choice, c.whole);
        EXPECT_EQ(d.ch, c.ch) << c.what;
        EXPECT_EQ(d.source, c.source) << c.what;
        EXPECT_EQ(d.skip, c.skip) << c.what;
    }
}

// Only the first rows are judged, so a long list costs no more than a short one.
TEST(Delimiter, JudgesTheFirstRows) {
    std::string text = "Name;City\n";
    for (int i = 0; i < 30; ++i) text += "A;B\n";
    // This 32nd line has three fields against two in the others. Were it judged, the rows would
    // disagree and the result would be the comma.
    text += "A;B;C\n";
    EXPECT_EQ(lists::ChooseDelimiter(text, {}, true).ch, ';');
}

}  // namespace
