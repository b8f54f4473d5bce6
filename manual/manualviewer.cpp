#include "manual/manualviewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/dospath.h"
#include "platform/halt.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "printing/printerport.h"
#include "printing/printerstatus.h"
#include "app/globals.h"
#include "ui/prompts.h"

namespace manual {

namespace {

constexpr std::string_view MISSING = "VANTOR.DOC must be in the current directory.  Halting...";
constexpr std::string_view MANUAL = "VANTOR.DOC";
constexpr std::string_view PRESSAKEY = "-- Press a Key to Continue --";
constexpr std::size_t MAXLINE = 255;
constexpr int CTRLZ = 26;

// The documentation file read as a DOS text file: lines end with CR LF (a lone CR or LF counts
// too), Ctrl+Z ends the file, and a line is cut at 255 characters with the rest skipped.
class DOCFILE {
public:
    // Opens the first VANTOR.DOC of ManualPlaces(); isOpen() tells whether one was found.
    // Only a regular file counts: a named pipe or a device of that name would hang the open or
    // the reading.
    DOCFILE() : f_(nullptr, &std::fclose) {
        const auto here = dos::HostPath(MANUAL);
        for (const std::string& path :
             ManualPlaces(here.value_or(""), dos::StartDirectory(), dos::ProgramDirectory())) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st {};
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) f_.reset(fdopen(fd, "rb"));
            if (f_) return;
            ::close(fd);
        }
    }
    bool isOpen() const { return f_ != nullptr; }

    bool eof() {
        const int c = peek();
        return c == EOF || c == CTRLZ;
    }

    std::string readLine() {
        std::string line;
        for (;;) {
            const int c = peek();
            if (c == EOF || c == CTRLZ) return line;  // the end stays for eof() to see
            std::getc(f_.get());
            if (c == '\n') return line;
            if (c == '\r') {
                if (peek() == '\n') std::getc(f_.get());
                return line;
            }
            if (line.size() < MAXLINE) line.push_back(static_cast<char>(c));
        }
    }

private:
    int peek() {
        const int c = std::getc(f_.get());
        if (c == EOF) {
            if (std::ferror(f_.get())) platform::IoErrorStop(errno);
            return EOF;
        }
        std::ungetc(c, f_.get());
        return c;
    }

    std::unique_ptr<FILE, decltype(&std::fclose)> f_;
};

// The message stays on the screen for the scripted runs and goes to standard error once the
// terminal is given back.
[[noreturn]] void missing() {
    con::TextColor(3);
    con::WriteLn(MISSING);
    platform::Halt(10, std::string(MISSING));
}

// The stricter ready test of the printout (not busy, selected, no fault) on the port PORT names.
bool PRINTER_READY() { return printing::PrinterNotBusySelected(PORT == "LPT1" ? 1 : 2); }

void readOnScreen() {
    con::TextColor(3);
    con::ClrScr();
    DOCFILE thefile;
    if (!thefile.isOpen()) missing();
    uint8_t q = 1;
    for (;;) {
        if (thefile.eof()) {
            con::TextColor(9);
            con::WriteLn(PRESSAKEY);
            CH = std::string(1, static_cast<char>(con::ReadKey()));
            return;
        }
        const std::string s1 = thefile.readLine();
        con::TextColor(11);
        con::WriteLn(s1);
        ++q;
        if (q % 24 == 0) {  // after every 23 lines
            con::TextColor(9);
            con::Write(PRESSAKEY);
            CH = std::string(1, static_cast<char>(con::ReadKey()));
            con::DelLine();
            con::GotoXY(1, con::WhereY());
            q = 1;
        }
        if (con::KeyPressed()) return;  // the key is left for the main menu
    }
}

void printOut() {
    con::ClrScr();
    con::WriteLn("Please ready the printer");
    ANYKEY = con::ReadKey();
    // The wait ends when the printer is ready after a key; Esc gives the printout up.
    for (;;) {
        con::TextColor(142);
        con::WriteLn("Ready the printer");
        ANYKEY = ui::GetKey();
        if (ANYKEY == 27) return;
        if (PRINTER_READY()) break;
    }
    if (!printing::OpenPrinter()) return;
    DOCFILE thefile;
    if (!thefile.isOpen()) missing();  // the halt gives up the open print run
    while (!thefile.eof()) {
        THELINE = thefile.readLine();
        printing::WriteUnguardedLine(THELINE);
        if (con::KeyPressed()) break;  // the key is left for the main menu
    }
    printing::ClosePrinter();
}

}  // namespace

std::vector<std::string> ManualPlaces(const std::string& current, const std::string& startDir,
                                      const std::string& programDir) {
    std::vector<std::string> places;
    const auto add = [&places](std::string p) {
        if (!p.empty() && std::find(places.begin(), places.end(), p) == places.end())
            places.push_back(std::move(p));
    };
    add(current);
    if (!startDir.empty()) add(startDir + (startDir.back() == '/' ? "" : "/") + std::string(MANUAL));
    if (!programDir.empty()) add(programDir + "/../share/vantorel/" + std::string(MANUAL));
    return places;
}

void ShowManualMenu() {
    con::ClrScr();
    ui::MenuRequest m6 = ui::StandardMenu("What would you like to do?", "",
                                  {"- Print the documentation out",
                                   "- Read the documentation on the screen",
                                   "- Quit to the Main Menu"});
    m6.addPrefix = 1;
    m6.margins = 10;
    ui::PaintBackdrop();
    const int choice = ui::ShowMenu(m6).choice;
    if (choice == 2)
        readOnScreen();
    else if (choice == 1)
        printOut();
}

}  // namespace manual
