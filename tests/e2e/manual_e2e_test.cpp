// Where the real program finds its manual: an installed copy from any folder, the start
// directory after a label was loaded from elsewhere, and the message when there is none.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tmux_pane.h"

namespace {

using e2e::Quote;
using e2e::TmuxPane;

constexpr const char* kMissing = "VANTOR.DOC must be in the current directory.  Halting...";
constexpr const char* kFirstPage = "Labels for continuous label stock";

// From the main menu: "Read or Print Documentation", then "Read the documentation on the screen".
bool OpenManual(TmuxPane& pane) {
    pane.Literal("7");
    if (!pane.WaitFor("Read the documentation on the screen")) return false;
    pane.Literal("2");
    return true;
}

TEST(ManualTerminal, InstalledProgramFindsItsManualFromAnEmptyFolder) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    const std::string prefix = pane.Dir() + "/prefix";
    const std::string install = Quote(VANTOREL_CMAKE) + " --install " + Quote(VANTOREL_TOOLS_DIR) +
                                " --prefix " + Quote(prefix) + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    ASSERT_TRUE(std::filesystem::is_regular_file(prefix + "/share/vantorel/VANTOR.DOC"));
    pane.Run(Quote(prefix + "/bin/vantorel"));
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    ASSERT_TRUE(OpenManual(pane)) << pane.Dump();
    EXPECT_TRUE(pane.WaitFor(kFirstPage, 2)) << pane.Dump();
    EXPECT_TRUE(pane.WaitFor("-- Press a Key to Continue --")) << pane.Dump();
}

TEST(ManualTerminal, NoManualAnywhereEndsWithCode10AndTheMessageOnStandardError) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    // A copy of the program with no data folder beside it.
    const std::string bin = pane.Dir() + "/bin";
    std::filesystem::create_directory(bin);
    std::filesystem::copy_file(VANTOREL_BINARY, bin + "/vantorel");
    pane.Run("sh -c " + Quote(Quote(bin + "/vantorel") + " 2>err.txt"));
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    ASSERT_TRUE(OpenManual(pane)) << pane.Dump();
    ASSERT_TRUE(pane.WaitFor("EXIT=10")) << pane.Dump();
    EXPECT_EQ(e2e::ReadBytes(pane.Dir() + "/err.txt"), std::string(kMissing) + "\n");
}

TEST(ManualTerminal, FoundInTheStartDirectoryAfterALabelWasLoadedFromAnother) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    std::filesystem::copy_file(VANTOREL_SOURCE_DIR "/VANTOR.DOC", pane.Dir() + "/VANTOR.DOC");
    std::filesystem::create_directory(pane.Dir() + "/other");
    std::ofstream(pane.Dir() + "/other/ANN.LBL", std::ios::binary)
        << e2e::Line("Ann") + e2e::Line("") + e2e::Line("") + e2e::Line("");
    pane.Run(Quote(VANTOREL_BINARY));
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    // "Edit Labels that are Saved on Disk" in the folder "other": the picker moves there.
    pane.Literal("2");
    ASSERT_TRUE(pane.WaitFor("Input the path where the .LBL files are located.", 2)) << pane.Dump();
    pane.Literal("other");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("ANN.LBL")) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Ann", 4)) << pane.Dump();
    pane.Keys({"F1"});
    ASSERT_TRUE(pane.WaitFor("What would you like to do?")) << pane.Dump();
    pane.Keys({"Right", "Right", "Enter"});  // Abort
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5")) << pane.Dump();
    ASSERT_TRUE(OpenManual(pane)) << pane.Dump();
    EXPECT_TRUE(pane.WaitFor(kFirstPage, 2)) << pane.Dump();
}

}  // namespace
