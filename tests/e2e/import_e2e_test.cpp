// The real binary's import stopped by a signal half-way through a long list: the folder holds
// exactly what it held before, the files it replaced included.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

// Checks that an import interrupted by a signal undoes its work. A long list is written once, then
// each case gets its own folder with a few old labels, takes a snapshot of it, spawns the program
// and polls until a certain file shows how far the import has come. Only then is the signal sent,
// and the exit code, both outputs and a second snapshot are compared with what a clean stop should
// leave. The order matters: the snapshot must precede the spawn, and the second one must follow
// the wait for the program's end.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Enough rows that the signal can land while the import is still at work. RowName has room for six
// digits, so this must not exceed 1000000.
constexpr int kRows = 30000;
// Must stay below kRows, since row kOnDisk serves as the first name not yet in the folder.
constexpr int kOnDisk = 10;  // the list's first rows name files already there

std::string RowName(int row) {
    std::string digits = std::to_string(row);
    // Row 42 becomes "R000042". A seventh digit would make the unsigned subtraction wrap around.
    return "R" + std::string(6 - digits.size(), '0') + digits;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries[entry.path().filename().string()] = ReadAll(entry.path());
    return entries;
}

// The names whose entries differ between two snapshots, at most five of them; empty when equal.
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
    std::map<std::string, std::string> all = before;
    // insert skips names already present, so this yields the union of both name sets; the bytes
    // kept here are not compared.
    all.insert(after.begin(), after.end());
    std::string names;
    int shown = 0;
    for (const auto& [name, bytes] : all) {
        auto a = before.find(name), b = after.find(name);
        if (a != before.end() && b != after.end() && a->second == b->second) continue;
        // The sixth difference ends the search, so a folder with thousands of leftovers still
        // gives a short message.
        if (++shown > 5) return names + " ...";
        names += " " + name + (a == before.end() ? " (new)" : b == after.end() ? " (gone)" : "");
    }
    return names;
}

bool Exists(const fs::path& path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link counts as present even when its target is
    // missing.
    return lstat(path.c_str(), &st) == 0;
}

// Starts the import with the stop signals at their defaults, both outputs into files.
pid_t StartImport(const TempDir& work, const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Both output files lie in the work folder, outside the import's target, so they never show up
    // in a snapshot; O_TRUNC empties them for the next case.
    posix_spawn_file_actions_addopen(&actions, 1, (work / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (work / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec. If the test itself ran with SIGHUP ignored, as
    // under nohup, the program would inherit that.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask is inherited too; a blocked stop signal would stay pending and never reach
    // the program.
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags posix_spawn disregards the two sets stored above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> words = {VANTOREL_BINARY, "import"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of words, which must not change or grow from here until
    // the spawn.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number rather than setting errno, and may leave pid unspecified
    // on failure, hence the reset to -1 that the caller tests for.
    if (posix_spawn(&pid, VANTOREL_BINARY, &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits (up to a minute) until the path exists or the program has ended.
bool WaitForEntry(const fs::path& path, pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        if (Exists(path)) return true;
        // WNOHANG gives 0 while the program runs. A match reaps it, so after this return the pid
        // must not be signalled or waited for again.
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

TEST(ImportBinary, AStopSignalLeavesTheFolderAsItWas) {
    TempDir work;
    std::string list = "file,line1\n";
    for (int row = 0; row < kRows; ++row)
        list += RowName(row) + ",Row " + std::to_string(row) + "\n";
    const std::string listPath = work.Write("list.csv", list).string();

    struct Case {
        int sig;
        bool force;
        bool whilePlacing;  // else while the temporary files are written
    } cases[] = {
        {SIGINT, false, false},
        {SIGTERM, true, false},
        {SIGHUP, true, true},
        {SIGINT, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.sig) + (c.force ? " --force" : "") +
                     (c.whilePlacing ? " while placing" : " while writing"));
        const std::string dir = (work / ("out" + std::to_string(++n))).string();
        fs::create_directory(dir);
        for (int row = 0; row < kOnDisk; ++row)
            work.Write(fs::path(dir).filename().string() + "/" + RowName(row) + ".LBL",
                       "old label " + std::to_string(row));
        const auto before = Snapshot(dir);

        std::vector<std::string> args = {"-d", dir, listPath};
        // Goes in front, giving "--force -d DIR LIST".
        if (c.force) args.insert(args.begin(), "--force");
        const pid_t pid = StartImport(work, args);
        ASSERT_GT(pid, 0);
        // The first temporary file, or the first label of a new name in place (without --force
        // the first row's name is taken and numbered).
        const std::string firstNew = c.force ? RowName(kOnDisk) : RowName(0) + "1";
        // With pid 4321 the temporary file is ".vantorel.tmp-4321-1". While placing, the sign is
        // "R000010.LBL" with --force and "R0000001.LBL" without; "R000000.LBL" would not do, as it
        // is there from the start and the wait would end at once.
        const fs::path sign =
            fs::path(dir) /
            (c.whilePlacing ? firstNew + ".LBL" : ".vantorel.tmp-" + std::to_string(pid) + "-1");
        ASSERT_TRUE(WaitForEntry(sign, pid)) << ReadAll(work / "stderr");
        ASSERT_EQ(kill(pid, c.sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The program has to catch the signal and exit by itself; death by the signal's default
        // action fails here.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        // For example 130 for SIGINT (2) and 143 for SIGTERM (15), the shell's convention.
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.sig);
        EXPECT_EQ(ReadAll(work / "stderr"), "vantorel: stopped; nothing written to " + dir + "\n");
        EXPECT_EQ(ReadAll(work / "stdout"), "");
        // Catches changed old labels as well as leftover temporary files, which would be listed as
        // "(new)".
        EXPECT_EQ(Differences(before, Snapshot(dir)), "");
    }
}

}  // namespace
