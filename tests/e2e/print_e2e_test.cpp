// The real binary's print command: a list to a file destination, a printer that is not ready,
// and Ctrl+C (or SIGTERM) while it prints to a named pipe that is read slowly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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
    // Starts the program with VANTOREL_LPT1 set to lpt1, standard input from /dev/null and
    // standard error into a file; SIGINT and SIGTERM as by default.
    pid_t Start(const std::string& lpt1, const std::vector<std::string>& args) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        posix_spawnattr_setsigdefault(&attr, &stops);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> words = {VANTOREL_BINARY, "print"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<std::string> variables = {"VANTOREL_LPT1=" + lpt1};
        for (char** v = environ; *v; ++v)
            if (std::string_view(*v).substr(0, 14) != "VANTOREL_LPT1=") variables.emplace_back(*v);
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

    TempDir folder;
    const fs::path& dir = folder.path();
};

TEST_F(PrintBinary, PrintsAListToAFileDestination) {
    std::ofstream(dir / "list.csv")
        << "Name,Street,Copies\nAnn Smith,1 Main St,2\nJo,22 Oak Ave,\n";
    const std::string printer = (dir / "printer.prn").string();
    const std::string list = (dir / "list.csv").string();
    EXPECT_EQ(Run(printer, {"--line1", "{Name}", "--line2", "{Street}", list}), 0);
    const std::string ann = OneUpPitch({"Ann Smith", "1 Main St", "", ""}).bytes;
    EXPECT_EQ(e2e::ReadBytes(printer), ann + ann + OneUpPitch({"Jo", "22 Oak Ave", "", ""}).bytes);
    EXPECT_EQ(Said(), "vantorel: 3 labels printed on LPT1 (" + printer + ")\n");
}

TEST_F(PrintBinary, APrinterThatIsNotReadyIsToldAndGivenUp) {
    std::ofstream(dir / "list.csv") << "line1\nAnn\n";
    const std::string printer = (dir / "missing" / "printer.prn").string();
    EXPECT_EQ(Run(printer, {"--wait", "0", (dir / "list.csv").string()}), 3);
    EXPECT_EQ(Said(), "vantorel: LPT1 = " + printer + ": No such file or directory\n"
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

TEST_F(PrintBinary, CtrlCStopsAfterAWholeWrite) {
    const std::vector<std::string> lines = {"Ann Smith", "1 Main St", "Springfield", "USA"};
    const Pitch pitch = OneUpPitch(lines);
    std::ofstream(dir / "list.csv") << "line1,line2,line3,line4\n"
                                    << lines[0] << ',' << lines[1] << ',' << lines[2] << ','
                                    << lines[3] << '\n';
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
        for (std::size_t i = 0; i < pitches; ++i)
            ASSERT_EQ(got.compare(i * pitch.bytes.size(), pitch.bytes.size(), pitch.bytes), 0) << i;
        const std::string rest = got.substr(pitches * pitch.bytes.size());
        EXPECT_EQ(rest, pitch.bytes.substr(0, rest.size()));
        bool atWriteEnd = rest.empty();
        for (std::size_t end : pitch.writeEnds) atWriteEnd = atWriteEnd || end == rest.size();
        EXPECT_TRUE(atWriteEnd) << rest.size();
        EXPECT_EQ(Said(), "vantorel: stopped; " + std::to_string(pitches) + " of " +
                              std::to_string(kCopies) + " labels printed\n");
    }
}

}  // namespace
