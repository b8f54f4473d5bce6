/*
 * Checks the reading and writing of delimited text. ReadCsv takes a text whole, while CsvReader
 * takes it in pieces through Feed, after which Finish yields either a table or an error. Records
 * are numbered from 1 with the header first, and skipped blank rows use up a number too. Dump and
 * Outcome flatten results to strings, so that whole, piecewise and streamed reads can be compared
 * directly. The last test closes the circle by giving CsvRow's output back to ReadCsv.
 */
#include "lists/csv.h"

#include <gtest/gtest.h>

using lists::CsvError;
using lists::CsvTable;
using Fields = std::vector<std::string>;

namespace {

// The table as "number: field|field" lines, header first, to compare in one go.
std::vector<std::string> Dump(const CsvTable& table) {
    std::vector<std::string> out;
    auto add = [&](const lists::CsvRecord& r) {
        std::string line = std::to_string(r.number) + ":";
        for (std::size_t i = 0; i < r.fields.size(); ++i) line += (i ? "|" : "") + r.fields[i];
        out.push_back(line);
    };
    // The header is added even when nothing was read; its number is then 0 and the line reads
    // "0:".
    add(table.header);
    for (const auto& r : table.records) add(r);
    return out;
}

TEST(CsvRead, FieldsRecordsAndTheirNumbers) {
    struct Case {
        const char* what;
        std::string input;
        char delimiter;
        std::vector<std::string> expected;
    } cases[] = {
        {"LF", "a,b\n1,2\n", ',', {"1:a|b", "2:1|2"}},
        {"CR LF, no final break", "a,b\r\n1,2\r\n3,4", ',', {"1:a|b", "2:1|2", "3:3|4"}},
        {"byte order mark", "\xEF\xBB\xBFname\r\nAnn\r\n", ',', {"1:name", "2:Ann"}},
        {"quotes, commas, doubled quotes",
         "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n",
         ',',
         {"1:a|b", "2:x, y|say \"hi\""}},
        {"line breaks in quotes count as one record",
         "a\n\"one\r\ntwo\"\nnext\n",
         ',',
         {"1:a", "2:one\r\ntwo", "3:next"}},
        {"spaces kept only in quotes",
         "a,b,c\n  x y , \" y \" ,\"\"\"\"\n",
         ',',
         {"1:a|b|c", "2:x y| y |\""}},
        {"blank and empty rows skipped but counted",
         "a,b\n\n,\r\n\r\n1,2\n , \n",
         ',',
         {"1:a|b", "5:1|2"}},
        {"empty quoted fields are empty", "a,b\n\"\",\"\"\nz,\n", ',', {"1:a|b", "3:z|"}},
        {"tab", "a\tb,c\n1\t\"2\t3\"\n", '\t', {"1:a|b,c", "2:1|2\t3"}},
        {"tabs are fields, not spaces", "a\tb\n x \t\t\n", '\t', {"1:a|b", "2:x||"}},
        {"semicolon", "a;b\n1,5;2\n", ';', {"1:a|b", "2:1,5|2"}},
        {"rows shorter and longer than the header",
         "a,b,c\n1\n2,33333333333333333333,4,5\n6,7\n",
         ',',
         {"1:a|b|c", "2:1", "3:2|33333333333333333333|4|5", "4:6|7"}},
        {"UTF-8 passes through", "n\n\xE2\x82\xAC\n", ',', {"1:n", "2:\xE2\x82\xAC"}},
        {"a quote inside a bare field is a character",
         "pos,n\n37\xC2\xB0"
         "36'37.8\"N,2\n",
         ',',
         {"1:pos|n",
          "2:37\xC2\xB0"
          "36'37.8\"N|2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = lists::ReadCsv(c.input, c.delimiter);
        auto* table = std::get_if<CsvTable>(&result);
        // The message is evaluated only when the assertion fails, so std::get<CsvError> cannot
        // throw on a good result.
        ASSERT_TRUE(table) << std::get<CsvError>(result).what;
        EXPECT_EQ(Dump(*table), c.expected);
        // Streamed, the records come out the same whether the sink keeps them or copies them.
        for (bool keep : {false, true}) {
            CsvTable streamed;
            lists::CsvReader reader(c.delimiter);
            // The sink is set before the first Feed, as records may be handed over while the text
            // is still coming in.
            reader.StreamRecords([&](lists::CsvRecord&& record) {
                // Record numbers start at 1, so a header number of 0 means that the first record
                // has not arrived yet.
                if (streamed.header.number == 0)
                    streamed.header = record;
                else if (keep)
                    streamed.records.push_back(std::move(record));
                else
                    streamed.records.push_back(record);
            });
            reader.Feed(c.input);
            // A last row without a line break, such as "3,4" in the second case, is known to be
            // complete only here, so the streamed table is compared after Finish.
            ASSERT_TRUE(std::holds_alternative<CsvTable>(reader.Finish()));
            EXPECT_EQ(Dump(streamed), c.expected) << (keep ? "kept" : "copied");
        }
    }
}

TEST(CsvRead, EmptyInputHasNoHeader) {
    for (std::string input : {"", "\xEF\xBB\xBF"}) {
        auto result = lists::ReadCsv(input, ',');
        ASSERT_TRUE(std::holds_alternative<CsvTable>(result));
        // Number 0 tells a text without any row from one whose header was read, which would have
        // number 1. An empty text is no error, unlike an empty first row.
        EXPECT_EQ(std::get<CsvTable>(result).header.number, 0u);
        EXPECT_TRUE(std::get<CsvTable>(result).records.empty());
    }
}

TEST(CsvRead, PiecesOfAnySizeReadAsTheWhole) {
    // A pipe may hand over one byte at a time, the byte order mark split too.
    const std::string text = "\xEF\xBB\xBFname,\"a\r\nb\"\r\nAnn,\"x,y\"\r\n\r\nBob,z";
    // Size 1 splits the mark, the CR LF pairs and the quotes at every byte, and 2 cuts the
    // three-byte mark after its second byte. The text has 34 bytes, so 64 gives it in a single
    // piece.
    for (std::size_t piece : {1, 2, 5, 64}) {
        SCOPED_TRACE(piece);
        lists::CsvReader reader;
        for (std::size_t at = 0; at < text.size(); at += piece)
            ASSERT_TRUE(reader.Feed(std::string_view(text).substr(at, piece)));
        auto result = reader.Finish();
        ASSERT_TRUE(std::holds_alternative<CsvTable>(result));
        // Bob is record 4 because the blank row before him counts as 3, while the line break
        // inside the header's quotes adds nothing.
        EXPECT_EQ(Dump(std::get<CsvTable>(result)),
                  (std::vector<std::string>{"1:name|a\r\nb", "2:Ann|x,y", "4:Bob|z"}));
    }
}

// The table, or the error as "record: what", as one text.
std::string Outcome(const std::variant<CsvTable, CsvError>& result) {
    // An error text starts with "error" and a table's with a record number, so the two can never
    // compare equal.
    if (const auto* error = std::get_if<CsvError>(&result))
        return "error " + std::to_string(error->record) + ": " + error->what;
    std::string all;
    for (const std::string& line : Dump(std::get<CsvTable>(result))) all += line + "\n";
    return all;
}

TEST(CsvRead, WholeLinesReadAsByteByByte) {
    // Whole lines without quotes are split by the reader itself, lines that arrive a byte at a
    // time go through the parser beneath it: random texts of the characters that matter read
    // the same either way, quoted fields across lines and errors included.
    const std::string alphabet = "ab  ,;\t\"\r\n";
    // A fixed seed makes each run try the same texts, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // The unsigned arithmetic wraps at 32 bits by definition. The upper half is used because the
    // low bits of such a generator repeat after short periods.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 3000; ++round) {
        // The header keeps the random part from failing at once as an empty first row. With ";" or
        // a tab as delimiter it is one field, "x,y".
        std::string text = "x,y\n";
        // Adds 0 to 39 characters; the space stands twice in the alphabet, so it comes up twice as
        // often as the others.
        for (std::size_t n = next() % 40; n > 0; --n) text += alphabet[next() % alphabet.size()];
        for (char delimiter : {',', ';', '\t'}) {
            SCOPED_TRACE(::testing::PrintToString(text) + " with " + delimiter);
            lists::CsvReader bytes(delimiter);
            // Feed's result is not looked at: after an error the remaining bytes still go in, and
            // Finish has to report the same error as the whole read.
            for (char c : text) bytes.Feed(std::string_view(&c, 1));
            ASSERT_EQ(Outcome(lists::ReadCsv(text, delimiter)), Outcome(bytes.Finish()));
        }
    }
}

TEST(CsvRead, AnEmptyFirstRowOrAnEndlessFieldIsAnError) {
    // Exactly the largest permitted field, so one more "x" is the first length that is refused.
    const std::string longest(lists::kMaxCsvField, 'x');
    struct Case {
        const char* what;
        std::string input;
        std::size_t record;  // 0: read without error
        std::string message;
    } cases[] = {
        {"a blank first line", "\nAlice,1 A St\nBob,2 B St\n", 1,
         "the first row is empty (it names the columns)"},
        {"empty fields first", " , \r\nAlice\n", 1,
         "the first row is empty (it names the columns)"},
        {"only blank lines", "\r\n\n", 1, "the first row is empty (it names the columns)"},
        {"a field at the limit", "h\n" + longest + "\n", 0, ""},
        {"a field over the limit", "h\n" + longest + "x\n", 2, "a field longer than 64 KiB"},
        {"the last field over it", "h\nok\n" + longest + "x", 3, "a field longer than 64 KiB"},
        {"an endless quoted field", "h\n\"" + longest + std::string(5000, 'x'), 2,
         "a field longer than 64 KiB"},
        {"zero bytes without end", std::string(200000, '\0'), 1, "a field longer than 64 KiB"},
    };
    // The endless quoted field is reported as too long and not as an open quote: the length limit
    // applies before the end of the text can show that the quote is never closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = lists::ReadCsv(c.input, ',');
        if (c.record == 0) {
            EXPECT_TRUE(std::holds_alternative<CsvTable>(result));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<CsvError>(result));
        EXPECT_EQ(std::get<CsvError>(result).record, c.record);
        EXPECT_EQ(std::get<CsvError>(result).what, c.message);
    }
}

TEST(CsvRead, ATextOverItsLimitIsAnErrorOnceThePieceArrives) {
    lists::CsvReader reader(',', 4096);
    const std::string block(1024, '\n');  // blank lines, so that only the size can stop it
    ASSERT_TRUE(reader.Feed("h\n"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(reader.Feed(block));
    // The header's 2 bytes and three blocks make 3074, still under 4096; the fourth block brings
    // the total to 4098.
    EXPECT_FALSE(reader.Feed(block));
    auto result = reader.Finish();
    ASSERT_TRUE(std::holds_alternative<CsvError>(result));
    // Record 0 marks an error of the text as a whole, as real records start at 1.
    EXPECT_EQ(std::get<CsvError>(result).record, 0u);
    EXPECT_EQ(std::get<CsvError>(result).what, "longer than 4 KiB, more than a list may hold");
}

TEST(CsvRead, BadQuotesAreErrorsAtTheirRecord) {
    struct Case {
        const char* what;
        std::string input;
        std::size_t record;
    } cases[] = {
        {"unterminated quote", "a\nb\n\"open\n", 3},
        {"unterminated quote spanning lines", "a\n\"x\ny\nz", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = lists::ReadCsv(c.input, ',');
        auto* error = std::get_if<CsvError>(&result);
        ASSERT_TRUE(error);
        // The number is that of the record in which the quote opens: in the second case the text
        // ends on its fourth line, but the error is at record 2.
        EXPECT_EQ(error->record, c.record);
        EXPECT_FALSE(error->what.empty());
    }
}

TEST(CsvWrite, QuotesOnlyWhereNeeded) {
    struct Case {
        std::string field;
        char delimiter;
        std::string written;
    } cases[] = {
        {"plain", ',', "plain"},
        {"", ',', ""},
        {"a,b", ',', "\"a,b\""},
        {"a,b", ';', "a,b"},
        {"a;b", ';', "\"a;b\""},
        {"say \"hi\"", ',', "\"say \"\"hi\"\"\""},
        {"two\r\nlines", ',', "\"two\r\nlines\""},
        {"lf\n", ',', "\"lf\n\""},
        {" lead", ',', "\" lead\""},
        {"trail ", ',', "\"trail \""},
        {"in side", ',', "in side"},
    };
    // What needs quotes depends on the delimiter: "a,b" stays bare when ";" separates the fields.
    // Spaces at either end are quoted because the reader drops them from bare fields; spaces
    // inside are kept anyway.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(lists::CsvField(c.field, c.delimiter), c.written);
    }
    // Without a delimiter argument the row uses commas. An empty field is written as nothing
    // between two of them, and the row ends in CR LF whatever the platform.
    EXPECT_EQ(lists::CsvRow({"file", "a,b", "", " x"}), "file,\"a,b\",,\" x\"\r\n");
}

TEST(CsvWrite, WrittenRowsReadBackUnchanged) {
    Fields header{"file", "line1", "line2"};
    // The rows hold what a careless writer would lose: outer spaces, a quote, the delimiter, a
    // lone CR and LF, and an empty field.
    std::vector<Fields> rows{
        {"A.LBL", " padded ", "q\"uote"}, {"B.LBL", "comma, here", "cr\rlf\n"}, {"C.LBL", "", "x"}};
    std::string text = lists::CsvRow(header);
    for (const auto& r : rows) text += lists::CsvRow(r);
    auto result = lists::ReadCsv(text, ',');
    auto* table = std::get_if<CsvTable>(&result);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->header.fields, header);
    ASSERT_EQ(table->records.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(table->records[i].fields, rows[i]);
        // The header is record 1, so the first row is 2. The line breaks inside the second row's
        // quotes must not shift the third row's number.
        EXPECT_EQ(table->records[i].number, i + 2);
    }
}

}  // namespace
