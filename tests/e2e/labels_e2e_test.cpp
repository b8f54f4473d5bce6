// One label typed, saved and loaded back by the real program in a real terminal.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tmux_pane.h"

namespace {

using e2e::TmuxPane;

using e2e::Line;
using e2e::ReadBytes;

TEST(LabelsTerminal, TypeSaveAndLoadBackALabel) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;  // the program starts in the pane's directory, which is also its home
    pane.Run(e2e::Quote(VANTOREL_BINARY));
    ASSERT_TRUE(pane.WaitFor("<Press Any Key to Continue>", 24)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Do you have 1-up or 2-up labels?")) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5")) << pane.Dump();

    // Choice 1: type two lines, finish with F1, continue, and save as LEE in the current folder.
    // The print dialog follows: not printing, no more labels.
    ASSERT_TRUE(pane.TypeAndSaveLabel({"Ann Lee", "12 Main St"}, "lee")) << pane.Dump();
    EXPECT_EQ(ReadBytes(pane.Dir() + "/LEE.LBL"),
              Line("Ann Lee") + Line("12 Main St") + Line("") + Line(""));
    pane.Keys({"Down", "Enter"});
    ASSERT_TRUE(pane.WaitFor("Would you like to save/print more labels?")) << pane.Dump();
    pane.Keys({"Down", "Enter"});
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5")) << pane.Dump();

    // Choice 2: the current folder, the picker shows LEE.LBL, and the form shows the label.
    pane.Literal("2");
    ASSERT_TRUE(pane.WaitFor("Input the path where the .LBL files are located.", 2)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("LEE.LBL", 8)) << pane.Dump();
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("Ann Lee", 4)) << pane.Dump();
    ASSERT_TRUE(pane.WaitFor("12 Main St", 5)) << pane.Dump();
    pane.Keys({"F1"});
    ASSERT_TRUE(pane.WaitFor("What would you like to do?")) << pane.Dump();
    pane.Keys({"Right", "Right", "Enter"});  // Abort
    ASSERT_TRUE(pane.WaitFor("Vantorel v2.5")) << pane.Dump();

    pane.Literal("8");
    ASSERT_TRUE(pane.WaitFor("Are you sure you want to quit?")) << pane.Dump();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.WaitFor("EXIT=0")) << pane.Dump();
}

// A drive letter that the settings file names leads the load dialog to its folder.
TEST(LabelsTerminal, ADriveLetterFromTheSettingsFile) {
    if (!TmuxPane::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    TmuxPane pane;
    std::filesystem::create_directory(pane.Dir() + "/floppy");
    std::ofstream(pane.Dir() + "/floppy/ANN.LBL", std::ios::binary)
        << Line("Ann Drive") + Line("") + Line("") + Line("");
    const std::string settings = pane.Dir() + "/settings.toml";
    std::ofstream(settings) << "[drives]\nq = \"" << pane.Dir() << "/floppy\"\n";
    pane.Run(e2e::Quote(VANTOREL_BINARY), {"VANTOREL_SETTINGS=" + settings});
    ASSERT_TRUE(pane.PastStartup()) << pane.Dump();
    pane.Literal("2");  // "Edit Labels that are Saved on Disk"
    ASSERT_TRUE(pane.WaitFor("Input the path where the .LBL files are located.", 2)) << pane.Dump();
    pane.Literal("q:");
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.WaitFor("ANN.LBL")) << pane.Dump();
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.WaitFor("Ann Drive", 4)) << pane.Dump();
}

}  // namespace
