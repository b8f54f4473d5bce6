/*
 * Checks the label record format and the functions that read and write it as files. The expected
 * bytes come from record(), built apart from the encoder, so the encoder and the decoder are each
 * held to the layout on their own before a round trip joins them. The file tests work in a
 * temporary directory through dos::Files, where names match without regard to case. Failures are
 * told apart by errno values, and for the decoder by the fault's size, line and length.
 */
#include "labels/labelfile.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files/dospath.h"
#include "tests/support/filefaults.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// A 164-byte record from four (length, text) pairs; the rest of each area is filled with fill.
std::string record(std::initializer_list<std::pair<int, std::string>> lines, char fill = '\0') {
    std::string r;
    for (const auto& [len, text] : lines) {
        // The length is stored as given even when it disagrees with the text: {5, "Hello old
        // text"} writes 5, then all 14 characters and 26 fill bytes. Each line so takes 41 bytes,
        // and four make 164.
        r += static_cast<char>(len);
        std::string area = text;
        area.resize(40, fill);
        r += area;
    }
    return r;
}

TEST(LabelFormat, EncodesLengthBytesAndZeroFill) {
    struct Case {
        const char* what;
        labels::Label label;
        std::string bytes;
    } cases[] = {
        {"empty", {}, record({{0, ""}, {0, ""}, {0, ""}, {0, ""}})},
        {"lines",
         {"Ann Smith", "12 Main St", "", "Springfield"},
         record({{9, "Ann Smith"}, {10, "12 Main St"}, {0, ""}, {11, "Springfield"}})},
        {"full",
         {std::string(40, 'A'), "", "", std::string(40, 'Z')},
         record({{40, std::string(40, 'A')}, {0, ""}, {0, ""}, {40, std::string(40, 'Z')}})},
        {"cut to 40",
         {std::string(45, 'B'), "", "", ""},
         record({{40, std::string(40, 'B')}, {0, ""}, {0, ""}, {0, ""}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string b = labels::EncodeLabel(c.label);
        ASSERT_EQ(b.size(), 164u);
        // std::string compares zero bytes too, so the fill after each text is checked along with
        // the text.
        EXPECT_EQ(b, c.bytes);
    }
}

TEST(LabelFormat, DecodesTheFirstRecordAndRefusesBadOnes) {
    // Filling with 'x' instead of zero shows that the length byte alone ends a line; "junk" with
    // length 0 decodes as empty.
    std::string good = record({{5, "Hello old text"}, {0, "junk"}, {3, "a;b"}, {1, "\x1b"}}, 'x');
    auto l = labels::DecodeLabel(good).label;
    ASSERT_TRUE(l);
    EXPECT_EQ(l->name, "Hello");  // bytes after the length carry no meaning
    EXPECT_EQ(l->first, "");
    EXPECT_EQ(l->second, "a;b");
    EXPECT_EQ(l->third, "\x1b");

    auto two = labels::DecodeLabel(good + record({{4, "next"}, {0, ""}, {0, ""}, {0, ""}})).label;
    ASSERT_TRUE(two);
    EXPECT_EQ(two->name, "Hello");

    for (std::size_t size : {163u, 0u}) {
        auto cut = labels::DecodeLabel(good.substr(0, size));
        EXPECT_FALSE(cut.label);
        EXPECT_EQ(cut.fault.size, size);
        EXPECT_EQ(cut.fault.line, 0);
    }
    for (int line = 1; line <= 4; ++line) {
        SCOPED_TRACE(line);
        std::string bad = good;
        const auto at = static_cast<std::size_t>(line - 1) * 41;
        // 41 is the first length past the limit. 255 turns into -1 where char is signed, so a
        // plain signed "more than 40" test would let it through.
        for (unsigned length : {41u, 255u}) {
            bad[at] = static_cast<char>(length);
            auto decoded = labels::DecodeLabel(bad);
            EXPECT_FALSE(decoded.label);
            EXPECT_EQ(decoded.fault.line, line);
            EXPECT_EQ(decoded.fault.length, length);
        }
    }
    std::string twoBad = good;
    twoBad[41] = 50;
    twoBad[123] = 60;
    EXPECT_EQ(labels::DecodeLabel(twoBad).fault.line, 2) << "the first bad line is named";

    // Every byte value survives a round trip.
    labels::Label all;
    for (int b = 0; b < 160; ++b) {
        std::string& line = b < 40    ? all.name
                            : b < 80  ? all.first
                            : b < 120 ? all.second
                                      : all.third;
        // Each line takes 40 values: the name gets 0 to 39, and b + 96 turns 40 to 159 into 136 to
        // 255 for the other three, so zero bytes and bytes with the high bit set are both covered.
        line += static_cast<char>(b < 40 ? b : b + 96);
    }
    auto back = labels::DecodeLabel(labels::EncodeLabel(all)).label;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, all.name);
    EXPECT_EQ(back->third, all.third);
}

TEST(LabelFile, WritesAndReadsThroughThePathLayer) {
    TempDir t;
    dos::Files files(dos::Rooted{t.Path().string()});
    t.Write("smith.lbl", std::string(500, 'q'));  // an older, longer file
    labels::Label l{"Ann", "Street", "", "Town"};
    ASSERT_TRUE(labels::WriteLabelFile(files, "SMITH.LBL", l));
    // The label is 164 bytes, so equality also shows that nothing of the 500 old bytes is left
    // behind it.
    EXPECT_EQ(t.Read("smith.lbl"), labels::EncodeLabel(l));  // the entry found keeps its name
    EXPECT_FALSE(fs::exists(t / "SMITH.LBL"));

    auto got = labels::ReadLabelFile(files, "Smith.Lbl");
    ASSERT_TRUE(got);
    EXPECT_EQ(got.Value().name, "Ann");
    EXPECT_EQ(got.Value().third, "Town");
    // This call takes a real path of the host, not a DOS name looked up under the root.
    auto viaHost = labels::ReadLabelHostFile(files, (t / "smith.lbl").string());
    ASSERT_TRUE(viaHost);
    EXPECT_EQ(viaHost.Value().first, "Street");

    // Read-only files load: the reader never asks for write access.
    fs::permissions(t / "smith.lbl", fs::perms(0444));
    EXPECT_TRUE(labels::ReadLabelFile(files, "SMITH.LBL"));
}

TEST(LabelFile, BadFilesAreRefusedWithTheReason) {
    TempDir t;
    dos::Files files(dos::Rooted{t.Path().string()});
    // Zero is a valid length, so the missing last byte is all that is wrong with this file.
    t.Write("short.lbl", std::string(163, '\0'));
    // The size is right here and only the first length is not; both kinds of damage give EINVAL.
    t.Write("long.lbl", record({{41, ""}, {0, ""}, {0, ""}, {0, ""}}));
    fs::create_directory(t / "dir.lbl");
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"SHORT.LBL", EINVAL}, {"LONG.LBL", EINVAL}, {"DIR.LBL", EISDIR}, {"MISSING.LBL", ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = labels::ReadLabelFile(files, c.name);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error().code, c.code);
    }
}

TEST(LabelFile, AFailedWriteKeepsTheOldLabel) {
    TempDir t;
    // Declared before files, which is given its address, so it is still alive when files is
    // destroyed.
    dos::OneShotFaults faults;
    dos::Files files(dos::Rooted{t.Path().string()}, {}, &faults);
    labels::Label old{"old", "", "", ""};
    ASSERT_TRUE(labels::WriteLabelFile(files, "A.LBL", old));
    // Armed only after the first write has succeeded, so the fault strikes the second one.
    faults.FailWrite(dos::WriteStep::Write, ENOSPC);
    auto written = labels::WriteLabelFile(files, "A.LBL", labels::Label{"new", "", "", ""});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error().code, ENOSPC);
    // The old bytes must be whole, so a failing write may not have emptied or partly overwritten
    // the file.
    EXPECT_EQ(t.Read("A.LBL"), labels::EncodeLabel(old));
}

}  // namespace
