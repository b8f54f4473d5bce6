// The one file writer: a regular file replaced whole only when committed, its mode kept; a link
// followed or refused as asked; a device written in place.
#include "platform/files/filewriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Counts only the direct entries of the folder, without descending; the iterator leaves out "."
// and "..". A temporary left beside the target therefore raises the number by one.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileWriter, ReplacesOnlyOnCommitAndKeepsTheMode) {
    TempDir dir;
    const std::string path = dir.Write("out.pdf", "old").string();
    // Set with chmod because the mode given when a file is created is cut by the umask. 0640 is
    // the value checked again after the commit.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    dos::Files layer;
    {
        // The block bounds the writer's life: leaving it destroys the writer with "half" written
        // and no Commit.
        auto given = dos::FileWriter::Open(layer, path);
        ASSERT_TRUE(given) << given.Error().what;
        ASSERT_TRUE(given.Value()->Write("half"));
    }  // given up: the old contents stay, the temporary goes
    EXPECT_EQ(dir.Read("out.pdf"), "old");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    auto writer = dos::FileWriter::Open(layer, path);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer.Value()->Write("new "));
    // The second write appends to the first, so the file to come holds 4 + 100000 bytes, while a
    // reader of the name still gets the old three.
    ASSERT_TRUE(writer.Value()->Write(std::string(100000, 'x')));
    EXPECT_EQ(dir.Read("out.pdf"), "old");
    ASSERT_TRUE(writer.Value()->Commit());
    EXPECT_EQ(dir.Read("out.pdf"), "new " + std::string(100000, 'x'));
    // 0640 spelled out: 0600 for the owner plus 0040 for the group. Equality also fails on any
    // extra bit, such as read for others.
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(FileWriter, FollowsALinkOnlyWhenAsked) {
    TempDir dir;
    dir.Write("real.pdf", "old");
    // A relative link target is resolved from the link's own folder, so this reaches the file just
    // written. The next link names a file that is never created.
    fs::create_symlink("real.pdf", dir / "link.pdf");
    fs::create_symlink("nowhere.pdf", dir / "dangling.pdf");
    dos::Files layer;
    // Without options a link as the last part of the path is an error, ELOOP, even though its
    // target exists.
    auto refused = dos::FileWriter::Open(layer, (dir / "link.pdf").string());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().code, ELOOP);

    // The message names the path as it was given and then the target as the link stores it, not a
    // resolved path.
    auto dangling = dos::FileWriter::Open(layer, (dir / "dangling.pdf").string(), {true});
    ASSERT_FALSE(dangling);
    EXPECT_EQ(dangling.Error().what, (dir / "dangling.pdf").string() +
                                         ": cannot be written (a link to nowhere.pdf, which does "
                                         "not exist)");

    auto writer = dos::FileWriter::Open(layer, (dir / "link.pdf").string(), {true});
    ASSERT_TRUE(writer) << writer.Error().what;
    ASSERT_TRUE(writer.Value()->Write("new"));
    ASSERT_TRUE(writer.Value()->Commit());
    EXPECT_EQ(dir.Read("real.pdf"), "new");
    // Renaming the new file onto the link's own name would have put a regular file there; the link
    // survives only if its target is what gets replaced.
    EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
}

TEST(FileWriter, RefusesFoldersAndWritesDevicesInPlace) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    dir.Write("plain", "x");
    dos::Files layer;
    // A closing slash demands a folder: "sub/" is still refused as a folder, while "plain/" fails
    // with ENOTDIR although the file exists. The last case lacks the parent folder, not just the
    // file.
    const struct {
        std::string path;
        int code;
    } kRefused[] = {{(dir / "sub").string(), EISDIR},
                    {(dir / "sub").string() + "/", EISDIR},
                    {(dir / "plain").string() + "/", ENOTDIR},
                    {(dir / "none" / "x.pdf").string(), ENOENT}};
    for (const auto& c : kRefused) {
        auto w = dos::FileWriter::Open(layer, c.path);
        ASSERT_FALSE(w) << c.path;
        EXPECT_EQ(w.Error().code, c.code) << c.path;
        EXPECT_EQ(w.Error().file, c.path);
    }
    auto null = dos::FileWriter::Open(layer, "/dev/null");
    ASSERT_TRUE(null) << null.Error().what;
    EXPECT_TRUE(null.Value()->Write("bytes"));
    EXPECT_TRUE(null.Value()->Commit());
    // A replacement by rename would have left a regular file under this name.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The steps of writing as the layer is asked them, in order ("C" create, "W" write, "F" flush,
// "R" rename), the flush failing with ENOSPC when told.
class StepLog final : public dos::FileFaults {
public:
    // The step's numeric value indexes the letters, so their order must match the enum's. The
    // letter is added before the result is chosen, so a failing flush is logged too; 0 means no
    // fault.
    int WriteFault(dos::WriteStep step) override {
        log += "CWFR"[static_cast<int>(step)];
        return step == dos::WriteStep::Flush && failFlush ? ENOSPC : 0;
    }
    int ReadFault() override { return 0; }
    std::string log;
    bool failFlush = false;
};

// Files whose group syncs them are synced together once, before the first is renamed; when that
// sync fails, no name is given a new file.
TEST(FileWriter, AGroupIsSyncedOnceBeforeAnyRename) {
    for (const bool failFlush : {false, true}) {
        SCOPED_TRACE(failFlush);
        TempDir dir;
        dir.Write("page-2.png", "old");
        StepLog steps;
        steps.failFlush = failFlush;
        dos::Files layer({}, &steps);
        std::vector<std::unique_ptr<dos::FileWriter>> pages;
        std::vector<dos::FileWriter*> group;
        for (const char* name : {"page-1.png", "page-2.png", "page-3.png"}) {
            auto writer = dos::FileWriter::Open(layer, (dir / name).string(), {.groupSyncs = true});
            ASSERT_TRUE(writer) << writer.Error().what;
            ASSERT_TRUE(writer.Value()->Write(std::string("new ") + name));
            ASSERT_TRUE(writer.Value()->Close());
            // Each file is closed before the group is committed. The log shows no "F" between the
            // pages, so closing does not sync here.
            group.push_back(writer.Value().get());
            // Moving the unique_ptr leaves the writer at the same address, so the raw pointer
            // taken above stays valid as long as pages owns it.
            pages.push_back(std::move(writer).Value());
        }
        auto committed = dos::FileWriter::CommitAll(group);
        if (!failFlush) {
            ASSERT_TRUE(committed) << committed.Error().what;
            EXPECT_EQ(steps.log, "CWCWCWFRRR");
            EXPECT_EQ(dir.Read("page-2.png"), "new page-2.png");
            EXPECT_EQ(EntriesIn(dir.Path()), 3u);
            continue;
        }
        ASSERT_FALSE(committed);
        EXPECT_EQ(committed.Error().code, ENOSPC);
        EXPECT_EQ(steps.log, "CWCWCWF");
        pages.clear();  // given up: the temporaries go
        EXPECT_EQ(dir.Read("page-2.png"), "old");
        EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    }
}

}  // namespace
