// The printer destinations for real: a file, a command, a terminal device, the status codes.
#include "platform/printer/printerdev.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/dospath.h"
#include "platform/process/fatalsignals.h"
#include "platform/text/shellquote.h"
#include "printing/printerport.h"
#include "printing/printerstatus.h"
#include "tests/printtest.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"

namespace {

// A pseudo-terminal: its slave side stands for a printer device without a status.
struct Pty {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::string slave;
    Pty() {
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ptsname(master);
        else
            HangUp();
    }
    ~Pty() { HangUp(); }
    void HangUp() {
        if (master >= 0) close(master);
        master = -1;
    }
};

class Destinations : public ::testing::Test {
protected:
    void SetUp() override { con::Reset(); }
    template <class Body>
    bool Play(Body body) {
        return PlayScript(script, body);
    }
    // One print run of the given lines through the guard on port; false when it could not
    // open.
    bool PrintRun(prn::Ports& ports, std::initializer_list<std::string> lines,
                  prn::Port port = prn::Port::Lpt1) {
        ScreenRun run(ports, port);
        if (!run.Opened()) return false;
        for (const std::string& l : lines)
            if (!run.WriteLine(l, 4)) break;
        run.Close();
        return true;
    }
    bool PromptUp() const {
        return con::GetScreen().Text(10, 3, 32) == "The Printer is not responding.";
    }
    // The reason line under the not-ready prompt, without its trailing blanks.
    static std::string ReasonShown(const con::Screen& s) {
        std::string r = s.Text(12, 3, 78);
        return r.substr(0, r.find_last_not_of(' ') + 1);
    }
    // Waits (up to five seconds) until the status of LPT1 is the given one.
    static bool StatusBecomes(prn::Ports& ports, prn::PrinterState want) {
        for (int i = 0; i < 500; ++i) {
            if (ports.Status(prn::Port::Lpt1).state == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The ready test of the full screen on port, asked afresh; why tells why it is not ready.
    static bool Ready(prn::Ports& ports, prn::Port port, std::string* why = nullptr) {
        const prn::PrinterStatus status = ports.Status(port);
        if (why) *why = status.reason;
        return status.Ready();
    }

    TempDir dir;
    con::ScriptBackend script;
};

TEST(PrinterStatus, DriverStatusBecomesANamedState) {
    using State = prn::PrinterState;
    struct Case {
        int value;
        State state;
    } lp[] = {{0xD8, State::Ready},       // idle, selected, no error
              {0x58, State::Busy},        // busy
              {0xD0, State::Fault},       // error line low
              {0xC0, State::OffLine},     // error line low, deselected
              {0xF0, State::OutOfPaper},  // paper out (with error)
              {0x98, State::Ready}},      // acknowledge pulse
        usb[] = {{0x18, State::Ready},
                 {0x38, State::OutOfPaper},
                 {0x10, State::Fault},
                 {0x08, State::Busy},
                 {0x00, State::OffLine}};
    for (const Case& c : lp) EXPECT_EQ(prn::StatusFromLp(c.value).state, c.state) << c.value;
    for (const Case& c : usb) EXPECT_EQ(prn::StatusFromUsb(c.value).state, c.state) << c.value;

    struct CupsCase {
        int state;
        const char* reasons;
        State bios;
    } cups[] = {{3, "none", prn::PrinterState::Ready},
                {4, "", prn::PrinterState::Ready},
                {3, "toner-low-warning", prn::PrinterState::Ready},
                {5, "paused", prn::PrinterState::Fault},
                {3, "offline-report", prn::PrinterState::OffLine},
                {4, "cover-open-error", prn::PrinterState::Fault},
                {3, "media-empty-error", prn::PrinterState::OutOfPaper},
                {5, "paused,media-needed", prn::PrinterState::OutOfPaper}};
    for (const CupsCase& c : cups)
        EXPECT_EQ(prn::StatusFromCups(c.state, c.reasons).state, c.bios) << c.state << c.reasons;
}

TEST_F(Destinations, AFileIsAppendedToByEachRun) {
    prn::Ports ports({(dir / "out.prn").string(), ""});
    EXPECT_TRUE(Ready(ports, prn::Port::Lpt1));  // not there yet, but it can be made
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun(ports, {"abc", ""})); }));
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun(ports, {"second run"})); }));
    EXPECT_EQ(dir.Read("out.prn"), " abc\r\n    \r\nsecond run\r\n");
    EXPECT_TRUE(Ready(ports, prn::Port::Lpt1));
}

TEST_F(Destinations, ADocumentGoesByTheKindOfItsDestination) {
    const std::string fifo = (dir / "pipe").string(), file = (dir / "sheet.pdf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    using Kind = prn::DocumentTarget::Kind;
    const struct {
        std::string text;
        Kind kind;
        std::string where;
    } kCases[] = {{"cups:office", Kind::Queue, "office"},
                  {"|lpr", Kind::Stream, "|lpr"},
                  {"/dev/null", Kind::Stream, "/dev/null"},
                  {fifo, Kind::Stream, fifo},
                  {file, Kind::File, file}};
    for (const auto& c : kCases) {
        const prn::Ports ports({c.text, ""});
        const prn::DocumentTarget t = ports.DocumentTargetOf(prn::Port::Lpt1);
        EXPECT_EQ(t.kind, c.kind) << c.text;
        EXPECT_EQ(t.where, c.where) << c.text;
    }
}

TEST_F(Destinations, ADocumentFileIsReplacedOnlyWhenCommitted) {
    dir.Write("sheet.pdf", "old");
    prn::Ports ports({(dir / "sheet.pdf").string(), "|cat > '" + (dir / "piped").string() + "'"});
    dos::Files files;
    const prn::DocumentType pdf{"application/pdf", "iso_a4_210x297mm"};
    for (bool commit : {false, true}) {
        auto doc = ports.OpenDocument(prn::Port::Lpt1, pdf, files);
        ASSERT_TRUE(doc) << doc.Error().what;
        ASSERT_TRUE(doc.Value()->Write("%PDF new"));
        if (commit) {
            ASSERT_TRUE(doc.Value()->Commit());
        }
        EXPECT_EQ(dir.Read("sheet.pdf"), commit ? "%PDF new" : "old");
    }
    auto piped = ports.OpenDocument(prn::Port::Lpt2, pdf, files);
    ASSERT_TRUE(piped) << piped.Error().what;
    ASSERT_TRUE(piped.Value()->Write("%PDF piped"));
    ASSERT_TRUE(piped.Value()->Commit());
    EXPECT_EQ(dir.Read("piped"), "%PDF piped");

    prn::Ports folder({dir.Path().string() + "/", ""});
    auto refused = folder.OpenDocument(prn::Port::Lpt1, pdf, files);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().what,
              platform::Quoted(dir.Path().string() + "/") + ": cannot be written (Is a directory)");
}

TEST_F(Destinations, EachPortHasItsOwnDestination) {
    prn::Ports ports({(dir / "missing" / "one.prn").string(), (dir / "two.prn").string()});
    EXPECT_FALSE(Ready(ports, prn::Port::Lpt1));
    EXPECT_TRUE(Ready(ports, prn::Port::Lpt2));
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun(ports, {"to two"}, prn::Port::Lpt2)); }));
    EXPECT_EQ(dir.Read("two.prn"), "to two\r\n");
}

TEST_F(Destinations, AFileThatCannotBeMadeGivesTheNotReadyPrompt) {
    const std::string path = (dir / "missing" / "out.prn").string();
    prn::Ports ports({path, ""});
    bool prompted = false;
    std::string reason;
    script.Check([&](const con::Screen& s) {
        prompted = PromptUp();
        reason = ReasonShown(s);
    });
    script.Type("\x1b");
    bool opened = true;
    ASSERT_TRUE(Play([&] { opened = PrintRun(ports, {"x"}); }));
    EXPECT_TRUE(prompted);
    EXPECT_EQ(reason, ("LPT1 = " + path + ": No such file or directory").substr(0, 76));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::string why;
    EXPECT_FALSE(Ready(ports, prn::Port::Lpt1, &why));
    EXPECT_EQ(why, "No such file or directory");  // the status test says so too
}

// A destination that names nothing prints nowhere: it is a printer that does not respond.
TEST_F(Destinations, ABareCommandOrQueueMarkIsNoPrinter) {
    struct Case {
        std::string destination, reason;
    } cases[] = {{"|", "no command is given"},
                 {"|  ", "no command is given"},
                 {"cups:", "no queue is named"}};
    for (const Case& c : cases) {
        prn::Ports ports({c.destination, ""});
        EXPECT_FALSE(Ready(ports, prn::Port::Lpt1)) << c.destination;
        script = {};
        std::string reason;
        script.Check([&](const con::Screen& s) { reason = ReasonShown(s); }).Type("\x1b");
        bool opened = true;
        ASSERT_TRUE(Play([&] { opened = PrintRun(ports, {"x"}); }));
        EXPECT_FALSE(opened) << c.destination;
        EXPECT_EQ(reason, "LPT1 = " + c.destination + ": " + c.reason);
    }
}

TEST_F(Destinations, AMissingDeviceIsNeverCreated) {
    const std::string dev = "/dev/vantorel-test-missing-lp";
    prn::Ports ports({dev, ""});
    EXPECT_FALSE(Ready(ports, prn::Port::Lpt1));
    script.Type("x").Type("\x1b");
    bool opened = true;
    ASSERT_TRUE(Play([&] { opened = PrintRun(ports, {"x"}); }));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(std::filesystem::exists(dev));
}

TEST_F(Destinations, UnsetPortsFallBackToTheDeviceOrAFile) {
    const prn::Ports ports;
    struct stat st {};
    const prn::PerPort<std::string> devices{"/dev/lp0", "/dev/lp1"}, files{"LPT1.PRN", "LPT2.PRN"};
    for (prn::Port port : prn::kPorts) {
        const std::string& dev = devices[port];
        const std::string& file = files[port];
        const std::string d = ports.DestinationOf(port);
        if (stat(dev.c_str(), &st) == 0)
            EXPECT_EQ(d, dev);
        else
            EXPECT_EQ(d.substr(d.size() - file.size()), file);
    }
}

// A port is read from its name in either case or from its number, and each keeps its own value.
TEST(Port, ReadByNameOrNumberAndKeptApart) {
    struct Case {
        std::string_view text;
        std::optional<prn::Port> port;
    };
    const Case names[] = {{"LPT1", prn::Port::Lpt1},
                          {"lpt2", prn::Port::Lpt2},
                          {"lPt1", prn::Port::Lpt1},
                          {"LPT3", {}},
                          {"LPT1 ", {}},
                          {"LPT", {}},
                          {"", {}},
                          {"LPT12", {}}};
    for (const Case& c : names) {
        const auto parsed = prn::ParsePort(c.text);
        ASSERT_EQ(parsed.Ok(), c.port.has_value()) << c.text;
        if (c.port)
            EXPECT_EQ(parsed.Value(), *c.port);
        else
            EXPECT_EQ(parsed.Error().what,
                      platform::Quoted(c.text, platform::Plain::InQuotes) + " is not LPT1 or LPT2");
    }
    for (prn::Port port : prn::kPorts) EXPECT_EQ(prn::ParsePort(prn::PortName(port)).Value(), port);
    for (int number : {0, 3, -1}) EXPECT_FALSE(prn::PortOfNumber(number)) << number;
    EXPECT_EQ(prn::PortOfNumber(1).Value(), prn::Port::Lpt1);
    EXPECT_EQ(prn::PortOfNumber(2).Value(), prn::Port::Lpt2);

    prn::PerPort<std::string> values;
    values[prn::Port::Lpt2] = "second";
    values[prn::Port::Lpt1] = "first";
    EXPECT_EQ(std::vector<std::string>(values.begin(), values.end()),
              (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(values, (prn::PerPort<std::string>{"first", "second"}));
}

TEST_F(Destinations, ACommandGetsTheBytesOfEachRun) {
    prn::Ports ports({"|cat >> '" + (dir / "piped.prn").string() + "'", ""});
    EXPECT_TRUE(Ready(ports, prn::Port::Lpt1));
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun(ports, {"one", "two"})); }));
    EXPECT_EQ(dir.Read("piped.prn"), " one\r\n two\r\n");
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun(ports, {"three"})); }));
    EXPECT_EQ(dir.Read("piped.prn"), " one\r\n two\r\nthree\r\n");
}

TEST_F(Destinations, AReaderThatEndsEarlyIsARefusedWrite) {
    // The command reads one line, then ends with a complaint: the next write is refused (no
    // SIGPIPE), the printer answers not ready, Esc stops, and the close tells why.
    prn::Ports ports(
        {"|head -n 1 > '" + (dir / "head.prn").string() + "'; echo paper jam >&2; exit 3", ""});
    std::string closing;
    bool prompted = false;
    script.Check([&](const con::Screen&) { prompted = PromptUp(); })
        .Type("\x1b")
        .Check([&](const con::Screen& s) { closing = s.Text(11, 3, 78); })
        .Type("x");
    ASSERT_TRUE(Play([&] {
        ScreenRun run(ports);
        ASSERT_TRUE(run.WriteLine("first", 0));
        ASSERT_TRUE(StatusBecomes(ports, prn::PrinterState::Fault));  // the command has ended
        EXPECT_FALSE(run.WriteLine("second", 0));
        run.Close();
    }));
    EXPECT_TRUE(prompted);
    EXPECT_EQ(dir.Read("head.prn"), "first\r\n");
    EXPECT_EQ(closing.substr(0, closing.find_last_not_of(' ') + 1),
              "the command ended with exit status 3: paper jam");
    EXPECT_TRUE(script.Finished());
}

// A command that has ended is not ready; the prompt tells how it ended.
TEST_F(Destinations, TheReasonOfACommandThatEndedIsShown) {
    prn::Ports ports({"|echo jam >&2; exit 4", ""});
    std::string reason;
    script.Check([&](const con::Screen& s) { reason = ReasonShown(s); }).Type("\x1b");
    script.Type("x");  // the failed close
    ASSERT_TRUE(Play([&] {
        ScreenRun run(ports);
        ASSERT_TRUE(run.Opened());
        ASSERT_TRUE(StatusBecomes(ports, prn::PrinterState::Fault));
        EXPECT_FALSE(run.WriteLine("one", 0));
        run.Close();
    }));
    EXPECT_EQ(reason, "LPT1 = |echo jam >&2; exit 4: the command ended with exit status 4: jam");
}

TEST_F(Destinations, AHaltEndsTheCommandOfAnOpenRun) {
    prn::Ports ports({"|sleep 60", ""});
    std::optional<ScreenRun> run;
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(run.emplace(ports).Opened()); }));
    EXPECT_TRUE(Ready(ports, prn::Port::Lpt1));
    const auto start = std::chrono::steady_clock::now();
    run.reset();  // dropped unfinished, as when the program halts
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Destinations, ATerminalIsADeviceWithoutStatus) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    prn::Ports ports({pty.slave, ""});
    const int master = pty.master;
    EXPECT_TRUE(Ready(ports, prn::Port::Lpt1));  // no status ioctl: ready
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun(ports, {"dev", "\xB0\x01"})); }));
    std::string got;
    char buf[256];
    struct pollfd p {
        master, POLLIN, 0
    };
    while (got.size() < 11 && poll(&p, 1, 2000) > 0) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, " dev\r\n  \xB0\x01\r\n");  // as they are: no line-end translation
}

// The run sends bytes as they are (no output processing), and the line gets its own modes
// back however the run ends: finished, given up, or by a signal that ends the program.
TEST_F(Destinations, ATerminalLineGetsItsModesBack) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    prn::Ports ports({pty.slave, ""});
    const int line = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(line, 0);
    auto processed = [line] {
        struct termios t {};
        return tcgetattr(line, &t) == 0 && (t.c_oflag & OPOST) != 0;
    };
    ASSERT_TRUE(processed());
    struct Case {
        const char* what;
        void (*end)(ScreenRun&);  // null: the run is dropped unfinished
    } cases[] = {
        {"closed", [](ScreenRun& run) { run.Close(); }},
        {"dropped", nullptr},
        {"a fatal signal", [](ScreenRun&) { platform::RunFatalActions(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool during = true, after = false;
        ASSERT_TRUE(Play([&] {
            ScreenRun run(ports);
            ASSERT_TRUE(run.WriteLine("x", 0));
            during = processed();
            if (!c.end) return;
            c.end(run);
            after = processed();
        }));
        EXPECT_FALSE(during);
        EXPECT_TRUE(c.end == nullptr || after);
        EXPECT_TRUE(processed());
    }
    close(line);
}

TEST_F(Destinations, ADeviceThatGoesAwayMidRunIsNotReady) {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    prn::Ports ports({pty.slave, ""});
    const int master = pty.master;
    int prompts = 0;
    auto prompt = [&](const con::Screen&) { prompts += PromptUp(); };
    script.Check(prompt).Type("x").Check(prompt).Type("\x1b");
    bool stopped = false;
    ASSERT_TRUE(Play([&] {
        ScreenRun run(ports);
        ASSERT_TRUE(run.WriteLine("a", 0));
        char buf[16];
        EXPECT_EQ(read(master, buf, sizeof buf), 3);
        pty.HangUp();  // unplugged
        for (const char* line : {"b", "c", "d"}) {
            stopped = !run.WriteLine(line, 0);
            if (stopped) break;
        }
        run.Close();
    }));
    EXPECT_EQ(prompts, 2);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(script.Finished());
}

TEST_F(Destinations, ANamedPipeNeedsAReaderAndNeverKillsTheProgram) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    prn::Ports ports({fifo, ""});
    EXPECT_FALSE(Ready(ports, prn::Port::Lpt1));  // nobody reads it

    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(Ready(ports, prn::Port::Lpt1));
    bool prompted = false;
    script.Check([&](const con::Screen&) { prompted = PromptUp(); }).Type("\x1b");
    ASSERT_TRUE(Play([&] {
        ScreenRun run(ports);
        ASSERT_TRUE(run.WriteLine("one", 0));
        char buf[16];
        EXPECT_EQ(read(reader, buf, sizeof buf), 5);
        close(reader);  // the reader leaves: the next write is refused, with no SIGPIPE
        EXPECT_FALSE(run.WriteLine("two", 0));
        run.Close();
    }));
    EXPECT_TRUE(prompted);
}

// A reader that comes back after the prompt gets the line the pipe refused when the last one
// went.
TEST_F(Destinations, ARefusedLineGoesToTheNextReader) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    prn::Ports ports({fifo, ""});
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string reason;
    script.Check([&](const con::Screen& s) {
        reason = ReasonShown(s);
        reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a new reader
    });
    script.Type("x");
    std::string got;
    ASSERT_TRUE(Play([&] {
        ScreenRun run(ports);
        ASSERT_TRUE(run.WriteLine("one", 0));
        close(reader);
        EXPECT_TRUE(run.WriteLine("two", 0));
        EXPECT_TRUE(run.WriteLine("three", 0));
        char buf[64];
        for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
        run.Close();
    }));
    close(reader);
    EXPECT_EQ(reason, "LPT1 = " + fifo + ": no program reads this named pipe");
    EXPECT_EQ(got, "two\r\nthree\r\n");
}

// The status test of a named pipe keeps the pipe open for the run: a reader that waits for the
// run (cat) gets all of it and its end.
TEST_F(Destinations, ANamedPipesReaderOutlivesTheStatusTest) {
    const std::string fifo = (dir / "fifo").string(), out = (dir / "got").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    prn::Ports ports({fifo, ""});
    std::string sh = "sh", dashc = "-c", cmd = "exec cat '" + fifo + "' > '" + out + "'";
    char* argv[] = {sh.data(), dashc.data(), cmd.data(), nullptr};
    pid_t cat = 0;
    ASSERT_EQ(posix_spawn(&cat, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    EXPECT_TRUE(StatusBecomes(ports, prn::PrinterState::Ready));  // once cat has opened its end
    EXPECT_TRUE(Ready(ports, prn::Port::Lpt1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the user readies the paper
    bool opened = false;
    ASSERT_TRUE(Play([&] { opened = PrintRun(ports, {"one", "two"}); }));
    EXPECT_TRUE(opened);
    int st = 0;
    ASSERT_EQ(waitpid(cat, &st, 0), cat);  // the end of the run is the end of cat's input
    EXPECT_EQ(dir.Read("got"), " one\r\n two\r\n");
}

// A named pipe that stands for a printer which takes bytes only when the test reads them: its
// buffer is one page, and nothing drains it by itself.
struct SlowPrinter {
    explicit SlowPrinter(const std::string& path) : fifo(path) {
        if (mkfifo(path.c_str(), 0600) == 0)
            reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader >= 0) fcntl(reader, F_SETPIPE_SZ, 4096);
    }
    ~SlowPrinter() {
        if (reader >= 0) close(reader);
    }
    // Takes everything the pipe holds now.
    void Drain() {
        char buf[4096];
        for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
    }
    std::string fifo, got;
    int reader = -1;
};

// 100 lines of 100 characters, each a guarded write of run (when given) until a stop: ten times
// the pipe's buffer.
std::string HundredLines(ScreenRun* run, bool* stopped = nullptr) {
    std::string all;
    for (int i = 0; i < 100; ++i) {
        const std::string line =
            std::to_string(i) + std::string(100 - std::to_string(i).size(), '.');
        if (run && !run->WriteLine(line, 0)) {
            if (stopped) *stopped = true;
            break;
        }
        all += line + "\r\n";
    }
    return all;
}

// A command that keeps running after its input has ended is waited for at the end of the run;
// Esc gives it up (the command is ended, and the close says so), while a key that was waiting
// before the run ended stays for the next dialog.
TEST_F(Destinations, TheEndOfARunWaitsForTheCommandUntilEsc) {
    {
        prn::Ports ports({"|sleep 30", ""});
        std::string closing;
        script.TypeAtPoll(3, "\x1b").Check(
            [&](const con::Screen& s) { closing = s.Text(11, 3, 78); });
        script.Type("x");
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun(ports, {"one"})); }));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(closing.substr(0, closing.find_last_not_of(' ') + 1),
                  "the command was ended before it had finished");
        EXPECT_TRUE(script.Finished());
    }
    prn::Ports ports({"|cat > /dev/null; sleep 0.2", ""});
    ASSERT_TRUE(Play([&] {
        ScreenRun run(ports);
        run.WriteUnguardedLine("two");
        con::Keys().push_back(con::key::Char('7'));  // the key that stopped a printout
        run.Close();
    }));
    ASSERT_EQ(con::Keys().size(), 1u);
    EXPECT_EQ(con::Keys().front(), con::key::Char('7'));
}

// A printer that stops taking bytes never freezes the program: after the stall limit it is a
// printer that does not respond, and once it is fixed what it had not taken goes out first.
TEST_F(Destinations, AStalledPrinterGetsThePromptAndLosesNothing) {
    SlowPrinter slow((dir / "slow").string());
    ASSERT_GE(slow.reader, 0);
    prn::Ports ports({slow.fifo, ""}, nullptr, {std::chrono::milliseconds(50)});
    int prompts = 0;
    for (int i = 0; i < 40; ++i)
        script
            .Check([&](const con::Screen&) {
                prompts += PromptUp();
                slow.Drain();  // the printer is fixed
            })
            .Type("x");
    std::string expected;
    ASSERT_TRUE(Play([&] {
        ScreenRun run(ports);
        bool stopped = false;
        expected = HundredLines(&run, &stopped);
        EXPECT_FALSE(stopped);
        run.Close();
    }));
    slow.Drain();
    EXPECT_GE(prompts, 2);
    EXPECT_EQ(slow.got, expected);
}

// Keys are answered while the printer takes nothing: Esc stops the run there.
TEST_F(Destinations, EscStopsARunStuckOnAFullPrinter) {
    SlowPrinter slow((dir / "slow").string());
    ASSERT_GE(slow.reader, 0);
    prn::Ports ports({slow.fifo, ""}, nullptr, {std::chrono::hours(1)});
    // About forty lines fill the buffer; the key arrives while the run waits for room.
    script.TypeAtPoll(60, "\x1b");
    const auto start = std::chrono::steady_clock::now();
    bool stopped = false;
    ASSERT_TRUE(Play([&] {
        ScreenRun run(ports);
        HundredLines(&run, &stopped);
        run.Close();
    }));
    const std::string expected = HundredLines(nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(stopped);
    slow.Drain();
    EXPECT_GE(slow.got.size(), 4000u);
    EXPECT_LT(slow.got.size(), expected.size());
    EXPECT_EQ(slow.got, expected.substr(0, slow.got.size()));
    EXPECT_TRUE(script.Finished());
}

// The unguarded printout waits for a printer that takes nothing, for as long as no key is
// pressed, and never ends the program over it.
TEST_F(Destinations, TheUnguardedPrintoutWaitsUntilAKey) {
    SlowPrinter slow((dir / "slow").string());
    ASSERT_GE(slow.reader, 0);
    prn::Ports ports({slow.fifo, ""}, nullptr, {std::chrono::milliseconds(20)});
    script.TypeAtPoll(60, "k");  // one key test a line: the key comes once the buffer is full
    int lines = 0;
    ASSERT_TRUE(Play([&] {
        ScreenRun run(ports);
        for (; lines < 100; ++lines) {
            run.WriteUnguardedLine(std::string(100, 'd'));
            if (con::KeyPressed()) break;
        }
        run.Close();
    }));
    EXPECT_GE(lines, 39);
    EXPECT_LT(lines, 100);
    EXPECT_EQ(con::ReadKey(), con::key::Char('k'));  // left for the menu
}

}  // namespace
