/*
 * Checks how file names of at most eight characters are made for label rows and kept apart.
 * NameForRow derives a name from a row, UniqueName adds a number until a callback no longer
 * reports the name as taken, and NamePicker does the same over many rows while remembering what it
 * has given.
 */
#include "lists/labelnames.h"

#include <gtest/gtest.h>

namespace {

TEST(LabelNames, NamesFromLineOneOrTheFileColumn) {
    struct Case {
        std::string file, line1, name;
    } cases[] = {
        {"", "Ann Smith", "ANNSMITH"},
        {"", "John Smithers-Jones", "JOHNSMIT"},
        {"", "Dr. K. O'Neil, 3rd", "DRKONEIL"},
        {"", "Caf\x82 42", "CAF42"},  // CP437 letters beyond ASCII are left out
        {"", "", "LABEL"},
        {"", "--- ,,, ---", "LABEL"},
        {"smith.lbl", "Ann", "SMITH"},
        {"C:\\LABELS\\Jones.LBL", "Ann", "JONES"},
        {"old/dir/x-ray 2.Lbl", "Ann", "XRAY2"},
        {"notes.txt", "Ann", "NOTESTXT"},
        {"verylongname.lbl", "Ann", "VERYLONG"},
        {"dir/.lbl", "Ann", "LABEL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " / " + c.line1);
        EXPECT_EQ(lists::NameForRow(c.file, c.line1), c.name);
    }
}

TEST(LabelNames, ClashesGetANumberWithinEightCharacters) {
    auto takeAll = [](std::string name, int times) {
        std::set<std::string> taken;
        std::vector<std::string> given;
        for (int i = 0; i < times; ++i) {
            given.push_back(lists::UniqueName(name, [&taken](const std::string& candidate) {
                return taken.count(candidate) > 0;
            }));
            taken.insert(given.back());
        }
        return given;
    };
    EXPECT_EQ(
        takeAll("SMITH", 12),
        (std::vector<std::string>{"SMITH", "SMITH1", "SMITH2", "SMITH3", "SMITH4", "SMITH5",
                                  "SMITH6", "SMITH7", "SMITH8", "SMITH9", "SMITH10", "SMITH11"}));
    auto longName = takeAll("JOHNSMIT", 11);
    // The number replaces as many final letters as it needs: one for 1, two for 10.
    EXPECT_EQ(longName[1], "JOHNSMI1");
    EXPECT_EQ(longName[9], "JOHNSMI9");
    EXPECT_EQ(longName[10], "JOHNSM10");

    int asked = 0;
    EXPECT_EQ(lists::UniqueName("ANN",
                                [&](const std::string& n) {
                                    ++asked;
                                    return n != "ANN100";
                                }),
              "ANN100");
    // ANN itself is asked about first, then ANN1 to ANN100: 1 + 100 calls.
    EXPECT_EQ(asked, 101);
}

TEST(LabelNames, PickerGivesUniqueNamesAnswersWithoutRetryingEveryNumber) {
    std::set<std::string> onDisk = {"SMITH2", "JONES"};
    int asked = 0;
    lists::NamePicker picker([&](const std::string& n) {
        ++asked;
        return onDisk.count(n) > 0;
    });
    std::vector<std::string> given;
    // Names clash without regard to case, yet each keeps its own spelling: "smith" becomes smith1,
    // and that blocks SMITH1 later.
    for (const char* name : {"SMITH", "smith", "SMITH", "JONES", "SMITH1", "SMITH", "ANN"})
        given.push_back(picker.Pick(name));
    // SMITH1 asked for by itself is taken by then; SMITH2 is on disk.
    EXPECT_EQ(given, (std::vector<std::string>{"SMITH", "smith1", "SMITH3", "JONES1", "SMITH11",
                                               "SMITH4", "ANN"}));

    // Thousands of equal names ask about each number about once, not again for every row.
    asked = 0;
    for (int i = 0; i < 2000; ++i) picker.Pick("BROWN");
    // The 2000 picks before gave BROWN and the numbers 1 to 1999; four digits leave room for four
    // letters.
    EXPECT_EQ(picker.Pick("BROWN"), "BROW2000");
    // About two questions a row at most. Starting again from 1 for each row would take around two
    // million.
    EXPECT_LT(asked, 4100);
}

}  // namespace
