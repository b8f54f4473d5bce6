// cups: destinations against a private CUPS scheduler of the test's own: it listens on a unix
// socket in a temporary folder and prints to a file through a filter that copies the bytes.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/commands.h"
#include "pages/render.h"
#include "platform/printer/printerdev.h"
#include "printing/labelprint.h"
#include "printing/pagerun.h"
#include "printing/printerport.h"
#include "printing/printerstatus.h"
#include "tests/printtest.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const char* const CUPSD = "/usr/sbin/cupsd";

class Cups : public ::testing::Test {
protected:
    void SetUp() override {
        if (!prn::CupsAvailable()) GTEST_SKIP() << "built without CUPS or libcups missing";
        if (access(CUPSD, X_OK) != 0 || !FindLpadmin()) GTEST_SKIP() << "no cupsd or lpadmin";
        // The filter runs as the spooler's own user: it must reach the folder.
        fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        const std::string d = dir.Path().string();
        socket_ = d + "/cups.sock";
        for (const char* sub : {"spool", "cache", "state", "tmp", "log"})
            fs::create_directory(dir / sub);
        dir.Write("cupsd.conf", "Listen " + socket_ +
                                    "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                    "    Allow all\n  </Limit>\n</Policy>\n");
        dir.Write("cups-files.conf",
                  "ServerRoot " + d + "\nRequestRoot " + d + "/spool\nCacheDir " + d +
                      "/cache\nStateDir " + d + "/state\nTempDir " + d + "/tmp\nAccessLog " + d +
                      "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d +
                      "/log/page_log\nFileDevice Yes\n"
                      "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n");
        // The first filter gets the document as its sixth argument.
        dir.Write("copyfilter",
                  "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
        fs::permissions(dir / "copyfilter", fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
        dir.Write("raw.ppd", "*PPD-Adobe: \"4.3\"\n*cupsFilter: \"application/vnd.cups-raw 0 " + d +
                                 "/copyfilter\"\n");

        std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
        std::string f = "-f", c = "-c", s = "-s", prog = CUPSD;
        char* argv[] = {prog.data(), f.data(),     c.data(), conf.data(),
                        s.data(),    files.data(), nullptr};
        if (posix_spawn(&cupsd_, CUPSD, nullptr, nullptr, argv, environ) != 0) {
            cupsd_ = 0;
            GTEST_SKIP() << "cupsd does not start";
        }
        for (int i = 0; i < 250 && access(socket_.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (access(socket_.c_str(), F_OK) != 0) GTEST_SKIP() << "cupsd does not listen";

        SetEnv("CUPS_SERVER", socket_);
        UsePorts("cups:labels");
        if (Sh("lpadmin -p labels -E -v file://" + d + "/out.prn -P " + d + "/raw.ppd") != 0)
            GTEST_SKIP() << "the test queue cannot be made";
        con::Reset();
    }

    void TearDown() override {
        ports_.reset();
        if (cupsd_ > 0) {
            kill(cupsd_, SIGCONT);
            kill(cupsd_, SIGTERM);
            int st = 0;
            waitpid(cupsd_, &st, 0);
        }
        unsetenv("CUPS_SERVER");
    }

    // LPT1 prints to destination, its writes stalling for limit at most.
    void UsePorts(const std::string& destination,
                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        ports_.emplace(prn::PerPort<std::string>{destination, ""}, nullptr, prn::RunLimits{limit});
    }
    prn::Ports& Ports() { return *ports_; }
    bool Ready() { return Ports().Status(prn::Port::Lpt1).Ready(); }
    std::optional<prn::Ports> ports_;

    static bool FindLpadmin() {
        return access("/usr/sbin/lpadmin", X_OK) == 0 || access("/usr/bin/lpadmin", X_OK) == 0;
    }
    static void SetEnv(const char* name, const std::string& value) {
        setenv(name, value.c_str(), 1);
    }
    // Runs an administration command against the private scheduler, its output discarded.
    static int Sh(const std::string& cmd) {
        return std::system(("PATH=/usr/sbin:/usr/bin:/bin " + cmd + " >/dev/null 2>&1").c_str());
    }
    // The jobs not yet completed or cancelled on a test queue.
    std::string PendingJobs(const std::string& queue = "labels") {
        std::string out = (dir / "jobs").string();
        [[maybe_unused]] const int listed = std::system(
            ("PATH=/usr/sbin:/usr/bin:/bin lpstat -o " + queue + " > " + out + " 2>/dev/null")
                .c_str());
        return dir.Read("jobs");
    }
    // The bytes the queue delivered, once it has delivered at least n of them (or ten seconds).
    std::string Delivered(std::size_t n) {
        for (int i = 0; i < 500; ++i) {
            std::string got = dir.Read("out.prn");
            if (got.size() >= n) return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return dir.Read("out.prn");
    }
    template <class Body>
    bool Play(Body body) {
        return PlayScript(script, body);
    }
    // A queue that takes PDF and prints to file, its filter putting the job's options on a line
    // before the document.
    void AddPdfQueue(const std::string& name, const std::string& file) {
        const std::string d = dir.Path().string();
        dir.Write("pdffilter",
                  "#!/bin/sh\nprintf 'options: %s\\n' \"$5\"\n"
                  "if [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
        fs::permissions(dir / "pdffilter", fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
        dir.Write("pdf.ppd",
                  "*PPD-Adobe: \"4.3\"\n*cupsFilter: \"application/pdf 0 " + d + "/pdffilter\"\n");
        ASSERT_EQ(
            Sh("lpadmin -p " + name + " -E -v file://" + d + "/" + file + " -P " + d + "/pdf.ppd"),
            0);
    }
    // `vantorel print ARGS` with LPT1 printing to destination; the status, err's text in err.
    int PrintCommand(const std::string& destination, const std::vector<std::string>& args,
                     std::string& err) {
        prn::Ports ports(prn::PerPort<std::string>{destination, ""});
        dos::Files files;
        std::vector<std::string> line = {"print"};
        line.insert(line.end(), args.begin(), args.end());
        std::ostringstream out, errText;
        const int status =
            app::RunCommand(app::ParseCommandLine(line), ports, files, out, errText, {});
        err = errText.str();
        return status;
    }

    TempDir dir;
    std::string socket_;
    pid_t cupsd_ = 0;
    con::ScriptBackend script;
};

TEST_F(Cups, ARunIsOneRawJobDeliveredByteForByte) {
    EXPECT_TRUE(Ready());
    EXPECT_TRUE(printing::PrinterNotBusySelected(Ports(), prn::Port::Lpt1));
    const std::string expected = "    \r\n abc\r\n" + std::string(40, 'x') + "\xB0\x01\r\n";
    ASSERT_TRUE(Play([&] {
        ScreenRun run(Ports());
        EXPECT_TRUE(run.WriteLine("", 4));
        EXPECT_TRUE(run.WriteLine("abc", 4));
        EXPECT_TRUE(run.Write(std::string(40, 'x'), 4));
        EXPECT_TRUE(run.WriteLine("\xB0\x01", 0));
        run.Close();
    }));
    EXPECT_EQ(Delivered(expected.size()), expected);
    EXPECT_TRUE(script.Finished());  // no failure was shown
}

TEST_F(Cups, AStoppedQueueIsNotReady) {
    ASSERT_EQ(Sh("cupsdisable labels"), 0);
    EXPECT_FALSE(Ready());
    ASSERT_EQ(Sh("cupsenable labels"), 0);
    EXPECT_TRUE(Ready());
}

TEST_F(Cups, ARunWithoutBytesOrGivenUpLeavesNoJob) {
    ASSERT_TRUE(Play([&] {
        ScreenRun run(Ports());
        ASSERT_TRUE(run.Opened());
        EXPECT_NE(PendingJobs(), "");  // the run's job is there
        run.Close();                   // stopped before its first byte
    }));
    EXPECT_EQ(PendingJobs(), "");
    ASSERT_TRUE(Play([&] {
        ScreenRun run(Ports());  // dropped unclosed, as when the program halts
        EXPECT_TRUE(run.WriteLine("halted", 0));
        EXPECT_NE(PendingJobs(), "");
    }));
    EXPECT_EQ(PendingJobs(), "");
    EXPECT_TRUE(script.Finished());
}

TEST_F(Cups, AQueueOrSpoolerThatIsNotThereIsAPrinterNotResponding) {
    for (std::string where : {"cups:nosuchqueue", "cups:labels@nospooler"}) {
        if (where.find('@') != std::string::npos) {
            SetEnv("CUPS_SERVER", (dir / "no.sock").string());
            where = "cups:labels";
        }
        UsePorts(where);
        EXPECT_FALSE(Ready()) << where;
        script = {};
        bool prompted = false;
        script.Check([&](const con::Screen& s) {
            prompted = s.Text(10, 3, 32) == "The Printer is not responding.";
        });
        script.Type("\x1b");
        bool opened = true;
        ASSERT_TRUE(Play([&] { opened = ScreenRun(Ports()).Opened(); }));
        EXPECT_TRUE(prompted) << where;
        EXPECT_FALSE(opened) << where;
    }
}

// A spooler that stops taking the job's bytes (here: stopped outright) never holds the program:
// the stall rule brings up the prompt, Esc is answered while the write waits, and the run ends
// with the job cancelled.
TEST_F(Cups, AJobThatTakesNoBytesLeavesTheProgramFree) {
    UsePorts("cups:labels", std::chrono::milliseconds(200));
    int prompts = 0;
    std::string closing;
    auto prompt = [&](const con::Screen& s) {
        prompts += s.Text(10, 3, 32) == "The Printer is not responding.";
    };
    script.Check(prompt).Type("x");  // the stall: go on
    script.TypeAtPoll(5, "\x1b");    // pressed while the write waits again
    script.Check(prompt).Type("x");  // the spooler does not answer: the prompt, run stopped
    script.TypeAtPoll(3, "\x1b");    // the end of the run waits for the job: given up
    script.Check([&](const con::Screen& s) { closing = s.Text(11, 3, 78); }).Type("x");
    const auto start = std::chrono::steady_clock::now();
    int lines = 0;
    bool stopped = false;
    ASSERT_TRUE(Play([&] {
        ScreenRun run(Ports());
        EXPECT_TRUE(run.WriteLine("first", 0));
        kill(cupsd_, SIGSTOP);
        for (; lines < 40000 && !stopped; ++lines)
            stopped = !run.WriteLine(std::string(250, 'z'), 0);
        run.Close();
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    kill(cupsd_, SIGCONT);
    EXPECT_EQ(prompts, 2);
    EXPECT_LT(lines, 40000);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(closing.substr(0, closing.find_last_not_of(' ') + 1),
              "the job was cancelled before the spooler had taken it");
    EXPECT_TRUE(script.Finished());
}

// The print command sends sheets as a PDF job with the sheet's paper size, and continuous stock
// as raw bytes; a queue that takes neither PDF nor PostScript is told and gets nothing.
TEST_F(Cups, ThePrintCommandSendsSheetsAsPdfAndContinuousAsRawBytes) {
    if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
    AddPdfQueue("sheets", "out.pdf");
    const std::string list = dir.Write("list.csv", "name,town\nAnn,Leeds\nBob,York\n").string();
    std::string err;
    ASSERT_EQ(PrintCommand("cups:sheets", {"-q", "--stock", "sheet:Avery L7160", list}, err), 0)
        << err;
    std::string got;
    for (int i = 0; i < 500 && got.find("%%EOF") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = dir.Read("out.pdf");
    }
    const std::size_t lineEnd = got.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << got;
    EXPECT_NE(got.substr(0, lineEnd).find("media=iso_a4_210x297mm"), std::string::npos)
        << got.substr(0, lineEnd);
    EXPECT_EQ(got.substr(lineEnd + 1, 5), "%PDF-");

    EXPECT_EQ(PrintCommand("cups:labels", {"-q", "--stock", "sheet:Avery L7160", list}, err),
              app::kExitFailed);
    EXPECT_NE(err.find("cups:labels: the queue takes neither PDF nor PostScript"),
              std::string::npos)
        << err;
    ASSERT_EQ(PrintCommand("cups:labels", {"-q", "--stock", "continuous", list}, err), 0) << err;
    const std::string pitches =
        " Ann\r\nLeeds\r\n    \r\n    \r\n\r\n\r\n Bob\r\nYork\r\n    \r\n    \r\n\r\n\r\n";
    EXPECT_EQ(Delivered(pitches.size()), pitches);
}

// Pages given up once the job has begun to go to the queue leave no job there and deliver
// nothing.
TEST_F(Cups, PagesGivenUpMidwayCancelTheJob) {
    if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
    AddPdfQueue("sheets", "out.pdf");
    prn::Ports ports(prn::PerPort<std::string>{"cups:sheets", ""});
    dos::Files files;
    std::string err;
    EXPECT_EQ(PagesGivenUpMidway(ports, files, "", err, 2000), app::kExitFailed);
    EXPECT_EQ(err, "vantorel: list.csv: no longer reads as it did\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(PendingJobs("sheets"), "");
    EXPECT_EQ(dir.Read("out.pdf"), "");
}

// A queue that is stopped would hold the job: on either stock the print command waits for it
// as for a printer that is not ready, then gives up with nothing left on the queue. A cups:
// that names no queue is told in the same words on both stocks.
TEST_F(Cups, ThePrintCommandWaitsForAStoppedQueueOnEitherStock) {
    if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
    AddPdfQueue("sheets", "out.pdf");
    ASSERT_EQ(Sh("cupsdisable labels sheets"), 0);
    const std::string label = dir.Write("A.LBL", std::string(164, ' ')).string();
    const struct {
        const char* destination;
        const char* stock;
        const char* reason;
    } cases[] = {
        {"cups:sheets", "sheet:Avery L7160", "LPT1 = cups:sheets: the queue is stopped; waiting"},
        {"cups:labels", "continuous", "LPT1 = cups:labels: the queue is stopped; waiting"},
        {"cups:", "sheet:Avery L7160", "LPT1 = cups:: no queue is named; waiting"},
        {"cups:", "continuous", "LPT1 = cups:: no queue is named; waiting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.destination) + " on " + c.stock);
        std::string err;
        EXPECT_EQ(PrintCommand(c.destination, {"--wait", "1", "--stock", c.stock, label}, err),
                  app::kExitNotReady);
        EXPECT_NE(err.find(std::string("vantorel: ") + c.reason + "\n"), std::string::npos) << err;
        EXPECT_NE(err.find("vantorel: LPT1 still not ready after 1 second; "), std::string::npos)
            << err;
        EXPECT_EQ(err.find("printed on"), std::string::npos) << err;
    }
    EXPECT_EQ(PendingJobs(), "");
}

// A spooler that takes connections but never answers (stopped outright) holds the print command
// on neither stock: it gives up after the wait, and a stop signal ends the wait at once.
TEST_F(Cups, ThePrintCommandLeavesASpoolerThatDoesNotAnswer) {
    if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
    AddPdfQueue("sheets", "out.pdf");
    const std::string label = dir.Write("A.LBL", std::string(164, ' ')).string();
    // A signal that comes outside the command's own handling is dropped, not the test's end.
    struct sigaction noted = {};
    struct sigaction before = {};
    noted.sa_handler = [](int) {};
    sigaction(SIGINT, &noted, &before);
    kill(cupsd_, SIGSTOP);  // the fixture lets it go on before it ends it
    const struct {
        const char* destination;
        const char* stock;
        const char* wait;
        bool signal;
        int status;
        const char* said;
    } cases[] = {
        {"cups:sheets", "sheet:Avery L7160", "1", false, app::kExitNotReady,
         "LPT1 = cups:sheets: the print spooler does not answer; waiting\n"},
        {"cups:labels", "continuous", "1", false, app::kExitNotReady,
         "LPT1 = cups:labels: the print spooler does not answer; waiting\n"},
        {"cups:sheets", "sheet:Avery L7160", "600", true, 128 + SIGINT, "stopped; nothing printed"},
        {"cups:labels", "continuous", "600", true, 128 + SIGINT, "stopped; 0 of 1 label printed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.destination) + " --wait " + c.wait);
        std::atomic<bool> done{false};
        std::thread stopper;  // Ctrl+C, again after the second libcups may take to see it
        if (c.signal)
            stopper = std::thread([&done] {
                for (int i = 0; i < 20 && !done; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                    if (!done) kill(getpid(), SIGINT);
                }
            });
        const auto start = std::chrono::steady_clock::now();
        std::string err;
        EXPECT_EQ(PrintCommand(c.destination, {"--wait", c.wait, "--stock", c.stock, label}, err),
                  c.status);
        const auto took = std::chrono::steady_clock::now() - start;
        done = true;
        if (stopper.joinable()) stopper.join();
        EXPECT_LT(took, std::chrono::seconds(15));
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
    sigaction(SIGINT, &before, nullptr);
}

// On the full screen, sheet and roll stock to a stopped queue meet the not-ready prompt before
// anything is sent, as continuous stock does; Esc there sends nothing.
TEST_F(Cups, TheFullScreenPromptsForAStoppedQueueOnPageStock) {
    if (!pages::HavePageSupport()) GTEST_SKIP() << pages::kNoPageSupport;
    ASSERT_EQ(Sh("cupsdisable labels"), 0);
    printing::PortStocks stocks;
    stocks.stocks[prn::Port::Lpt1] = pages::ParseStock("roll:89x28").Value();
    labels::CurrentLabel current{{"Jo", "1 Main St", "Town", ""}, "C:\\JO.LBL"};
    dos::Files files;
    std::string trouble, note;
    script.Key(con::key::Enter).Type("1\r").Type(" ");
    script.Check([&](const con::Screen& s) {
        trouble = s.Text(10, 3, 32) == "The Printer is not responding." ? s.Text(12) : "";
    });
    script.Type("\x1b");
    script.Check([&](const con::Screen& s) { note = s.Text(22); }).Key(con::key::Down);
    script.Key(con::key::Enter);
    ASSERT_TRUE(Play([&] {
        printing::PrintLabels({Ports(), prn::Port::Lpt1, printing::Across::One, stocks, files},
                              current);
    }));
    EXPECT_NE(trouble.find("LPT1 = cups:labels: the queue is stopped"), std::string::npos)
        << trouble;
    EXPECT_NE(note.find(printing::kNothingSent), std::string::npos) << note;
    EXPECT_EQ(PendingJobs(), "");
    EXPECT_TRUE(script.Finished());
}

}  // namespace
