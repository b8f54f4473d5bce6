// The real binary's command line: help, a wrong word, no terminal, and showing a label file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tmux_pane.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the program with standard input from /dev/null, both outputs into files, and the locale
// given (empty: the test's own).
Outcome RunProgram(const TempDir& folder, const std::vector<std::string>& args,
                   const std::string& locale = "") {
    const std::string outPath = (folder.path() / "stdout").string();
    const std::string errPath = (folder.path() / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> words = {VANTOREL_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v)
        if (locale.empty() || std::string(*v).rfind("LC_ALL=", 0) != 0) variables.push_back(*v);
    if (!locale.empty()) variables.push_back("LC_ALL=" + locale);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    Outcome result;
    if (posix_spawn(&pid, VANTOREL_BINARY, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = e2e::ReadBytes(outPath);
    result.err = e2e::ReadBytes(errPath);
    return result;
}

TEST(CommandsBinary, HelpWrongWordAndNoTerminal) {
    TempDir folder;
    Outcome help = RunProgram(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: vantorel [LPT1|LPT2]\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    Outcome bogus = RunProgram(folder, {"bogus"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_EQ(bogus.out, "");
    EXPECT_NE(bogus.err.find("\"bogus\""), std::string::npos) << bogus.err;
    EXPECT_NE(bogus.err.find("Usage: vantorel [LPT1|LPT2]\n"), std::string::npos) << bogus.err;

    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 std::vector<std::string>{"lpt2"}}) {
        Outcome screen = RunProgram(folder, args);
        EXPECT_EQ(screen.status, 25);
        EXPECT_EQ(screen.out, "");
        EXPECT_EQ(screen.err,
                  "vantorel: the full-screen program needs a terminal (try vantorel --help)\n");
    }
}

TEST(CommandsBinary, ShowsALabelFileInTheLocaleCharset) {
    TempDir folder;
    // "Zoë" with CP437's e-diaeresis (0x89), then three empty lines, padded with zeros.
    std::string label(164, '\0');
    label[0] = 3;
    label.replace(1, 3, "Zo\x89");
    const fs::path file = folder.path() / "ZOE.LBL";
    std::ofstream(file, std::ios::binary) << label;

    Outcome shown = RunProgram(folder, {"show", file.string()}, "C.UTF-8");
    Outcome plain = RunProgram(folder, {"show", file.string()}, "C");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "Zo\xC3\xAB\n\n\n\n");
    EXPECT_EQ(plain.out, "Zo?\n\n\n\n");

    Outcome missing =
        RunProgram(folder, {"show", file.string(), (folder.path() / "NO.LBL").string()}, "C");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "==> " + file.string() + " <==\nZo?\n\n\n\n");
    EXPECT_NE(missing.err.find("NO.LBL: cannot be read"), std::string::npos) << missing.err;
}

}  // namespace
