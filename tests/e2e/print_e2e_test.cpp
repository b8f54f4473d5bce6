// The real binary's print command: a list to a file destination, a printer that is not ready,
// and Ctrl+C (SIGTERM, SIGHUP) while it prints to a named pipe that is read slowly, to a
// command that takes nothing, and while it draws pages.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tmux_pane.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A label's lines as one pitch of 1-up stock: each line right-aligned in 4 columns, two empty
// lines after; and where each of its writes ends (a line's text and its line end are two).
struct Pitch {
    std::string bytes;
    std::vector<std::size_t> writeEnds;
};

Pitch OneUpPitch(const std::vector<std::string>& lines) {
    Pitch pitch;
    auto add = [&pitch](const std::string& piece) {
        pitch.bytes += piece;
        pitch.writeEnds.push_back(pitch.bytes.size());
    };
    for (const std::string& line : lines) {
        add(std::string(line.size() < 4 ? 4 - line.size() : 0, ' ') + line);
        add("\r\n");
    }
    add("\r\n");
    add("\r\n");
    return pitch;
}

// The null-terminated array of the strings' characters that exec wants.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

class PrintBinary : public ::testing::Test {
protected:
    // Starts the program with VANTOREL_LPT1 set to lpt1 (empty: unset), VANTOREL_SETTINGS to
    // settings (empty: no settings file), standard input from /dev/null and standard error
    // into a file; the signals the tests send as by default.
    pid_t Start(const std::string& lpt1, const std::vector<std::string>& args) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t stops;
        sigemptyset(&stops);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1}) sigaddset(&stops, sig);
        posix_spawnattr_setsigdefault(&attr, &stops);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> words = {VANTOREL_BINARY};
        if (args.empty() || args[0] != "--settings") words.push_back("print");
        words.insert(words.end(), args.begin(), args.end());
        std::vector<std::string> variables = {"VANTOREL_LPT1=" + lpt1,
                                              "VANTOREL_SETTINGS=" + settings};
        for (char** v = environ; *v; ++v) {
            const std::string_view variable(*v);
            if (variable.substr(0, 14) != "VANTOREL_LPT1=" &&
                variable.substr(0, 18) != "VANTOREL_SETTINGS=")
                variables.emplace_back(*v);
        }
        pid_t pid = -1;
        if (posix_spawn(&pid, VANTOREL_BINARY, &actions, &attr, Pointers(words).data(),
                        Pointers(variables).data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        return pid;
    }

    static int ExitStatus(int waitStatus) {
        return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    }

    int Run(const std::string& lpt1, const std::vector<std::string>& args) {
        const pid_t pid = Start(lpt1, args);
        if (pid < 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return ExitStatus(status);
    }

    std::string Said() const { return e2e::ReadBytes((dir / "stderr").string()); }
    std::string settings;  // the settings file the program is told to read

    // Waits up to ten seconds for the program to end: its exit status, or -1 (it is killed).
    static int WaitEnd(pid_t pid) {
        int status = 0;
        for (int i = 0; i < 1000; ++i, usleep(10000))
            if (waitpid(pid, &status, WNOHANG) == pid) return ExitStatus(status);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    // A list of one label of long lines, so that few copies fill any pipe.
    std::string LongLabelList() const {
        const std::string line(40, 'W');
        std::ofstream(dir / "long.csv")
            << "line1,line2,line3,line4\n"
            << line << ',' << line << ',' << line << ',' << line << '\n';
        return (dir / "long.csv").string();
    }

    TempDir folder;
    const fs::path& dir = folder.Path();
};

// The settings file names the ports' destinations and the default port; a fault in it is told
// once, and --settings shows where each setting came from.
TEST_F(PrintBinary, TheSettingsFileNamesTheDestinationAndTheDefaultPort) {
    std::ofstream(dir / "list.csv") << "Name\nAnn\n";
    const std::string two = (dir / "two.prn").string();
    settings = (dir / "vantorel.toml").string();
    std::ofstream(settings) << "[ports]\nLPT2 = \"" << two
                            << "\"\ndefault = \"LPT2\"\nLPT3 = \"x\"\n";
    EXPECT_EQ(Run("", {"--line1", "{Name}", (dir / "list.csv").string()}), 0);
    EXPECT_EQ(e2e::ReadBytes(two), OneUpPitch({"Ann", "", "", ""}).bytes);
    EXPECT_EQ(Said(), "vantorel: " + settings +
                          ":4: ports.LPT3 is not a setting\n"
                          "vantorel: 1 label printed to " +
                          two + "\n");

    EXPECT_EQ(Run("/dev/null", {"--settings"}), 0);
    const std::string shown = e2e::ReadBytes((dir / "stdout").string());
    EXPECT_NE(shown.find("LPT1 = \"/dev/null\"  # from VANTOREL_LPT1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("LPT2 = \"" + two + "\"  # from " + settings + ":2"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("escdelay = 25  # default"), std::string::npos) << shown;
}

TEST_F(PrintBinary, PrintsAListToAFileDestination) {
    std::ofstream(dir / "list.csv")
        << "Name,Street,Copies\nAnn Smith,1 Main St,2\nJo,22 Oak Ave,\n";
    const std::string printer = (dir / "printer.prn").string();
    const std::string list = (dir / "list.csv").string();
    EXPECT_EQ(Run(printer, {"--line1", "{Name}", "--line2", "{Street}", list}), 0);
    const std::string ann = OneUpPitch({"Ann Smith", "1 Main St", "", ""}).bytes;
    EXPECT_EQ(e2e::ReadBytes(printer), ann + ann + OneUpPitch({"Jo", "22 Oak Ave", "", ""}).bytes);
    EXPECT_EQ(Said(), "vantorel: 3 labels printed to " + printer + "\n");
}

TEST_F(PrintBinary, APrinterThatIsNotReadyIsToldAndGivenUp) {
    std::ofstream(dir / "list.csv") << "line1\nAnn\n";
    const std::string printer = (dir / "missing" / "printer.prn").string();
    EXPECT_EQ(Run(printer, {"--wait", "0", (dir / "list.csv").string()}), 3);
    EXPECT_EQ(Said(), "vantorel: LPT1 = " + printer +
                          ": No such file or directory\n"
                          "vantorel: LPT1 not ready; 0 of 1 label printed\n");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// Reads the named pipe slowly while the program prints to it, sends sig once some of the output
// has come, and reads on until the program has closed the pipe; what was read.
std::string ReadSlowlyAndStop(int reader, pid_t pid, int sig, int& waitStatus) {
    std::string got;
    bool sent = false, ended = false;
    char buffer[512];
    for (int rounds = 0; rounds < 20000; ++rounds) {
        pollfd p{reader, POLLIN, 0};
        poll(&p, 1, 20);
        const ssize_t n = read(reader, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        if (n == 0 && ended) break;  // no writer left and nothing more in the pipe
        if (!sent && got.size() >= 8192) {
            kill(pid, sig);
            sent = true;
        }
        if (!ended && waitpid(pid, &waitStatus, WNOHANG) == pid) ended = true;
        usleep(2000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &waitStatus, 0);
        ADD_FAILURE() << "the program did not end";
    }
    return got;
}

// What follows the whole pitches at the start of got, checked to be the start of one more.
std::string AfterWholePitches(const std::string& got, const Pitch& pitch) {
    const std::size_t pitches = got.size() / pitch.bytes.size();
    for (std::size_t i = 0; i < pitches; ++i)
        EXPECT_EQ(got.compare(i * pitch.bytes.size(), pitch.bytes.size(), pitch.bytes), 0) << i;
    std::string rest = got.substr(pitches * pitch.bytes.size());
    EXPECT_EQ(rest, pitch.bytes.substr(0, rest.size()));
    return rest;
}

TEST_F(PrintBinary, CtrlCStopsAfterAWholeWrite) {
    const std::vector<std::string> lines = {"Ann Smith", "1 Main St", "Springfield", "USA"};
    const Pitch pitch = OneUpPitch(lines);
    std::ofstream(dir / "list.csv")
        << "line1,line2,line3,line4\n"
        << lines[0] << ',' << lines[1] << ',' << lines[2] << ',' << lines[3] << '\n';
    constexpr long kCopies = 20000;  // far more than a pipe holds
    struct Case {
        int sig;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        const fs::path fifo = dir / ("printer" + std::to_string(c.sig));
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The reader is there first: a named pipe nobody reads is a printer that is not ready.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const pid_t pid =
            Start(fifo.string(), {"-n", std::to_string(kCopies), (dir / "list.csv").string()});
        ASSERT_GT(pid, 0);
        int waitStatus = 0;
        const std::string got = ReadSlowlyAndStop(reader, pid, c.sig, waitStatus);
        close(reader);
        EXPECT_EQ(ExitStatus(waitStatus), c.status);

        // Whole pitches, then the writes of the pitch under way, each one whole.
        const std::size_t pitches = got.size() / pitch.bytes.size();
        ASSERT_LT(pitches, static_cast<std::size_t>(kCopies));
        const std::string rest = AfterWholePitches(got, pitch);
        bool atWriteEnd = rest.empty();
        for (std::size_t end : pitch.writeEnds) atWriteEnd = atWriteEnd || end == rest.size();
        EXPECT_TRUE(atWriteEnd) << rest.size();
        EXPECT_EQ(Said(), "vantorel: stopped; " + std::to_string(pitches) + " of " +
                              std::to_string(kCopies) + " labels printed\n");
    }
}

// -o to a FIFO gets the bytes as they are made, so a stop leaves the pitches sent whole there (and
// the writes of the one under way) and says how many labels went.
TEST_F(PrintBinary, AStopWhileAFifoIsWrittenSaysWhatWent) {
    const Pitch pitch = OneUpPitch({"Ann Smith", "1 Main St", "Springfield", "USA"});
    std::ofstream(dir / "list.csv")
        << "line1,line2,line3,line4\nAnn Smith,1 Main St,Springfield,USA\n";
    const fs::path fifo = dir / "out.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    constexpr long kCopies = 20000;  // far more than a pipe holds
    const pid_t pid = Start("", {"--stock", "continuous", "-o", fifo.string(), "-n",
                                 std::to_string(kCopies), (dir / "list.csv").string()});
    ASSERT_GT(pid, 0);
    int waitStatus = 0;
    const std::string got = ReadSlowlyAndStop(reader, pid, SIGINT, waitStatus);
    close(reader);
    EXPECT_EQ(ExitStatus(waitStatus), 130);
    const std::size_t pitches = got.size() / pitch.bytes.size();
    ASSERT_LT(pitches, static_cast<std::size_t>(kCopies));
    AfterWholePitches(got, pitch);
    EXPECT_EQ(Said(), "vantorel: stopped; " + std::to_string(pitches) + " of " +
                          std::to_string(kCopies) + " labels written to " + fifo.string() + "\n");
}

// The process id a printing command wrote to path (waited for up to five seconds), or 0.
pid_t CommandPid(const fs::path& path) {
    pid_t pid = 0;
    for (int i = 0; i < 500 && pid == 0; ++i) {
        std::ifstream(path) >> pid;
        if (pid == 0) usleep(10000);
    }
    return pid;
}

// True once the process is gone or a zombie, waiting up to five seconds.
bool EndsSoon(pid_t pid) {
    for (int i = 0; i < 500; ++i, usleep(10000)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t paren = text.rfind(')');
        if (paren == std::string::npos || text.compare(paren + 2, 1, "Z") == 0) return true;
    }
    return false;
}

// SIGQUIT would leave a core file where the tests run.
class NoCoreFiles {
public:
    NoCoreFiles() {
        getrlimit(RLIMIT_CORE, &saved_);
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreFiles() { setrlimit(RLIMIT_CORE, &saved_); }

private:
    rlimit saved_{};
};

// A signal that ends the program while a printing command is at work ends the command's
// processes too: a spooler must not get half a run as a finished job.
TEST_F(PrintBinary, EverySignalThatEndsItEndsThePrintingCommand) {
    NoCoreFiles noCores;
    std::ofstream(dir / "list.csv") << "line1\nAnn\n";
    for (int sig : {SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1}) {
        SCOPED_TRACE(sig);
        const fs::path pidFile = dir / ("command" + std::to_string(sig));
        const pid_t pid = Start("|echo $$ > '" + pidFile.string() + "'; exec sleep 120",
                                {(dir / "list.csv").string()});
        ASSERT_GT(pid, 0);
        const pid_t command = CommandPid(pidFile);
        ASSERT_GT(command, 0) << "the printing command did not start";
        kill(pid, sig);
        EXPECT_EQ(WaitEnd(pid), 128 + sig);
        const bool ended = EndsSoon(command);
        EXPECT_TRUE(ended) << "the printing command outlived the program";
        if (!ended) kill(command, SIGKILL);
    }
}

// A pseudo-terminal's slave side as the printer; the master is never read, so the run stalls.
struct PtyLine {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    int slave = -1;
    std::string path;
    PtyLine() {
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        path = ptsname(master);
        slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PtyLine() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    bool Processed() const {
        termios t{};
        return tcgetattr(slave, &t) == 0 && (t.c_oflag & OPOST) != 0;
    }
};

// Printing to a terminal line turns its output processing off; however the program ends, the
// line gets its modes back.
TEST_F(PrintBinary, ATerminalLineGetsItsModesBack) {
    NoCoreFiles noCores;
    const std::string list = LongLabelList();
    struct Case {
        std::vector<int> signals;
        int status;
    } cases[] = {{{SIGHUP}, 128 + SIGHUP}, {{SIGQUIT}, 128 + SIGQUIT}, {{SIGINT, SIGINT}, 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signals.front());
        PtyLine line;
        ASSERT_GE(line.slave, 0);
        ASSERT_TRUE(line.Processed());
        const pid_t pid = Start(line.path, {"-n", "30000", list});
        ASSERT_GT(pid, 0);
        bool changed = false;
        for (int i = 0; i < 500 && !changed; ++i, usleep(10000)) changed = !line.Processed();
        EXPECT_TRUE(changed);
        usleep(200000);  // the line's buffer fills: the run waits on a write
        for (int sig : c.signals) {
            kill(pid, sig);
            usleep(200000);
        }
        EXPECT_EQ(WaitEnd(pid), c.status);
        EXPECT_TRUE(line.Processed());
    }
}

// The time since start in milliseconds.
long MsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
}

// True once no process of the group is left, waiting up to a second.
bool GroupGone(pid_t group) {
    for (int i = 0; i < 100; ++i, usleep(10000))
        if (kill(-group, 0) != 0 && errno == ESRCH) return true;
    return false;
}

// A command that reads nothing and would end by itself only after 8 s: every stop signal ends
// the run at once, whether a write is stalled (the command's input is full) or print waits for
// the command to finish, ends the command's processes and says what was printed.
TEST_F(PrintBinary, EveryStopSignalEndsARunOnACommandThatTakesNothingAtOnce) {
    std::ofstream(dir / "list.csv") << "line1\nAnn Lee\n";
    struct Case {
        int sig;
        long copies;  // 30000 fill the command's input; 2 fit, and the command is waited for
    } cases[] = {{SIGINT, 30000}, {SIGTERM, 30000}, {SIGHUP, 30000},
                 {SIGINT, 2},     {SIGTERM, 2},     {SIGHUP, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sig) + " with " + std::to_string(c.copies) + " copies");
        const fs::path pidFile =
            dir / ("command" + std::to_string(c.sig) + "-" + std::to_string(c.copies) + ".pid");
        const std::string command = "|echo $$ > '" + pidFile.string() + "'; exec sleep 8";
        const pid_t pid =
            Start(command, {"-n", std::to_string(c.copies), (dir / "list.csv").string()});
        ASSERT_GT(pid, 0);
        const pid_t commandPid = CommandPid(pidFile);
        ASSERT_GT(commandPid, 0) << "the printing command did not start";
        usleep(200000);  // the run is under way: a write waits, or the command is waited for
        const auto signalled = std::chrono::steady_clock::now();
        kill(pid, c.sig);
        EXPECT_EQ(WaitEnd(pid), 128 + c.sig);
        EXPECT_LT(MsSince(signalled), 1500) << "not at once (the command ends by itself at 8 s)";
        EXPECT_TRUE(GroupGone(commandPid)) << "the printing command outlived the run";
        if (!GroupGone(commandPid)) kill(-commandPid, SIGKILL);

        const std::string said = Said();
        const std::string givenUp =
            "vantorel: LPT1 = " + command + ": the command was ended before it had finished\n";
        const std::size_t at = said.find(givenUp);
        ASSERT_NE(at, std::string::npos) << said;
        long printed = -1, total = -1;
        char rest[64] = {};
        ASSERT_EQ(
            std::sscanf(said.c_str() + at + givenUp.size(),
                        "vantorel: stopped; %ld of %ld labels %63[^\n]", &printed, &total, rest),
            3)
            << said;
        EXPECT_EQ(total, c.copies);
        EXPECT_STREQ(rest, "printed");
        if (c.copies == 2)
            EXPECT_EQ(printed, 2);
        else
            EXPECT_LT(printed, c.copies);
    }
}

// The names in the folder that begin with prefix.
std::vector<std::string> NamesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// A stop while pages are drawn gives the job up as a stop while the list is read does: the
// temporary beside the output is removed and the old file kept.
TEST_F(PrintBinary, AStopWhilePagesAreDrawnWritesNothing) {
    {
        std::ofstream list(dir / "rows.csv");
        list << "line1,line2\n";
        for (int i = 0; i < 60000; ++i) list << "Name " << i << ",Street " << i << '\n';
    }
    const fs::path out = dir / "out.pdf";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::ofstream(out) << "old";
        const pid_t pid =
            Start("", {"--stock", "roll:89x28", "-o", out.string(), (dir / "rows.csv").string()});
        ASSERT_GT(pid, 0);
        // The temporary is made as the first page is drawn.
        bool drawing = false;
        int status = 0;
        for (int i = 0; i < 2000 && !drawing; ++i, usleep(5000)) {
            drawing = NamesStartingWith(dir, ".vantorel.tmp").size() == 1;
            if (!drawing && waitpid(pid, &status, WNOHANG) == pid) {
                if (Said().find("no page support") != std::string::npos)
                    GTEST_SKIP() << "this build has no page support";
                FAIL() << "ended before the pages were drawn: " << Said();
            }
        }
        ASSERT_TRUE(drawing);
        const auto signalled = std::chrono::steady_clock::now();
        kill(pid, sig);
        EXPECT_EQ(WaitEnd(pid), 128 + sig);
        EXPECT_LT(MsSince(signalled), 1000);
        EXPECT_EQ(Said(), "vantorel: stopped; nothing written to " + out.string() + "\n");
        EXPECT_EQ(e2e::ReadBytes(out.string()), "old");
        EXPECT_EQ(NamesStartingWith(dir, "out.pdf"), std::vector<std::string>{"out.pdf"});
        EXPECT_TRUE(NamesStartingWith(dir, ".vantorel.").empty());
    }
}

// Pages sent to a command that takes nothing: a stop ends the command and says the document
// did not go whole.
TEST_F(PrintBinary, AStopWhilePagesGoToACommandThatTakesNothingEndsIt) {
    std::ofstream(dir / "list.csv") << "line1\nAnn Lee\n";
    const fs::path pidFile = dir / "command.pid";
    const std::string command = "|echo $$ > '" + pidFile.string() + "'; exec sleep 8";
    // Far more than the command's input holds.
    const pid_t pid =
        Start(command, {"--stock", "roll:89x28", "-n", "20000", (dir / "list.csv").string()});
    ASSERT_GT(pid, 0);
    const pid_t commandPid = CommandPid(pidFile);
    if (commandPid == 0 && Said().find("no page support") != std::string::npos)
        GTEST_SKIP() << "this build has no page support";
    ASSERT_GT(commandPid, 0) << Said();
    usleep(200000);
    const auto signalled = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitEnd(pid), 128 + SIGTERM);
    EXPECT_LT(MsSince(signalled), 1500);
    EXPECT_TRUE(GroupGone(commandPid));
    if (!GroupGone(commandPid)) kill(-commandPid, SIGKILL);
    EXPECT_EQ(Said(), "vantorel: stopped; LPT1 (" + command + ") did not get the whole document\n");
}

}  // namespace
