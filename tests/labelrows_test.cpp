/*
 * Checks how the records of a CSV list become label lines: the templates that combine columns, the
 * conversion between UTF-8 and CP437, and RowsToLabels, which brings both together. A test builds
 * the list as text, Table reads it, and RowsToLabels gets it with the file name for its messages,
 * four templates, a flag that asks for the copies column, and options. Usable rows and the
 * problems of the others come back side by side. Row numbers in messages count CSV records, with
 * the header as 1.
 */
#include "lists/labelrows.h"

#include <gtest/gtest.h>

#include "labels/labelfile.h"

using lists::LabelRows;
using lists::LineTemplate;
using lists::LineTemplates;

namespace {

LineTemplate Parsed(std::string_view text) {
    auto parsed = LineTemplate::Parse(text);
    EXPECT_TRUE(parsed) << text;
    return std::move(parsed).Value();
}

// If ReadCsv returned an error, the expectation names the text first and std::get then throws,
// which ends the test.
lists::CsvTable Table(const std::string& csv) {
    auto result = lists::ReadCsv(csv, ',');
    EXPECT_TRUE(std::holds_alternative<lists::CsvTable>(result)) << csv;
    return std::get<lists::CsvTable>(std::move(result));
}

TEST(LabelRowsTemplate, ExpandsColumnsAndBraces) {
    // Names match without regard to case or the spaces around them, so {Last} finds " LAST ". A
    // column that the record is too short for expands to nothing: "{Zip}!" gives "!".
    std::vector<std::string> header{"First", " LAST ", "Zip"};
    std::vector<std::string> fields{"Ann", "Smith"};  // shorter than the header
    struct Case {
        const char* text;
        std::string expanded;
    } cases[] = {
        {"{First} {Last}", "Ann Smith"},
        {"{first}{LAST}", "AnnSmith"},
        {"{{{First}}}", "{Ann}"},
        {"a {{b}} c", "a {b} c"},
        {"plain", "plain"},
        {"", ""},
        {"{Zip}!", "!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto e = Parsed(c.text).Expand(header, fields);
        EXPECT_FALSE(e.missingColumn);
        EXPECT_EQ(e.text, c.expanded);
    }
    // City and State are both unknown; the first one is reported.
    auto missing = Parsed("{First} {City} {State}").Expand(header, fields);
    EXPECT_EQ(missing.missingColumn, "City");
}

TEST(LabelRowsTemplate, LoneOrUnclosedBracesAreErrors) {
    // Doubled braces are consumed in pairs: in "}}}" the first two make one literal brace and the
    // third stands alone. A column name may neither be empty nor contain a brace.
    for (const char* text : {"{", "}", "a}b", "{First", "{a{b}}", "x {} y", "}}}"}) {
        SCOPED_TRACE(text);
        auto parsed = LineTemplate::Parse(text);
        ASSERT_FALSE(parsed);
        EXPECT_FALSE(parsed.Error().what.empty());
    }
}

TEST(LabelRowsCp437, EveryByteSurvivesTheRoundTrip) {
    // Byte 0 is left out. Byte 9 must survive although U+0009 is refused in the next test, so it
    // has to come out as some character other than U+0009.
    for (int b = 1; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        std::string utf8 = lists::Cp437ToUtf8(byte);
        auto bytes = lists::Utf8ToCp437(utf8);
        ASSERT_TRUE(bytes) << "byte " << b << " as " << utf8;
        EXPECT_EQ(bytes.Value(), byte) << "byte " << b << " as " << utf8;
    }
}

TEST(LabelRowsCp437, CharactersWithoutAByteAreNamed) {
    struct Case {
        std::string utf8;
        std::string problem;
    } cases[] = {
        // The tests run in the C locale, whose charset has no euro sign.
        {"Caf\xC3\xA9 \xE2\x82\xAC", "$'\\u20AC' has no character in the label set"},
        {"tab\there", "U+0009 has no character in the label set"},
        {"latin-1 \xE9t\xE9", "byte 0xE9 is not UTF-8"},
        {"overlong \xC0\xAF", "byte 0xC0 is not UTF-8"},
        {"cut \xE2\x82", "byte 0xE2 is not UTF-8"},
    };
    // The first character that fails is the one named. 0xE9 opens a three-byte sequence that the t
    // behind it breaks, 0xC0 can never start a character, and E2 82 lacks its third byte.
    for (const auto& c : cases) {
        auto bytes = lists::Utf8ToCp437(c.utf8);
        ASSERT_FALSE(bytes) << c.utf8;
        EXPECT_EQ(bytes.Error().what, c.problem);
    }
    auto bytes = lists::Utf8ToCp437("Caf\xC3\xA9 \xC3\x9F");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes.Value(), "Caf\x82 \xE1");
}

std::vector<std::string> Lines(const lists::LabelRow& row) {
    return {row.lines.begin(), row.lines.end()};
}

// Columns named line1 to line4 win over position and leave the others out of the lines. Without
// them the first four columns are taken, with file and copies skipped. Empty lines are closed up,
// so a list with line2 alone puts b on the first line.
TEST(LabelRows, ColumnsChosenByNameOrPosition) {
    struct Case {
        const char* what;
        std::string csv;
        std::vector<std::string> lines;
    } cases[] = {
        {"line columns in any order and case",
         "x,LINE3,Line1,line2,line4\nx,c,a,b,d\n",
         {"a", "b", "c", "d"}},
        {"some line columns, empty ones closed up", "line2,name\nb,n\n", {"b", "", "", ""}},
        {"first four columns", "n,s,c,z,extra\n1,2,3,4,5\n", {"1", "2", "3", "4"}},
        {"fewer columns", "n,s\n1,2\n", {"1", "2", "", ""}},
        {"file and copies are not lines", "file,copies,n,s\nA.LBL,3,1,2\n", {"1", "2", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = lists::RowsToLabels("in.csv", Table(c.csv), {}, true);
        EXPECT_TRUE(result.problems.empty());
        ASSERT_EQ(result.rows.size(), 1u);
        EXPECT_EQ(Lines(result.rows[0]), c.lines);
    }
}

TEST(LabelRows, TemplatesLeaveOtherLinesEmpty) {
    // Setting templates stops lines being taken from columns: line2 holds x, yet the second line
    // stays empty. keepEmptyLines leaves that gap; without it the town line would move up to the
    // second.
    LineTemplates templates;
    templates[0] = Parsed("{First} {Last}");
    templates[2] = Parsed("{City}, {State} {Zip}");
    auto result = lists::RowsToLabels(
        "a.csv", Table("first,last,city,state,zip,line2\nAnn,Smith,Springfield,IL,62701,x\n"),
        templates, false, {.keepEmptyLines = true});
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(Lines(result.rows[0]),
              (std::vector<std::string>{"Ann Smith", "", "Springfield, IL 62701", ""}));
}

TEST(LabelRows, EveryUnusableRowIsReported) {
    // Record numbers count the header as 1; a quoted line break does not start a record.
    std::string csv =
        "line1,line2,copies,file,note\n"   // 1
        "ok,b,2,A.LBL,\"two\nlines\"\n" +  // 2
        std::string(41, 'x') +
        "," + std::string(40, 'y') + "\n" +  // 3
        ",\xE2\x82\xAC 5\n"                  // 4
        "\n"                                 // 5
        "a,,0\n"                             // 6
        "a,,32768\n"                         // 7
        "a,,x\n"                             // 8
        "a,,32767\n"                         // 9
        "\xC3\xA9,,\n";                      // 10
    // With strict, a character without a CP437 byte refuses the row; without it the character is
    // replaced and the row kept, as a later test shows.
    auto result = lists::RowsToLabels("list.csv", Table(csv), {}, true, {.strict = true});
    EXPECT_EQ(
        result.problems,
        (std::vector<std::string>{
            "list.csv:3: column \"line1\": line 1 has 41 characters, at most 40 fit",
            "list.csv:4: column \"line2\": line 1: $'\\u20AC' has no character in the label set",
            "list.csv:6: copies \"0\" is not a number from 1 to 32767",
            "list.csv:7: copies \"32768\" is not a number from 1 to 32767",
            "list.csv:8: copies \"x\" is not a number from 1 to 32767",
        }));
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(result.rows[0].record, 2u);
    EXPECT_EQ(result.rows[0].lines[1], "b");
    EXPECT_EQ(result.rows[0].copies, 2);
    EXPECT_EQ(result.rows[0].file, "A.LBL");
    EXPECT_EQ(result.rows[1].record, 9u);
    EXPECT_EQ(result.rows[1].copies, 32767);
    EXPECT_EQ(result.rows[2].record, 10u);
    EXPECT_EQ(result.rows[2].lines[0], "\x82");
    EXPECT_FALSE(result.rows[2].copies);  // an empty cell leaves the caller's number

    // Without copies wanted the column is not read, so no row is refused for it.
    auto noCopies = lists::RowsToLabels("list.csv", Table(csv), {}, false, {.strict = true});
    // Records 3 and 4 are still refused. Of the eight records that are neither header nor blank,
    // six remain.
    EXPECT_EQ(noCopies.problems.size(), 2u);
    EXPECT_EQ(noCopies.rows.size(), 6u);
}

TEST(LabelRows, HeaderFaultsAreToldOnceForTheWholeList) {
    // A million-row list with such a fault must give one line, not one per row.
    std::string rows;
    for (int i = 0; i < 50; ++i) rows += "Ann,1 A St,Town\n";
    struct Case {
        const char* what;
        std::string header;
        std::vector<std::pair<int, const char*>> templates;  // line index, template
        std::vector<std::string> problems;
    } cases[] = {
        {"a near name",
         "Name,Street,Town\n",
         {{0, "{Nmae}"}},
         {"l.csv:1: line 1: no column \"Nmae\" (columns: Name, Street, Town; did you mean "
          "\"Name\"?)"}},
        {"no name is near",
         "Name,Street,Town\n",
         {{1, "{Name} {Zip}"}},
         {"l.csv:1: line 2: no column \"Zip\" (columns: Name, Street, Town)"}},
        {"empty header cells are no names",
         " Name ,Street,, \n",
         {{0, "{Strt}"}, {3, "{x}"}},
         {"l.csv:1: line 1: no column \"Strt\" (columns: Name, Street; did you mean "
          "\"Street\"?)",
          "l.csv:1: line 4: no column \"x\" (columns: Name, Street)"}},
        {"two columns of one name",
         "Name,Street, NAME ,Town,,\n",
         {},
         {"l.csv:1: columns 1 and 3 have the same name (\"Name\", \"NAME\")"}},
        {"empty cells are not one name", "Name,,Town,\n", {}, {}},
    };
    // Names are compared without case or outer spaces, even where no template uses them, so Name
    // and NAME clash in columns 1 and 3. Empty header cells are not names: they neither clash nor
    // appear in the list of columns.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineTemplates templates;
        for (const auto& [line, text] : c.templates) templates[line] = Parsed(text);
        auto result = lists::RowsToLabels("l.csv", Table(c.header + rows), templates, false);
        EXPECT_EQ(result.problems, c.problems);
        // A header fault drops the whole list, so the result is either the full 50 rows or none.
        EXPECT_EQ(result.rows.size(), c.problems.empty() ? 50u : 0u);
    }
}

TEST(LabelRows, AFaultOfManyRowsIsToldForTheFirstTenThenCounted) {
    std::string csv = "line1,copies\n";
    // Each of these rows has two faults, and each fault has its own limit of ten: 25 rows are told
    // as rows 2 to 11 plus 15 more.
    for (int i = 0; i < 25; ++i) csv += std::string(41, 'x') + ",0\n";  // rows 2 to 26
    // 42 characters make another message text than 41, so this row starts a count of its own and
    // is told in full. Its empty copies cell is no fault.
    csv += std::string(42, 'x') + ",\n";                                // row 27: another fault
    auto result = lists::RowsToLabels("l.csv", Table(csv), {}, true);
    std::vector<std::string> expected;
    for (int row = 2; row < 12; ++row) {
        expected.push_back("l.csv:" + std::to_string(row) +
                           ": column \"line1\": line 1 has 41 characters, at most 40 fit");
        expected.push_back("l.csv:" + std::to_string(row) +
                           ": copies \"0\" is not a number from 1 to 32767");
    }
    expected.push_back("l.csv:27: column \"line1\": line 1 has 42 characters, at most 40 fit");
    expected.push_back(
        "l.csv: 15 more rows: column \"line1\": line 1 has 41 characters, at most 40 fit");
    expected.push_back("l.csv: 15 more rows: copies \"0\" is not a number from 1 to 32767");
    EXPECT_EQ(result.problems, expected);
    EXPECT_TRUE(result.rows.empty());
}

TEST(LabelRows, TooManyLinesNameTheColumnsWhoseLineBreaksMadeThem) {
    struct Case {
        const char* what;
        std::string csv;
        std::vector<std::pair<int, const char*>> templates;  // line index, template
        std::string problem;
    } cases[] = {
        {"one cell of five lines",
         "Name,Address\nAnn,\"a\nb\nc\nd\"\n",
         {},
         "l.csv:2: column \"Address\": 5 lines, at most 4 fit"},
        {"two cells, CR LF and CR",
         "Name,Street,Town\nAnn,\"a\r\nb\",\"c\rd\re\"\n",
         {},
         "l.csv:2: columns \"Street\", \"Town\": 6 lines, at most 4 fit"},
        {"a template of two columns",
         "Name,Street,Town\nAnn,\"a\nb\nc\",\"d\ne\"\n",
         {{0, "{Name}"}, {1, "{Street}, {Town}"}},
         "l.csv:2: columns \"Street\", \"Town\": 5 lines, at most 4 fit"},
    };
    // The lines of the whole label are counted, but a cell without a line break is not blamed: Ann
    // and four address lines make 5, and Address alone is named. CR LF counts as one break and so
    // does a lone CR, giving 1 + 2 + 3 = 6. In the template case c and d share a line, so Street
    // and Town give 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineTemplates templates;
        for (const auto& [line, text] : c.templates) templates[line] = Parsed(text);
        auto result = lists::RowsToLabels("l.csv", Table(c.csv), templates, false);
        EXPECT_EQ(result.problems, std::vector<std::string>{c.problem});
    }
}

TEST(LabelRows, RowsWithReplacedCharactersOrCutLinesAreNamedTenThenCounted) {
    // Rows 2, 4 and 5 have characters replaced, 3 has none; 4 has a line cut too.
    auto few = lists::RowsToLabels(
        "l.csv",
        Table("line1\n\xE2\x82\xAC\nok\n\xE2\x80\x9C" + std::string(40, 'x') + "\n\xE2\x80\x93\n"),
        {}, false, {.cut = true});
    EXPECT_EQ(few.replaced, 3u);
    EXPECT_EQ(lists::RowsText(few.replacedRows), "rows 2, 4 and 5");
    EXPECT_EQ(lists::RowsText(few.cutRows), "row 4");

    std::string csv = "line1\n";
    for (int i = 0; i < 15; ++i) csv += "\xE2\x82\xAC\n";  // rows 2 to 16
    auto many = lists::RowsToLabels("l.csv", Table(csv), {}, false);
    EXPECT_EQ(lists::RowsText(many.replacedRows), "rows 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 5 more");
}

TEST(LabelRows, AListWithoutRowsIsAFault) {
    struct Case {
        std::string csv;
        std::string problem;
    } cases[] = {
        {"", "l.csv: an empty list (no header, no rows)"},
        {"\xEF\xBB\xBF", "l.csv: an empty list (no header, no rows)"},
        {"Name,Town\r\n", "l.csv: a header and no rows (columns: Name, Town)"},
        {"Name,Town\n\n , \n", "l.csv: a header and no rows (columns: Name, Town)"},
    };
    // A byte order mark alone is still an empty list, and records with nothing but blanks do not
    // count as rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        auto result = lists::RowsToLabels("l.csv", Table(c.csv), {}, false);
        EXPECT_EQ(result.problems, std::vector<std::string>{c.problem});
    }
}

TEST(LabelRows, ExportedLabelsComeBackByteForByte) {
    // Every byte that can stand in a line, with spaces, quotes and commas at awkward places.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::vector<std::array<std::string, 4>> labels;
    // 255 bytes in steps of 40 make seven labels, the last with 15 characters in its first line.
    // The other lines carry a leading space, a trailing space, and quotes with a comma, which must
    // not be trimmed or split.
    for (std::size_t at = 0; at < all.size(); at += 40)
        labels.push_back({all.substr(at, 40), " lead", "trail ", "\"q\",c"});
    std::string csv = lists::CsvRow({"file", "line1", "line2", "line3", "line4"});
    for (const auto& l : labels)
        csv += lists::CsvRow({"X.LBL", lists::Cp437ToUtf8(l[0]), lists::Cp437ToUtf8(l[1]),
                              lists::Cp437ToUtf8(l[2]), lists::Cp437ToUtf8(l[3])});
    auto result = lists::RowsToLabels("x.csv", Table(csv), {}, false);
    // front() is evaluated when the expectation fails, that is, when there is a problem to show.
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    ASSERT_EQ(result.rows.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(result.rows[i].lines, labels[i]) << i;
}

}  // namespace
