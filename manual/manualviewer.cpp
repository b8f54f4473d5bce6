#include "manual/manualviewer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/dospath.h"
#include "platform/process/exitcodes.h"
#include "platform/process/halt.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "printing/printerport.h"
#include "printing/printerstatus.h"
#include "ui/colours.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "ui/prompts.h"

namespace manual {

namespace {

constexpr std::string_view kMissing = "VANTOR.DOC must be in the current directory.  Halting...";
constexpr std::string_view kManualName = "VANTOR.DOC";
constexpr std::string_view kPressAKey = "-- Press a Key to Continue --";
constexpr std::size_t kMaxLine = 255;
constexpr int kCtrlZ = 26;
// More than any manual holds: the rest of a larger file is not read.
constexpr std::size_t kMaxManual = 16 << 20;

// The documentation file read as a DOS text file: lines end with CR LF (a lone CR or LF counts
// too), Ctrl+Z ends the file, and a line is cut at 255 characters with the rest skipped.
class ManualFile {
public:
    // Reads the first VANTOR.DOC of ManualPlaces() through the file layer; IsOpen() tells
    // whether one was found. Only a regular file counts: a named pipe or a device of that name
    // would hang the reading. A read error of the disk stops the program.
    explicit ManualFile(const dos::Files& files) {
        const auto here = files.HostPath(kManualName);
        for (const std::string& path :
             ManualPlaces(here.value_or(""), files.StartDirectory(), files.ProgramDirectory())) {
            auto read = files.ReadHostFile(path, kMaxManual);
            if (read) {
                text_ = std::move(read).Value();
                return;
            }
            if (read.Error().code == EIO) platform::IoErrorStop(EIO);
        }
    }
    bool IsOpen() const { return text_.has_value(); }

    bool AtEnd() const {
        const int c = Peek();
        return c == EOF || c == kCtrlZ;
    }

    std::string ReadLine() {
        std::string line;
        for (;;) {
            const int c = Peek();
            if (c == EOF || c == kCtrlZ) return line;  // the end stays for AtEnd() to see
            ++at_;
            if (c == '\n') return line;
            if (c == '\r') {
                if (Peek() == '\n') ++at_;
                return line;
            }
            if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
        }
    }

private:
    int Peek() const {
        return at_ < text_->size() ? static_cast<unsigned char>((*text_)[at_]) : EOF;
    }

    std::optional<std::string> text_;
    std::size_t at_ = 0;
};

// The message stays on the screen for the scripted runs and goes to standard error once the
// terminal is given back.
[[noreturn]] void HaltForMissingManual() {
    con::TextColor(ui::kManualScreen);
    con::WriteLn(kMissing);
    platform::Halt(platform::kExitNoManual, std::string(kMissing));
}

void ReadOnScreen(const dos::Files& files) {
    con::TextColor(ui::kManualScreen);
    con::ClrScr();
    ManualFile manual(files);
    if (!manual.IsOpen()) HaltForMissingManual();
    uint8_t linesOnPage = 1;
    for (;;) {
        if (manual.AtEnd()) {
            con::TextColor(ui::kManualPause);
            con::WriteLn(kPressAKey);
            con::ReadChar();
            return;
        }
        const std::string line = manual.ReadLine();
        con::TextColor(ui::kManualText);
        con::WriteLn(line);
        ++linesOnPage;
        if (linesOnPage % 24 == 0) {  // after every 23 lines
            con::TextColor(ui::kManualPause);
            con::Write(kPressAKey);
            con::ReadChar();  // a two-part key leaves its scan code, which ends the listing
            con::DelLine();
            con::GotoXY(1, con::WhereY());
            linesOnPage = 1;
        }
        if (con::KeyPressed()) return;  // the key is left for the main menu
    }
}

void PrintOut(prn::Ports& ports, prn::Port port, const dos::Files& files) {
    con::ClrScr();
    con::WriteLn("Please ready the printer");
    con::ReadChar();  // a two-part key leaves its scan code to answer the wait below
    // The wait ends when the printer is ready (not busy, selected, no fault) after a key; Esc
    // gives the printout up.
    for (;;) {
        con::TextColor(ui::kAlert);
        con::WriteLn("Ready the printer");
        if (ui::GetKey() == keys::kEsc) return;
        if (printing::PrinterNotBusySelected(ports, port)) break;
    }
    const std::unique_ptr<prn::Printer> printer = printing::OpenPrinter(ports, port);
    if (!printer) return;
    ManualFile manual(files);
    if (!manual.IsOpen()) HaltForMissingManual();  // the halt gives up the open print run
    while (!manual.AtEnd()) {
        printing::WriteUnguardedLine(*printer, manual.ReadLine());
        if (con::KeyPressed()) break;  // the key is left for the main menu
    }
    printing::ClosePrinter(*printer);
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
    if (!startDir.empty())
        add(startDir + (startDir.back() == '/' ? "" : "/") + std::string(kManualName));
    if (!programDir.empty()) add(programDir + "/../share/vantorel/" + std::string(kManualName));
    return places;
}

namespace {

// The topics of the manual's menu, in their order.
enum class ManualChoice { Print = 1, Read, Quit };

}  // namespace

void ShowManualMenu(prn::Ports& ports, prn::Port port, const dos::Files& files) {
    con::ClrScr();
    ui::MenuRequest manualMenu =
        ui::StandardMenu("What would you like to do?", "",
                         {"- Print the documentation out", "- Read the documentation on the screen",
                          "- Quit to the Main Menu"});
    manualMenu.prefix = ui::MenuPrefix::Numbers;
    manualMenu.margins = 10;
    ui::PaintBackdrop();
    switch (static_cast<ManualChoice>(ui::ShowMenu(manualMenu).choice)) {
        case ManualChoice::Print:
            PrintOut(ports, port, files);
            break;
        case ManualChoice::Read:
            ReadOnScreen(files);
            break;
        case ManualChoice::Quit:
            break;
    }
}

}  // namespace manual
