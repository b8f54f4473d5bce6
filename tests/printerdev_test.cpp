// The printer destinations for real: a file, a command, a terminal device, the status codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/printerdev.h"
#include "platform/scriptbackend.h"
#include "printing/printerport.h"
#include "printing/printers.h"
#include "shell/globals.h"
#include "tests/support/tempdir.h"

namespace {

// Sets an environment variable for the lifetime of the object.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
        prn::ForgetStatus();
    }
    ~EnvVar() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
        prn::ForgetStatus();
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class Destinations : public ::testing::Test {
protected:
    void SetUp() override {
        con::Reset();
        RESETGLOBALS();
    }
    template <class Body>
    bool Play(Body body) {
        con::BackendScope scope(script);
        try {
            body();
        } catch (const con::ScriptEnd&) {
            return false;
        }
        return true;
    }
    // One print run of the given lines through the guard; false when it could not open.
    bool PrintRun(std::initializer_list<std::string> lines) {
        if (!OPENPRINTER()) return false;
        for (const std::string& l : lines) {
            WRITELNTOPRINTER(l, 4);
            if (ASKABORT) break;
        }
        CLOSEPRINTER();
        return true;
    }
    bool PromptUp() const {
        return con::GetScreen().text(10, 3, 32) == "The Printer is not responding.";
    }
    // Waits (up to five seconds) until the status of LPT1 is the given one.
    static bool StatusBecomes(uint8_t want) {
        for (int i = 0; i < 500; ++i) {
            prn::ForgetStatus();
            if (prn::Status(1) == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempDir dir;
    con::ScriptBackend script;
};

TEST(PrinterStatus, DriverStatusBytesBecomeTheBiosMeaning) {
    struct Case {
        int value;
        uint8_t bios;
    } lp[] = {{0xD8, 0x90},   // idle, selected, no error
              {0x58, 0x10},   // busy
              {0xD0, 0x98},   // error line low
              {0xF0, 0xB8},   // paper out (with error)
              {0x98, 0xD0}},  // acknowledge pulse
      usb[] = {{0x18, 0x90}, {0x38, 0xB0}, {0x10, 0x98}, {0x08, 0x80}, {0x00, 0x88}};
    for (const Case& c : lp) EXPECT_EQ(prn::StatusFromLp(c.value), c.bios) << c.value;
    for (const Case& c : usb) EXPECT_EQ(prn::StatusFromUsb(c.value), c.bios) << c.value;

    struct CupsCase {
        int state;
        const char* reasons;
        uint8_t bios;
    } cups[] = {{3, "none", prn::READY},
                {4, "", prn::READY},
                {3, "toner-low-warning", prn::READY},
                {5, "paused", prn::FAULT},
                {3, "offline-report", prn::FAULT},
                {4, "cover-open-error", prn::FAULT},
                {3, "media-empty-error", prn::PAPEROUT},
                {5, "paused,media-needed", prn::PAPEROUT}};
    for (const CupsCase& c : cups)
        EXPECT_EQ(prn::StatusFromCups(c.state, c.reasons), c.bios) << c.state << c.reasons;
}

TEST_F(Destinations, AFileIsAppendedToByEachRun) {
    EnvVar lpt1("VANTOREL_LPT1", (dir / "out.prn").string());
    EXPECT_TRUE(PRINTERREADY(1));  // not there yet, but it can be made
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun({"abc", ""})); }));
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun({"second run"})); }));
    EXPECT_EQ(dir.read("out.prn"), " abc\r\n    \r\nsecond run\r\n");
    EXPECT_TRUE(PRINTERREADY(1));
}

TEST_F(Destinations, EachPortHasItsOwnDestination) {
    EnvVar lpt1("VANTOREL_LPT1", (dir / "missing" / "one.prn").string());
    EnvVar lpt2("VANTOREL_LPT2", (dir / "two.prn").string());
    EXPECT_FALSE(PRINTERREADY(1));
    EXPECT_TRUE(PRINTERREADY(2));
    EXPECT_TRUE(PRINTERREADY(0));  // anything but 1 is LPT2
    PORT = "LPT2";
    ASSERT_TRUE(Play([&] { ASSERT_TRUE(PrintRun({"to two"})); }));
    EXPECT_EQ(dir.read("two.prn"), "to two\r\n");
}

TEST_F(Destinations, AFileThatCannotBeMadeGivesTheNotReadyPrompt) {
    EnvVar lpt1("VANTOREL_LPT1", (dir / "missing" / "out.prn").string());
    bool prompted = false;
    script.check([&](const con::Screen&) { prompted = PromptUp(); }).type("\x1b");
    bool opened = true;
    ASSERT_TRUE(Play([&] { opened = PrintRun({"x"}); }));
    EXPECT_TRUE(prompted);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(ASKABORT);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(Destinations, AMissingDeviceIsNeverCreated) {
    const std::string dev = "/dev/vantorel-test-missing-lp";
    EnvVar lpt1("VANTOREL_LPT1", dev);
    EXPECT_FALSE(PRINTERREADY(1));
    script.type("x").type("\x1b");
    bool opened = true;
    ASSERT_TRUE(Play([&] { opened = PrintRun({"x"}); }));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(std::filesystem::exists(dev));
}

TEST_F(Destinations, UnsetPortsFallBackToTheDeviceOrAFile) {
    unsetenv("VANTOREL_LPT1");
    unsetenv("VANTOREL_LPT2");
    struct stat st {};
    for (int port : {1, 2}) {
        const std::string dev = port == 1 ? "/dev/lp0" : "/dev/lp1";
        const std::string file = port == 1 ? "LPT1.PRN" : "LPT2.PRN";
        const std::string d = prn::DestinationOf(port);
        if (stat(dev.c_str(), &st) == 0)
            EXPECT_EQ(d, dev);
        else
            EXPECT_EQ(d.substr(d.size() - file.size()), file);
    }
}

}  // namespace
