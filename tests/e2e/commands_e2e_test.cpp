// The real binary's command line: help, a wrong word, no terminal, and showing a label file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/latin1locale.h"
#include "tests/support/tempdir.h"
#include "tmux_pane.h"

// Starts the built program as a child process and compares its exit status, output and error text
// with what each test expects. Spawn does the work for the ordinary cases: RunProgram puts the
// binary's path before the arguments, RunBash wraps a shell script, and both hand back an Outcome.
// The child's streams go to files in the test's temporary folder, which the next run there
// overwrites, so results are copied into strings first. The Ctrl+C test starts its child itself,
// because it must signal it while it runs. Two helpers at different places decide whether text
// holds terminal controls, one for single-byte text and one for UTF-8.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A status of -1 means that the program could not be started, which no exit code can be mistaken
// for, since those run from 0 to 255.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs words[0] with standard input from /dev/null, both outputs into files, and the locale
// given (empty: the test's own) with the further variables ("NAME=value").
Outcome Spawn(const TempDir& folder, std::vector<std::string> words, const std::string& locale,
              const std::vector<std::string>& more = {}) {
    // Files rather than pipes take the output, so the child can write any amount without blocking
    // while the parent sits in waitpid.
    const std::string outPath = (folder.Path() / "stdout").string();
    const std::string errPath = (folder.Path() / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_TRUNC matters because a test runs the program several times in one folder: a shorter
    // second output would otherwise keep the tail of the first.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    // The pointers lead into the strings of words, which is taken by value so that they are
    // writable and live until the child has started. Adding to words after this loop could move
    // the strings and leave argv dangling; the same holds for variables and envp below.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    // With a locale given, an inherited LC_ALL is left out, so that the child finds a single
    // entry, the one appended after the loop. rfind with position 0 matches just at the start, so
    // a variable that merely contains "LC_ALL=" in its value is kept.
    for (char** v = environ; *v; ++v)
        if (locale.empty() || std::string(*v).rfind("LC_ALL=", 0) != 0) variables.push_back(*v);
    if (!locale.empty()) variables.push_back("LC_ALL=" + locale);
    variables.insert(variables.end(), more.begin(), more.end());
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    Outcome result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A death by signal is folded into the shell's convention: SIGKILL, number 9, gives 137.
        // An exit with code 137 looks the same here, so a test that must tell the two apart has to
        // look at the raw wait status.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read after waitpid has returned, when the child has written all it will write.
    result.out = e2e::ReadBytes(outPath);
    result.err = e2e::ReadBytes(errPath);
    return result;
}

Outcome RunProgram(const TempDir& folder, const std::vector<std::string>& args,
                   const std::string& locale = "", const std::vector<std::string>& more = {}) {
    std::vector<std::string> words = {VANTOREL_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    return Spawn(folder, std::move(words), locale, more);
}

// Runs a bash script in the folder, with the program's path in $V and LPT1 printing to the
// file "printed" there.
Outcome RunBash(const TempDir& folder, const std::string& script) {
    // The cd comes first because the scripts and LPT1's "printed" use relative names; if it fails,
    // exit 9 keeps the script from running in some other folder. V is a plain shell variable,
    // expanded by bash itself, while VANTOREL_LPT1 has to be exported to reach the program.
    const std::string setup = "cd " + e2e::Quote(folder.Path().string()) +
                              " || exit 9; V=" + e2e::Quote(VANTOREL_BINARY) +
                              "; export VANTOREL_LPT1=printed; ";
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
    EXPECT_EQ(bogus.err,
              "vantorel: \"bogus\" is not a command or LPT1/LPT2\n"
              "Try 'vantorel --help' for more information.\n");

    Outcome version = RunProgram(folder, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out,
              "vantorel 2.5\n"
              "Copyright (c) 2026 The Vantorel developers\n"
              "License MIT <https://opensource.org/licenses/MIT>\n");

    // No argument and a port name in lower case both lead to the full-screen program. Were "lpt2"
    // not taken as a port, it would end like "bogus" above, with status 2 instead of 25.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"lpt2"}}) {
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
    // Three bytes replace three, so the label stays 164 bytes long and the first byte, 3, agrees
    // with the length of the text after it.
    label.replace(1, 3, "Zo\x89");
    const fs::path file = folder.Path() / "ZOE.LBL";
    std::ofstream(file, std::ios::binary) << label;

    Outcome shown = RunProgram(folder, {"show", file.string()}, "C.UTF-8");
    Outcome plain = RunProgram(folder, {"show", file.string()}, "C");
    EXPECT_EQ(shown.status, 0) << shown.err;
    // The one CP437 byte 0x89 comes out as the two UTF-8 bytes C3 AB, followed by a line end for
    // each of the four lines. The C locale has no such character, so the second run shows a
    // question mark in its place.
    EXPECT_EQ(shown.out, "Zo\xC3\xAB\n\n\n\n");
    EXPECT_EQ(plain.out, "Zo?\n\n\n\n");

    // With two files named, each shown label gets a "==>" heading, even when the other cannot be
    // read. The good file is still printed in full, and the missing one shows up in the error text
    // and in status 1.
    Outcome missing =
        RunProgram(folder, {"show", file.string(), (folder.Path() / "NO.LBL").string()}, "C");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "==> " + file.string() + " <==\nZo?\n\n\n\n");
    EXPECT_NE(missing.err.find("NO.LBL: cannot be read"), std::string::npos) << missing.err;
}

TEST(CommandsBinary, ListsFromPipesAndFifosAreReadAsCatReadsThem) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for <(cmd)";
    TempDir folder;
    // The FIFO script writes Bob 0.3 seconds after Ann, so a reader that took a short read for the
    // end of the list would lose him. Its outer braces keep mkfifo in the foreground: just the
    // writer goes to the background, and the FIFO exists before the program opens it.
    struct Case {
        const char* what;
        std::string script;
    } cases[] = {
        {"<(cmd)", "$V print -q <(printf 'line1\\nAnn\\nBob\\n')"},
        {"/dev/stdin", "printf 'line1\\nAnn\\nBob\\n' | $V print -q /dev/stdin"},
        {"a FIFO with a slow writer",
         "mkfifo list.csv && { { sleep 0.3; printf 'line1\\nAnn\\n'; sleep 0.3; "
         "printf 'Bob\\n'; } > list.csv & $V print -q list.csv; }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a "printed" left by the case before could satisfy the checks for Ann and
        // Bob. The list goes too, since mkfifo fails on a name that exists; removing a missing
        // file is no error.
        fs::remove(folder.Path() / "printed");
        fs::remove(folder.Path() / "list.csv");
        Outcome r = RunBash(folder, c.script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string printed = e2e::ReadBytes((folder.Path() / "printed").string());
        EXPECT_NE(printed.find("Ann"), std::string::npos);
        EXPECT_NE(printed.find("Bob"), std::string::npos);
    }
}

TEST(CommandsBinary, EndlessStreamsAsListsEndWithAMessage) {
    TempDir folder;
    Outcome zero = RunProgram(folder, {"print", "/dev/zero"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err, "vantorel: /dev/zero:1: a NUL byte, which no text list holds\n");
    Outcome random = RunProgram(folder, {"import", "-d", folder.Path().string(), "/dev/urandom"});
    EXPECT_EQ(random.status, 1);
    EXPECT_EQ(random.err.rfind("vantorel: /dev/urandom:", 0), 0u) << random.err;
    EXPECT_EQ(std::count(random.err.begin(), random.err.end(), '\n'), 1) << random.err;
}

// The shell's streams: "-" and a missing FILE are standard input, -d sends one run elsewhere.
TEST(CommandsBinary, StandardInputAndDestinationsAsTheShellHasThem) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
    TempDir folder;
    const std::string ann = std::string(1, '\x03') + "Ann" + std::string(160, '\0');
    folder.Write("ANN.LBL", ann);
    folder.Write("list.csv", "line1\nAnn\n");
    // What the port prints for the list (and the label, which holds the same lines).
    ASSERT_EQ(RunBash(folder, "$V print -q list.csv").status, 0);
    const std::string expected = e2e::ReadBytes((folder.Path() / "printed").string());
    // All printing cases below are compared with these bytes, so the test stops here if the
    // reference run printed nothing useful.
    ASSERT_NE(expected.find("Ann"), std::string::npos);
    struct Case {
        const char* script;
        const char* printedTo;  // the file that gets the printer's bytes; empty: none
        std::string out;
    } cases[] = {
        {"printf 'line1\\nAnn\\n' | $V print -q -", "printed", ""},
        {"$V print -q - < ANN.LBL", "printed", ""},
        {"cat list.csv | $V print -q", "printed", ""},
        {"cat ANN.LBL | $V print -q", "printed", ""},
        {"$V print -q -d dest.prn list.csv", "dest.prn", ""},
        {"$V print -q --destination '|cat > piped.prn' < list.csv", "piped.prn", ""},
        {"cat list.csv | $V show -", "", "==> -:2 <==\nAnn\n\n\n\n"},
        {"cat ANN.LBL | $V show -", "", "Ann\n\n\n\n"},
        {"mkdir -p in && $V import -d in - < list.csv >/dev/null && cat in/ANN.LBL", "", ann},
        {"$V export -o - ANN.LBL", "", "file,line1,line2,line3,line4\r\nANN.LBL,Ann,,,\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        for (const char* name : {"printed", "dest.prn", "piped.prn"})
            fs::remove(folder.Path() / name);
        Outcome r = RunBash(folder, c.script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
        // Checks all three names, so that bytes sent to the wrong place are caught as well: with
        // dest.prn expected, "printed" must not exist. An empty printedTo equals none of the
        // names, so those cases must leave no printer file. For piped.prn the command after the
        // bar must have finished by the time the shell ends.
        for (const char* name : {"printed", "dest.prn", "piped.prn"}) {
            const bool there = fs::exists(folder.Path() / name);
            EXPECT_EQ(there, std::string(c.printedTo) == name) << name;
            if (there) EXPECT_EQ(e2e::ReadBytes((folder.Path() / name).string()), expected) << name;
        }
    }
}

// Ctrl+C sends SIGINT to the program in the foreground: sent here straight to it, while it
// waits for a FIFO's writer that never comes.
TEST(CommandsBinary, CtrlCWhileAListIsReadEndsTheCommandSayingSo) {
    TempDir folder;
    const std::string fifo = (folder.Path() / "list.csv").string();
    // Opening a FIFO for reading blocks until someone opens it for writing, which gives a wait
    // that lasts as long as the test needs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string dir = folder.Path().string();
    const std::string errPath = (folder.Path() / "stderr").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"import", "-d", dir, fifo}, "vantorel: stopped; nothing written to " + dir + "\n"},
        {{"print", fifo}, "vantorel: stopped; nothing printed\n"},
        {{"print", "-o", dir + "/out.prn", fifo},
         "vantorel: stopped; nothing written to " + dir + "/out.prn\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> words = {VANTOREL_BINARY};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Gives the program time to start and reach the blocked open before the signal. The
        // waitpid after it returns 0 while the child is still running, which shows that it did
        // wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "did not wait for the writer";
        kill(pid, SIGINT);
        pid_t ended = 0;
        // Polls for up to 100 times 20 ms, about two seconds, so that a program that ignores the
        // signal cannot hang the test. In that case it is killed and reaped below, and the
        // remaining checks are skipped for this case.
        for (int i = 0; i < 100 && ended == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ended = waitpid(pid, &status, WNOHANG);
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "SIGINT did not end the wait";
            continue;
        }
        // 130 is 128 plus SIGINT's number 2. WIFEXITED is required as well, because the program
        // must catch the signal and exit by itself with its message, not be killed by it.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
        EXPECT_EQ(e2e::ReadBytes(errPath), c.message);
        EXPECT_FALSE(fs::exists(dir + "/out.prn"));
    }
}

// Whether text holds a C0 control other than the line ends, DEL, or a byte of the C1 range (the
// C1 controls of Latin-1).
bool HoldsControls(const std::string& text) {
    for (char ch : text) {
        // Where char is signed, é in Latin-1 (0xE9) would be -23 and count as below 0x20; the cast
        // makes it 233, which passes. 0x9B is reported, and so is a tab.
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\n') || (c >= 0x7F && c < 0xA0)) return true;
    }
    return false;
}

TEST(CommandsBinary, NamesAndListTextReachTheTerminalEscapedInTheLocaleCharset) {
    TempDir folder;
    const std::string label = std::string(1, '\x03') + "Ann" + std::string(160, '\0');
    const std::string plain = folder.Write("ANN.LBL", label).string();
    const std::string hostile = folder.Write("\x1B]0;PWNED\a\x1B[2J.LBL", label).string();
    // The form expected is bash's $'...' quoting, with the escape byte as octal \033 and the bell
    // as \a, so the name can be pasted back into a shell.
    const std::string shownHostile =
        "$'" + folder.Path().string() + "/\\033]0;PWNED\\a\\033[2J.LBL'";

    Outcome shown = RunProgram(folder, {"show", plain, hostile}, "C.UTF-8");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "==> " + plain + " <==\nAnn\n\n\n\n\n==> " + shownHostile + " <==\nAnn\n\n\n\n");
    // The added x belongs inside the quotes, so the expected text drops the closing quote of
    // shownHostile and puts "x'" after it.
    Outcome missing = RunProgram(folder, {"show", hostile + "x"}, "C.UTF-8");
    EXPECT_EQ(missing.err, "vantorel: " + shownHostile.substr(0, shownHostile.size() - 1) +
                               "x': cannot be read (" + std::strerror(ENOENT) + ")\n");

    // A UTF-8 list read under a Latin-1 locale: its C1 control (U+009B, the 8-bit CSI) and the
    // euro sign that Latin-1 lacks are escaped.
    if (!HaveLocaledef()) GTEST_SKIP() << "localedef is not installed";
    TempDir locales;
    ASSERT_TRUE(BuildLatin1Locale(locales.Path()));
    const std::string list = folder.Path() / "list.csv";
    folder.Write("list.csv",
                 "line1,copies\nAnn,\xC2\x9B[2J\nJos\xC3\xA9,\xE2\x82\xAC\n\xE2\x82\xAC 5,1\n");
    Outcome latin1 = RunProgram(folder, {"print", "--strict", list}, kLatin1Locale,
                                {"LOCPATH=" + locales.Path().string()});
    EXPECT_EQ(latin1.status, 1);
    const std::string at = "vantorel: " + list + ":";
    EXPECT_EQ(latin1.err,
              at + "2: copies $'\\233[2J' is not a number from 1 to 32767\n" + at +
                  "3: copies $'\\u20AC' is not a number from 1 to 32767\n" + at +
                  "4: column \"line1\": line 1: $'\\u20AC' has no character in the label set\n");
    EXPECT_FALSE(HoldsControls(latin1.err));

    // A Latin-1 file name is the locale's own text: shown as it is.
    const std::string named = folder.Write("JOS\xC9.LBL", label).string();
    // The file is named twice because a single label is shown without a heading, and the heading
    // is what carries the name. The 9 in the check below counts "==> ", " <==" and the line end.
    Outcome latin1Show = RunProgram(folder, {"show", named, named}, kLatin1Locale,
                                    {"LOCPATH=" + locales.Path().string()});
    EXPECT_EQ(latin1Show.out.substr(0, named.size() + 9), "==> " + named + " <==\n");
}

}  // namespace

// Whether UTF-8 text would drive a terminal: a C0 control other than the line end, DEL, a C1
// control (U+0080 to U+009F), or a byte of 0x80 to 0x9F outside a well-formed character.
bool HoldsControlsAsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Takes the character's length from its first byte. Bytes from 0x80 to 0xC1 cannot begin a
        // well-formed character and give 0, so a lone 0x9B is reported by the next line.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return c < 0xA0;
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. C2 9B gives 2, then 2 << 6 | 0x1B = 0x9B, a C1 control. E2 82 AC gives 0x20AC,
        // the euro sign, which passes although its middle byte 0x82 would fail in HoldsControls.
        char32_t cp = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return true;
            cp = cp << 6 | (next & 0x3F);
        }
        if (cp >= 0x80 && cp < 0xA0) return true;
        i += length;
    }
    return false;
}

TEST(CommandsBinary, NoTypedOrReadTextReachesTheTerminalWithItsControls) {
    // An OSC that sets the window's title, a line break, and the 8-bit CSI as UTF-8.
    const std::string hostile = "\x1B]0;TITLE\a\n\xC2\x9B";
    // The same characters as hostile, spelled as TOML escapes, because a TOML string may not hold
    // raw control characters; the parser turns them back into the real ones.
    const std::string inToml = "\\u001b]0;TITLE\\u0007\\n\\u009b";
    TempDir folder;
    const std::string dir = folder.Path().string();
    folder.Write("list.csv", "Name,Town\nAnn,Oslo\n");
    folder.Write(hostile + ".csv", "Name,Price\nTea,\xE2\x82\xAC 3\n");
    folder.Write("keys.toml", "\"" + inToml + "\" = 1\n[ports]\n\"" + inToml + "\" = \"x\"\n");
    folder.Write("values.toml",
                 "[lists]\nencoding = \"" + inToml + "\"\n[ports]\nLPT1 = \"" + inToml + "\"\n");
    folder.Write("stock.toml", "[ports]\nLPT1_stock = \"sheet:" + inToml + "\"\n");
    folder.Write(hostile + ".toml", "x = 1\n");
    folder.Write("cfg/vantorel/templates.xml",
                 "<?xml version=\"1.0\"?>\n<Glabels-templates>\n<Template brand=\"Evil" + hostile +
                     "\" part=\"P" + hostile + "\" size=\"A4\" description=\"" + hostile +
                     "\">\n<Label-rectangle id=\"0\" width=\"50mm\" height=\"20mm\"><Layout "
                     "nx=\"1\" ny=\"2\" x0=\"0\" y0=\"0\" dx=\"0\" dy=\"20mm\"/>"
                     "</Label-rectangle>\n</Template>\n</Glabels-templates>\n");
    const std::string list = dir + "/list.csv";
    const std::string roll = "roll:80x30";
    // Just the folder: each case appends the settings file it wants.
    const std::string settings = "VANTOREL_SETTINGS=" + dir;
    const std::string templates = "XDG_CONFIG_HOME=" + dir + "/cfg";
    // Each case brings the hostile text in by another way: an argument, a file name, a setting or
    // a template. Some of them succeed and others fail, so the exit status is not checked.
    // CUPS_SERVER points to a path in the folder that is never created, which keeps the queue case
    // away from a real print server.
    struct Case {
        const char* what;
        std::vector<std::string> args, env;
    } cases[] = {
        {"settings keys", {"--settings"}, {settings + "/keys.toml"}},
        {"settings values", {"--settings"}, {settings + "/values.toml"}},
        {"the settings file's path", {"--settings"}, {settings + "/" + hostile + ".toml"}},
        {"a port's stock from the settings", {"print", list}, {settings + "/stock.toml"}},
        {"--encoding", {"print", "--encoding", hostile, list}, {}},
        {"an unknown sheet", {"print", "--stock", "sheet:" + hostile, list}, {}},
        {"an unknown stock", {"print", "--stock", hostile, list}, {}},
        {"--format",
         {"print", "--stock", roll, "--format", hostile, "-o", dir + "/x.pdf", list},
         {}},
        {"a page file that cannot be written",
         {"print", "--stock", roll, "-o", dir + "/no/" + hostile + ".pdf", list},
         {}},
        {"a continuous stock's -o", {"print", "-o", dir + "/" + hostile, list}, {}},
        {"a queue on page stock",
         {"print", "--wait", "0", "--stock", roll, list},
         {"VANTOREL_LPT1=cups:" + hostile, "CUPS_SERVER=" + dir + "/no-cups"}},
        {"the word of sheets", {"sheets", hostile}, {}},
        {"a template's brand, part and description", {"sheets", "Evil"}, {templates}},
        {"the closest sheets",
         {"print", "--stock", "sheet:Evil" + hostile + " Px", list},
         {templates}},
        {"a list's name in its notice",
         {"print", "-o", "/dev/null", dir + "/" + hostile + ".csv"},
         {}},
    };
    // The detector is passed in with the locale because the two go together: bytes from 0x80 to
    // 0x9F are controls in Latin-1 but ordinary parts of characters in UTF-8.
    auto check = [&](const std::string& locale, const std::vector<std::string>& more,
                     bool (*holdsControls)(const std::string&)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + locale);
            std::vector<std::string> env = c.env;
            env.insert(env.end(), more.begin(), more.end());
            const Outcome r = RunProgram(folder, c.args, locale, env);
            EXPECT_FALSE(holdsControls(r.out)) << r.out;
            EXPECT_FALSE(holdsControls(r.err)) << r.err;
            // The text is named, escaped, and the message stays whole: one line each.
            const std::string both = r.out + r.err;
            // Requires the text to appear in one of the two escaped spellings, so a message that
            // silently dropped it would fail too.
            EXPECT_TRUE(both.find("\\033]0;TITLE") != std::string::npos ||
                        both.find("\\u001B]0;TITLE") != std::string::npos)
                << both;
            // Steps from line start to line start. The line break inside the hostile text, if
            // printed raw, would begin a line that has neither of the two accepted openings.
            for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1)
                EXPECT_TRUE(r.err.compare(at, 10, "vantorel: ") == 0 ||
                            r.err.compare(at, 5, "Try '") == 0)
                    << r.err;
        }
    };
    check("C.UTF-8", {}, HoldsControlsAsUtf8);

    // The UTF-8 round comes first because it needs no built locale; skipping here leaves out just
    // the Latin-1 round.
    if (!HaveLocaledef()) GTEST_SKIP() << "localedef is not installed";
    TempDir locales;
    ASSERT_TRUE(BuildLatin1Locale(locales.Path()));
    check(kLatin1Locale, {"LOCPATH=" + locales.Path().string()}, HoldsControls);
}
