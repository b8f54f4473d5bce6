// The group writer of the commands: all or nothing, also when it is stopped or a step fails
// half-way, with the replaced files put back.
#include "platform/files/filegroup.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Every entry of a folder: its bytes and permission bits (a folder: "folder").
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory()) {
            entries[entry.path().filename().string()] = "folder";
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(file), {});
        const auto perms = static_cast<unsigned>(entry.status().permissions());
        entries[entry.path().filename().string()] = bytes + " " + std::to_string(perms);
    }
    return entries;
}

const std::vector<dos::GroupFile> kGroup = {
    {"A.LBL", "new a"}, {"b.lbl", "new b"}, {"C.LBL", "new c"}, {"D.LBL", "new d"}};

class FileGroup : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("A.LBL", "old a");
        dir.Write("b.lbl", "old b");
        fs::permissions(dir / "b.lbl", fs::perms(0640));
    }
    std::string Folder() const { return dir.Path().string(); }
    TempDir dir;
    dos::Files files{dos::Rooted{dir.Path().string()}};
};

// Stopped before each of its steps in turn (a step is one file's check, write or rename, or the
// flush), the group leaves the folder exactly as it was; let run, it replaces and adds.
TEST_F(FileGroup, AStopAtAnyStepUndoesEverything) {
    const auto before = Snapshot(dir.Path());
    int steps = 0;
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        dos::GroupWrite how;
        how.replace = true;
        how.stopped = [&] { return ++asked == stopAt; };
        auto written = dos::WriteFileGroup(files, Folder(), kGroup, how);
        if (written) {
            steps = stopAt - 1;
            break;
        }
        EXPECT_EQ(written.Error().code, EINTR);
        EXPECT_EQ(Snapshot(dir.Path()), before);
        ASSERT_LT(stopAt, 100);
    }
    EXPECT_EQ(steps, 4 * 3 + 1);
    auto after = Snapshot(dir.Path());
    EXPECT_EQ(after.size(), 4u);  // nothing kept aside, no temporary file
    EXPECT_EQ(after["A.LBL"].rfind("new a ", 0), 0u);
    EXPECT_EQ(after["b.lbl"], "new b 416");  // 0640 kept
    EXPECT_EQ(after["D.LBL"].rfind("new d ", 0), 0u);
}

// A rename that fails half-way (a name taken meanwhile) undoes the renames before it; the
// replaced files are back and the entry that appeared is left alone.
TEST_F(FileGroup, AFailedRenameUndoesTheFilesBefore) {
    const auto before = Snapshot(dir.Path());
    int asked = 0;
    dos::GroupWrite how;
    how.replace = true;
    how.stopped = [&] {
        // Before the last file's rename: someone makes that name.
        if (++asked == 4 * 2 + 4) fs::create_directory(dir / "D.LBL");
        return false;
    };
    auto written = dos::WriteFileGroup(files, Folder(), kGroup, how);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error().file, "D.LBL");
    auto expected = before;
    expected["D.LBL"] = "folder";
    EXPECT_EQ(Snapshot(dir.Path()), expected);
}

TEST_F(FileGroup, LinksAtANameAreRefusedUnlessWrittenThrough) {
    dir.Write("real/target.csv", "old");
    fs::create_symlink("real/target.csv", dir / "out.csv");
    dos::GroupWrite how;
    how.replace = true;
    auto written = dos::WriteFileGroup(files, Folder(), {{"out.csv", "new"}}, how);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error().code, ELOOP);
    EXPECT_EQ(dir.Read("real/target.csv"), "old");

    how.throughLinks = true;
    EXPECT_TRUE(dos::WriteFileGroup(files, Folder(), {{"out.csv", "new"}}, how));
    EXPECT_EQ(dir.Read("real/target.csv"), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "out.csv"));
    EXPECT_EQ(Snapshot(dir / "real").size(), 1u);
}

TEST_F(FileGroup, ALinkToNothingIsToldAsOne) {
    fs::create_symlink("/nowhere/out.csv", dir / "out.csv");
    const auto before = Snapshot(dir.Path());
    dos::GroupWrite how;
    how.replace = true;
    how.throughLinks = true;
    auto written = dos::WriteFileGroup(files, Folder(), {{"out.csv", "new"}}, how);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error().code, ENOENT);
    EXPECT_EQ(written.Error().what, "a link to /nowhere/out.csv, which does not exist");
    EXPECT_EQ(written.Error().file, "out.csv");
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// Files added one at a time wait out of sight until the commit; a group dropped before it (a
// list that changed while it was read), or one whose later name fails, leaves the folder as
// it was.
TEST_F(FileGroup, AStreamedGroupShowsNothingUntilCommitted) {
    const auto before = Snapshot(dir.Path());
    dos::GroupWrite how;
    how.replace = true;
    {
        dos::FileGroupWriter group(files, Folder(), how);
        for (const auto& file : kGroup) ASSERT_TRUE(group.Add(file.name, file.bytes));
        EXPECT_EQ(dir.Read("A.LBL"), "old a");
        EXPECT_FALSE(fs::exists(dir / "C.LBL"));
    }
    EXPECT_EQ(Snapshot(dir.Path()), before);

    fs::create_directory(dir / "E.LBL");
    auto expected = Snapshot(dir.Path());
    dos::FileGroupWriter group(files, Folder(), how);
    ASSERT_TRUE(group.Add("A.LBL", "new a"));
    ASSERT_TRUE(group.Add("C.LBL", "new c"));
    auto added = group.Add("E.LBL", "new e");
    ASSERT_FALSE(added);
    EXPECT_EQ(added.Error().code, EISDIR);
    EXPECT_EQ(added.Error().file, "E.LBL");
    EXPECT_EQ(Snapshot(dir.Path()), expected);
    EXPECT_FALSE(group.Commit());
    EXPECT_EQ(Snapshot(dir.Path()), expected);
}

}  // namespace
