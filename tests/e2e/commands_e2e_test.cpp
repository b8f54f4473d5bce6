// The real binary's command line: help, a wrong word, no terminal, and showing a label file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

// Runs words[0] with standard input from /dev/null, both outputs into files, and the locale
// given (empty: the test's own).
Outcome Spawn(const TempDir& folder, std::vector<std::string> words, const std::string& locale) {
    const std::string outPath = (folder.path() / "stdout").string();
    const std::string errPath = (folder.path() / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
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
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = e2e::ReadBytes(outPath);
    result.err = e2e::ReadBytes(errPath);
    return result;
}

Outcome RunProgram(const TempDir& folder, const std::vector<std::string>& args,
                   const std::string& locale = "") {
    std::vector<std::string> words = {VANTOREL_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    return Spawn(folder, std::move(words), locale);
}

// Runs a bash script in the folder, with the program's path in $V and LPT1 printing to the
// file "printed" there.
Outcome RunBash(const TempDir& folder, const std::string& script) {
    const std::string setup = "cd " + e2e::Quote(folder.path().string()) + " || exit 9; V=" +
                              e2e::Quote(VANTOREL_BINARY) + "; export VANTOREL_LPT1=printed; ";
    return Spawn(folder, {"/bin/bash", "-c", setup + script}, "");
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

TEST(CommandsBinary, ListsFromPipesAndFifosAreReadAsCatReadsThem) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for <(cmd)";
    TempDir folder;
    struct Case {
        const char* what;
        std::string script;
    } cases[] = {
        {"<(cmd)", "$V print -q <(printf 'line1\\nAnn\\nBob\\n')"},
        {"/dev/stdin", "printf 'line1\\nAnn\\nBob\\n' | $V print -q /dev/stdin"},
        {"a FIFO with a slow writer",
         "mkfifo list.csv && { { sleep 0.3; printf 'line1\\nAnn\\n'; sleep 0.3; "
         "printf 'Bob\\n'; } > list.csv & } && $V print -q list.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder.path() / "printed");
        fs::remove(folder.path() / "list.csv");
        Outcome r = RunBash(folder, c.script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string printed = e2e::ReadBytes((folder.path() / "printed").string());
        EXPECT_NE(printed.find("Ann"), std::string::npos);
        EXPECT_NE(printed.find("Bob"), std::string::npos);
    }
}

TEST(CommandsBinary, EndlessStreamsAsListsEndWithAMessage) {
    TempDir folder;
    Outcome zero = RunProgram(folder, {"print", "/dev/zero"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err, "vantorel: /dev/zero:1: a NUL byte, which no text list holds\n");
    Outcome random = RunProgram(folder, {"import", "-d", folder.path().string(), "/dev/urandom"});
    EXPECT_EQ(random.status, 1);
    EXPECT_EQ(random.err.rfind("vantorel: /dev/urandom:", 0), 0u) << random.err;
    EXPECT_EQ(std::count(random.err.begin(), random.err.end(), '\n'), 1) << random.err;
}

// Ctrl+C sends SIGINT to the program in the foreground: sent here straight to it.
TEST(CommandsBinary, CtrlCEndsTheWaitForAFifosWriter) {
    TempDir folder;
    const std::string fifo = (folder.path() / "list.csv").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> words = {VANTOREL_BINARY, "print", fifo};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "did not wait for the writer";
    kill(pid, SIGINT);
    pid_t ended = 0;
    for (int i = 0; i < 100 && ended == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ended = waitpid(pid, &status, WNOHANG);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "SIGINT did not end the wait";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

}  // namespace
