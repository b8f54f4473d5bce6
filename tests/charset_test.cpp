/*
 * Checks how the charset of a list's bytes is chosen and how the bytes then become UTF-8. One
 * table of byte strings goes through ChooseCharset whole and through CharsetDetector one byte at a
 * time, and both have to give the same name, source and mark length. A second table goes through
 * Utf8Converter in several chunk sizes, where text, error and byte offset must not depend on where
 * the chunks are cut. The last test joins the steps in the order they depend on: choose, convert,
 * then look for the delimiter in the UTF-8 text.
 */
#include "lists/charset.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lists/delimiter.h"

namespace {

using lists::Charset;
using lists::CharsetChoice;
using lists::CharsetSource;

// "Müller" as Excel on Windows writes it, and UTF-16 "Unicode Text" as Excel writes it.
const std::string kWindowsMueller = "Name;Ort\r\n\x4D\xFC\x6C\x6C\x65\x72;K\xF6ln\r\n";
// Both lengths are given because the text is full of NUL bytes, at the first of which a plain
// literal would end. Each half is 22 bytes; the units D83D DE00 in the second are one surrogate
// pair, U+1F600, which takes four bytes in UTF-8.
const std::string kUtf16Le = std::string("\xFF\xFEN\0a\0m\0e\0\t\0O\0r\0t\0\r\0\n\0", 22) +
                             std::string("M\0\xFC\0l\0l\0e\0r\0\t\0=\xD8\0\xDE\r\0\n\0", 22);
const std::string kWindowsRussian =
    "\xD4\xE0\xEC\xE8\xEB\xE8\xFF;\xC3\xEE\xF0\xEE\xE4\r\n\xC8\xE2\xE0\xED\xEE\xE2;\xCC\xEE"
    "\xF1\xEA\xE2\xE0\r\n\xCF\xE5\xF2\xF0\xEE\xE2;\xD1\xE0\xED\xEA\xF2-\xCF\xE5\xF2\xE5\xF0\xE1"
    "\xF3\xF0\xE3\r\n";

std::string Utf16LeNoMark(std::string_view ascii) {
    std::string out;
    // The braces make a string of two characters, the byte and a NUL. The result is UTF-16LE only
    // as long as the input is ASCII.
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

struct ChoiceCase {
    const char* what;
    std::string bytes;
    CharsetChoice choice;
    // Compared as spelled: a charset named by the caller keeps the caller's own form, such as
    // latin1.
    std::string name;
    CharsetSource source;
    // The bytes to leave out before converting. It is 0 where the named charset is to read the
    // mark itself, as with UTF-16.
    std::size_t bomLength;
};

std::vector<ChoiceCase> ChoiceCases() {
    return {
        {"Windows-1252 Müller", kWindowsMueller, {}, "WINDOWS-1252", CharsetSource::Detected, 0},
        {"Windows-1251", kWindowsRussian, {}, "WINDOWS-1251", CharsetSource::Detected, 0},
        {"UTF-8 mark",
         "\xEF\xBB\xBFsep=;\r\nName;Ort\r\n",
         {},
         "UTF-8",
         CharsetSource::ByteOrderMark,
         3},
        // UTF-32LE's mark begins with UTF-16LE's.
        {"UTF-32LE mark",
         std::string("\xFF\xFE\0\0N\0\0\0", 8),
         {},
         "UTF-32LE",
         CharsetSource::ByteOrderMark,
         4},
        {"UTF-32BE mark",
         std::string("\0\0\xFE\xFF\0\0\0N", 8),
         {},
         "UTF-32BE",
         CharsetSource::ByteOrderMark,
         4},
        {"UTF-16LE mark", kUtf16Le, {}, "UTF-16LE", CharsetSource::ByteOrderMark, 2},
        {"UTF-16BE mark",
         std::string("\xFE\xFF\0N\0a", 6),
         {},
         "UTF-16BE",
         CharsetSource::ByteOrderMark,
         2},
        {"UTF-16LE without mark",
         Utf16LeNoMark("Name\tOrt\r\nAnna\tBonn\r\n"),
         {},
         "UTF-16LE",
         CharsetSource::Detected,
         0},
        {"UTF-8", "Name\nM\xC3\xBCller\n", {}, "UTF-8", CharsetSource::Utf8, 0},
        {"ASCII", "Name\nMiller\n", {}, "UTF-8", CharsetSource::Utf8, 0},
        {"head cut inside a character", "Name\nM\xC3", {}, "UTF-8", CharsetSource::Utf8, 0},
        {"named beats UTF-8",
         "Name\nM\xC3\xBCller\n",
         {"latin1", {}},
         "latin1",
         CharsetSource::Named,
         0},
        {"named beats a mark", kUtf16Le, {"UCS-2LE", {}}, "UCS-2LE", CharsetSource::Named, 0},
        {"named keeps its own mark out",
         "\xEF\xBB\xBFName",
         {"utf8", {}},
         "utf8",
         CharsetSource::Named,
         3},
        {"UTF-16 reads its own mark", kUtf16Le, {"UTF-16", {}}, "UTF-16", CharsetSource::Named, 0},
        {"configured beats detection",
         kWindowsMueller,
         {{}, "ISO-8859-15"},
         "ISO-8859-15",
         CharsetSource::Configured,
         0},
        {"UTF-8 beats configured",
         "M\xC3\xBCller",
         {{}, "ISO-8859-15"},
         "UTF-8",
         CharsetSource::Utf8,
         0},
    };
}

// Returns void because ASSERT_TRUE needs it; a failed choice ends the checks of this case, and the
// caller's loop goes on. The text in how tells the two ways of feeding apart in the messages.
void ExpectChoice(const ChoiceCase& c, const platform::Result<Charset>& result,
                  const std::string& how) {
    ASSERT_TRUE(result) << c.what << how << ": " << result.Error().what;
    const Charset* charset = &result.Value();
    EXPECT_EQ(charset->name, c.name) << c.what << how;
    EXPECT_EQ(charset->source, c.source) << c.what << how;
    EXPECT_EQ(charset->bomLength, c.bomLength) << c.what << how;
    EXPECT_EQ(charset->Guessed(), c.source == CharsetSource::Detected) << c.what << how;
}

TEST(Charset, ChoosesByNameMarkUtf8SettingAndDetection) {
    for (const ChoiceCase& c : ChoiceCases())
        ExpectChoice(c, lists::ChooseCharset(c.bytes, c.choice), "");
}

// A reader feeds the detector in chunks; a byte at a time must give the same answer.
TEST(Charset, DetectorFedByteByByteChoosesTheSame) {
    for (const ChoiceCase& c : ChoiceCases()) {
        lists::CharsetDetector detector;
        // The view points at the loop's own copy of the byte, which is gone after this round, so
        // the detector has to take what it needs before Feed returns.
        for (char b : c.bytes) detector.Feed(std::string_view(&b, 1));
        ExpectChoice(c, detector.Choose(c.choice), " (byte by byte)");
    }
}

TEST(Charset, SettledOnceMoreBytesCannotChangeTheAnswer) {
    lists::CharsetDetector marked;
    marked.Feed("\xEF\xBB");
    // These are two of the three bytes of the UTF-8 mark; the next one may still turn them into
    // something else.
    EXPECT_FALSE(marked.Settled());
    marked.Feed("\xBF");
    EXPECT_TRUE(marked.Settled());

    // UTF-16LE's mark may still be the start of UTF-32LE's.
    lists::CharsetDetector wide;
    wide.Feed("\xFF\xFE");
    EXPECT_FALSE(wide.Settled());
    // The length is spelled out since a bare literal would arrive as an empty view. FF FE 00 may
    // be a mark and half a UTF-16LE unit or three bytes of UTF-32LE's mark; the fourth byte, 0,
    // decides for UTF-32LE.
    wide.Feed(std::string("\0", 1));
    EXPECT_FALSE(wide.Settled());
    wide.Feed(std::string("\0", 1));
    EXPECT_TRUE(wide.Settled());

    lists::CharsetDetector plain;
    plain.Feed(std::string(300 * 1024, 'a'));
    EXPECT_FALSE(plain.Settled());  // a later byte may still not be UTF-8
    // 0xFC occurs nowhere in UTF-8, so this byte rules UTF-8 out. Settled is asked after another
    // 300 KiB, so the test does not fix how many bytes a guess needs.
    plain.Feed("\xFC");
    plain.Feed(std::string(300 * 1024, 'a'));
    EXPECT_TRUE(plain.Settled());
}

TEST(Charset, ErrorsNameTheFault) {
    struct {
        std::string bytes;
        CharsetChoice choice;
        std::string error;
    } cases[] = {
        {"abc",
         {"NO-SUCH-CHARSET", {}},
         "unknown charset \"NO-SUCH-CHARSET\" (iconv --list names them)"},
        {"M\xFCller",
         {{}, "NO-SUCH-CHARSET"},
         "unknown charset \"NO-SUCH-CHARSET\" in lists.encoding"},
        {"x\x81y", {}, "cannot tell the charset (say --encoding)"},
    };
    for (const auto& c : cases) {
        // The second case needs its 0xFC: bytes that pass as UTF-8 are taken as such before the
        // configured name counts, and its error would not show. In the third, 0x81 is neither
        // UTF-8 on its own nor defined in Windows-1252.
        auto result = lists::ChooseCharset(c.bytes, c.choice);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.Error().what, c.error);
    }
}

TEST(Charset, NoticeSaysWhatWasGuessed) {
    Charset guessed{"WINDOWS-1252", CharsetSource::Detected, 0};
    EXPECT_EQ(lists::CharsetNotice("list.csv", guessed),
              "list.csv read as WINDOWS-1252 (say --encoding to choose)");
}

// Converts bytes in chunks of the given size; the error, if any, as its text.
std::string ConvertInChunks(const Charset& charset, std::string_view bytes, std::size_t size,
                            std::string* error) {
    // Value is taken without a check, so the charset has to be one that the converter can open.
    // The converter is used by reference and lives inside opened.
    auto opened = lists::Utf8Converter::Open(charset);
    auto& converter = opened.Value();
    std::string out;
    // A size of 0 would never advance. out grows over all the calls, so after a fault it still
    // holds the text converted before it.
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        if (auto converted = converter.Convert(bytes.substr(at, size), out); !converted) {
            *error = converted.Error().what;
            return out;
        }
    }
    // A character cut off by the end of the input can only be told here, as Convert has to expect
    // its remaining bytes in the next chunk.
    if (auto finished = converter.Finish(out); !finished) *error = finished.Error().what;
    return out;
}

struct ConvertCase {
    const char* what;
    Charset charset;
    std::string bytes;
    std::string utf8;   // all of it, or the text before the fault
    std::string error;  // empty when there is none
};

// A charset as the choice gives it; the mark's length is all the converter looks at.
Charset Of(const char* name, std::size_t bomLength = 0) {
    Charset charset;
    charset.name = name;
    charset.bomLength = bomLength;
    return charset;
}

// Every byte but NUL, and its UTF-8 in ISO-8859-1, where each byte is its own code point.
std::string EveryByte() {
    std::string bytes;
    // An int counter, because one of eight bits would wrap from 255 to 0 and never reach 256.
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}
std::string EveryByteAsUtf8() {
    std::string utf8;
    for (int b = 1; b < 256; ++b) {
        if (b < 0x80) {
            utf8 += static_cast<char>(b);
        } else {
            // The two-byte form of UTF-8: 0xFC gives 0xC0 | 3 = 0xC3 and 0x80 | 0x3C = 0xBC.
            utf8 += static_cast<char>(0xC0 | (b >> 6));
            utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return utf8;
}

// Offsets in the errors count from the first byte of the input, mark included: EF BB BF and then a
// at offset 3 put 0xED at 4. ED A0 80 would encode a surrogate, which UTF-8 does not allow.
std::vector<ConvertCase> ConvertCases() {
    return {
        {"every byte of ISO-8859-1", Of("ISO-8859-1"), EveryByte(), EveryByteAsUtf8(), ""},
        {"Windows-1252", Of("WINDOWS-1252"), kWindowsMueller + "\x80 5",
         "Name;Ort\r\nM\xC3\xBCller;K\xC3\xB6ln\r\n\xE2\x82\xAC 5", ""},
        {"UTF-16LE tab-separated, a pair of surrogates", Of("UTF-16LE", 2), kUtf16Le,
         "Name\tOrt\r\nM\xC3\xBCller\t\xF0\x9F\x98\x80\r\n", ""},
        {"UTF-16BE", Of("UTF-16BE", 2), std::string("\xFE\xFF\0N\0\xFC", 6), "N\xC3\xBC", ""},
        {"UTF-8 with its mark", Of("UTF-8", 3), "\xEF\xBB\xBFsep=;\r\nM\xC3\xBC",
         "sep=;\r\nM\xC3\xBC", ""},
        {"ISO-2022-JP returns to ASCII", Of("ISO-2022-JP"), "\x1B$B$\"\x1B(Bx", "\xE3\x81\x82x",
         ""},
        {"not UTF-8", Of("UTF-8"), "Name\nM\xFCller", "Name\nM",
         "byte 0xFC at offset 6 is not UTF-8"},
        {"offset counts the mark", Of("UTF-8", 3),
         "\xEF\xBB\xBF"
         "a\xED\xA0\x80",
         "a", "byte 0xED at offset 4 is not UTF-8"},
        {"undefined in Windows-1252", Of("WINDOWS-1252"), "ab\xE4\x81", "ab\xC3\xA4",
         "byte 0x81 at offset 3 is not WINDOWS-1252"},
        {"UTF-8 cut at the end", Of("UTF-8"), "ab\xE2\x82", "ab",
         "the file ends inside a character (UTF-8)"},
        {"UTF-16 cut at the end", Of("UTF-16LE"), std::string("a\0b", 3), "a",
         "the file ends inside a character (UTF-16LE)"},
    };
}

TEST(Charset, ConvertsToUtf8AcrossAnyChunkSize) {
    for (const ConvertCase& c : ConvertCases()) {
        // The odd sizes cut UTF-16 units in half, so the converter has to carry partial
        // characters, the ISO-2022-JP shift state and the offset from one call to the next.
        for (std::size_t size :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, c.bytes.size()}) {
            std::string error;
            std::string out = ConvertInChunks(c.charset, c.bytes, size, &error);
            EXPECT_EQ(error, c.error) << c.what << ", chunks of " << size;
            EXPECT_EQ(out, c.utf8) << c.what << ", chunks of " << size;
        }
    }
}

TEST(Charset, OpenRefusesAnUnknownCharset) {
    auto opened = lists::Utf8Converter::Open(Of("NO-SUCH-CHARSET"));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.Error().what, "unknown charset \"NO-SUCH-CHARSET\"");
}

// The whole way from the file's bytes to the text the table reader gets.
TEST(Charset, SpreadsheetListsComeOutAsUtf8WithTheirDelimiter) {
    struct {
        const char* what;
        std::string bytes;
        std::string charset;
        char delimiter;
        std::string header;  // the text from the header on
    } cases[] = {
        {"Excel CSV on Windows", kWindowsMueller, "WINDOWS-1252", ';',
         "Name;Ort\r\nM\xC3\xBCller;K\xC3\xB6ln\r\n"},
        {"UTF-8 with mark and sep line",
         "\xEF\xBB\xBFsep=;\r\nName;Ort\r\nM\xC3\xBCller;K\xC3\xB6ln\r\n", "UTF-8", ';',
         "Name;Ort\r\nM\xC3\xBCller;K\xC3\xB6ln\r\n"},
        {"Unicode Text", kUtf16Le, "UTF-16LE", '\t',
         "Name\tOrt\r\nM\xC3\xBCller\t\xF0\x9F\x98\x80\r\n"},
    };
    for (const auto& c : cases) {
        auto chosen = lists::ChooseCharset(c.bytes, {});
        ASSERT_TRUE(chosen) << c.what;
        const Charset& charset = chosen.Value();
        EXPECT_EQ(charset.name, c.charset) << c.what;
        std::string error;
        std::string text = ConvertInChunks(charset, c.bytes, 4, &error);
        EXPECT_EQ(error, "") << c.what;
        // skip is the length of a leading sep line: in the second case the 5 characters of sep=;
        // and their line end, 7 bytes. In the others it has to be 0, as the header starts the
        // text.
        lists::Delimiter delimiter = lists::ChooseDelimiter(text, {}, true);
        EXPECT_EQ(delimiter.ch, c.delimiter) << c.what;
        EXPECT_EQ(text.substr(delimiter.skip), c.header) << c.what;
    }
}

}  // namespace
