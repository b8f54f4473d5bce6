// The page renderer module: only a page job loads it, and cairo and pango with it; a program
// without its module says so at the page job and prints on continuous stock as before.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tmux_pane.h"

namespace {

namespace fs = std::filesystem;
using e2e::Quote;

// Libraries of the page renderer that no other run is to load.
const std::vector<std::string> kPageLibraries = {"vantorel-pages.so", "libcairo",    "libpango",
                                                 "libfontconfig",     "libharfbuzz", "libzint"};

// What the dynamic loader reports opening (LD_DEBUG=files) in the files dir/ld.*, which are
// then removed.
std::string TakeLoaderLog(const std::string& dir) {
    std::string log;
    // The loader adds the process id to the name in LD_DEBUG_OUTPUT, as in ld.1234, so the names
    // are not known beforehand and there may be several. Their order does not matter, as the text
    // is only searched.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("ld.", 0) == 0) {
            log += e2e::ReadBytes(entry.path().string());
            // Without the removal, the log of a page job would count towards the next run in the
            // same folder.
            fs::remove(entry.path());
        }
    return log;
}

std::vector<std::string> PageLibrariesIn(const std::string& log) {
    std::vector<std::string> found;
    // Names are matched as substrings, so libcairo also finds a versioned libcairo.so.2. The
    // result keeps the order of kPageLibraries, which lets a run that loaded them all be compared
    // with that list directly.
    for (const std::string& name : kPageLibraries)
        if (log.find(name) != std::string::npos) found.push_back(name);
    return found;
}

struct Outcome {
    int status = -1;
    std::string err, loaded;  // standard error; the loader's log
};

// The program with args (quoted for sh) in dir, printing LPT1 to the file "printed" there.
Outcome RunIn(const std::string& dir, const std::string& program, const std::string& args) {
    // The variables are set through env, so the loader logs the program and not the shell around
    // it. The names ld, printed, out.txt and err.txt are relative and rely on the cd before them.
    const std::string command = "cd " + Quote(dir) +
                                " && env VANTOREL_SETTINGS= VANTOREL_LPT1=printed LD_DEBUG=files "
                                "LD_DEBUG_OUTPUT=ld " +
                                Quote(program) + " " + args + " >out.txt 2>err.txt";
    Outcome o;
    const int status = std::system(command.c_str());
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.err = e2e::ReadBytes(dir + "/err.txt");
    o.loaded = TakeLoaderLog(dir);
    return o;
}

void WriteLabel(const std::string& path) {
    std::ofstream(path, std::ios::binary)
        << e2e::Line("ACME Corp") + e2e::Line("1 Main St") + e2e::Line("") + e2e::Line("");
}

// Relative names: A.LBL must have been written to the run's folder beforehand, and x.pdf appears
// there.
constexpr const char* kPagePrint = "print --stock roll:89x28 -o x.pdf A.LBL";

#ifdef VANTOREL_HAVE_PAGES
// A constant rather than an #ifdef around the tests: their code compiles in either build, and
// checks that need no pages run before the skip.
constexpr bool kHavePages = true;
#else
constexpr bool kHavePages = false;
#endif

TEST(PageModule, OnlyAPageJobLoadsCairoAndPango) {
    TempDir dir;
    const std::string d = dir.Path().string();
    WriteLabel(d + "/A.LBL");
    for (const char* args : {"--version", "--help", "print A.LBL", "show A.LBL"}) {
        const Outcome o = RunIn(d, VANTOREL_BINARY, args);
        EXPECT_EQ(o.status, 0) << args << ": " << o.err;
        // An empty log would let the next check pass without proving anything.
        ASSERT_FALSE(o.loaded.empty()) << "LD_DEBUG wrote no log";
        EXPECT_EQ(PageLibrariesIn(o.loaded), std::vector<std::string>{}) << args;
    }
    // Shows that the print run above really printed, so its log covers a whole continuous job.
    EXPECT_NE(e2e::ReadBytes(d + "/printed").find("ACME Corp"), std::string::npos);
    if (!kHavePages) GTEST_SKIP() << "this build has no page support";

    const Outcome page = RunIn(d, VANTOREL_BINARY, kPagePrint);
    EXPECT_EQ(page.status, 0) << page.err;
    // Also the counterpart of the loop above: the same search does find every name once a page is
    // drawn.
    EXPECT_EQ(PageLibrariesIn(page.loaded), kPageLibraries);
    EXPECT_EQ(e2e::ReadBytes(d + "/x.pdf").substr(0, 5), "%PDF-");
}

TEST(PageModule, TheFullScreenLoadsNoPageLibrary) {
    if (!e2e::TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    e2e::TmuxPane pane;
    // The log path is absolute, so it does not depend on the directory the program is in.
    pane.Run(Quote(VANTOREL_BINARY), {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + pane.Dir() + "/ld"});
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    // The program is still running here; the log holds what was opened up to the main menu.
    const std::string log = TakeLoaderLog(pane.Dir());
    ASSERT_NE(log.find("libc.so"), std::string::npos) << "LD_DEBUG wrote no log";
    EXPECT_EQ(PageLibrariesIn(log), std::vector<std::string>{});
}

// A copy of the program with no module beside it or under its prefix.
TEST(PageModule, AMissingModuleIsToldAtThePageJobAlone) {
    TempDir dir;
    const std::string d = dir.Path().string();
    // The copy sits in a bin folder so that d becomes its prefix, and the module is looked for
    // under d/lib.
    fs::create_directory(d + "/bin");
    fs::copy_file(VANTOREL_BINARY, d + "/bin/vantorel");
    WriteLabel(d + "/A.LBL");
    const std::string program = d + "/bin/vantorel";
    EXPECT_EQ(RunIn(d, program, "--version").status, 0);
    const Outcome continuous = RunIn(d, program, "print A.LBL");
    EXPECT_EQ(continuous.status, 0) << continuous.err;
    EXPECT_EQ(continuous.err, "vantorel: 1 label printed to printed\n");

    if (!kHavePages) GTEST_SKIP() << "this build has no page support";
    const Outcome page = RunIn(d, program, kPagePrint);
    EXPECT_NE(page.status, 0);
    // Only the start and the end of the message are fixed, since the library folder's name can
    // differ between systems, for example lib or lib64.
    const std::string said =
        "vantorel: reinstall the package vantorel: its page renderer " + d + "/lib";
    EXPECT_EQ(page.err.substr(0, said.size()), said) << page.err;
    const std::string end = "/vantorel/vantorel-pages.so is missing\n";
    // With min, a message shorter than end is compared whole and fails plainly; a bare subtraction
    // would wrap around and make substr throw.
    EXPECT_EQ(page.err.substr(page.err.size() - std::min(page.err.size(), end.size())), end);
    EXPECT_FALSE(fs::exists(d + "/x.pdf"));
}

TEST(PageModule, AnInstalledProgramFindsItsModuleUnderItsPrefix) {
    if (!kHavePages) GTEST_SKIP() << "this build has no page support";
    TempDir dir;
    const std::string d = dir.Path().string();
    const std::string install = Quote(VANTOREL_CMAKE) + " --install " + Quote(VANTOREL_TOOLS_DIR) +
                                " --prefix " + Quote(d + "/prefix") + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    WriteLabel(d + "/A.LBL");
    const Outcome page = RunIn(d, d + "/prefix/bin/vantorel", kPagePrint);
    EXPECT_EQ(page.status, 0) << page.err;
    // The loader's log names full paths, so this shows that a library came from the installed
    // prefix and not just from the build folder.
    EXPECT_NE(page.loaded.find(d + "/prefix/lib"), std::string::npos);
    EXPECT_EQ(e2e::ReadBytes(d + "/x.pdf").substr(0, 5), "%PDF-");
}

}  // namespace
