#include "printing/printerport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/halt.h"
#include "ui/menu.h"
#include "platform/printerdev.h"
#include "ui/painters.h"
#include "printing/printerstatus.h"
#include "app/globals.h"

namespace printing {

namespace {

std::unique_ptr<prn::Printer> PRINTER;  // open only during a print run

constexpr uint8_t ESC = 27;

// The port number of the status test: 1 for "LPT1" exactly, 2 otherwise.
uint8_t portNumber() { return PORT == "LPT1" ? 1 : 2; }

// Reads one key. A two-part key is taken whole (0 and its scan code) and gives 0, so that its
// scan code is never taken for a key of its own by a later guard call.
uint8_t readOneKey() {
    const uint8_t k = con::ReadKey();
    if (k == 0) con::ReadKey();
    return k;
}

void writeAt(int x, int y, std::string_view text) {
    con::GotoXY(x, y);
    con::Write(text);
}

// The line under the not-ready prompt that tells what is wrong: the port, its destination
// and the reason, within columns 3 to 78.
std::string troubleLine(prn::Port port, std::string_view trouble) {
    if (trouble.empty()) return {};
    std::string line = std::string(prn::PortName(port)) + " = " + prn::DestinationOf(port) + ": ";
    line.append(trouble);
    if (line.size() > 76) line.resize(76);
    for (char& c : line)
        if (static_cast<uint8_t>(c) < 32) c = ' ';
    return line;
}

// The not-ready prompt on rows 10 and 11, with the reason on row 12 where it is known; returns
// the key that answered it. What the reason covered on row 12 comes back with the prompt's end.
uint8_t notReadyPrompt(prn::Port port, std::string_view trouble) {
    const std::string why = troubleLine(port, trouble);
    std::vector<con::Cell> under;
    for (int x = 3; x < 3 + int(why.size()); ++x) under.push_back(con::GetScreen().at(x, 12));
    con::TextColor(9);
    writeAt(3, 10, "The Printer is not responding.  Press [ESC] to abort printing");
    writeAt(3, 11, "or any other key when you have fixed the printer.");
    if (!why.empty()) {
        writeAt(3, 12, why);
        con::GotoXY(3 + 49, 11);  // the cursor stays where the prompt leaves it
    }
    const uint8_t PRESSAKEY = readOneKey();
    writeAt(3, 10, std::string(61, ' '));
    writeAt(3, 11, std::string(49, ' '));
    for (std::size_t i = 0; i < under.size(); ++i)
        con::MutableScreen().at(3 + int(i), 12) = under[i];
    prn::ForgetStatus();  // the user says the printer is fixed: ask it afresh next time
    return PRESSAKEY;
}

bool keyWaiting() { return con::KeyPressed(); }

// While a print run ends (a printer command finishing its work): after a second the wait is
// shown on row 10, and Esc gives it up. Keys typed during the wait are taken; keys that were
// waiting before it (the key that stopped the manual's printout) stay for the next dialog.
constexpr std::string_view WAITING = "Waiting for the printer to finish.  Press [ESC] to stop it.";
std::chrono::steady_clock::time_point closingSince;
constexpr std::size_t NOTYET = ~std::size_t(0);
std::size_t keysBeforeClosing = NOTYET;
bool waitShown = false;

bool closingGivenUp() {
    if (keysBeforeClosing == NOTYET) {
        con::KeyPressed();
        keysBeforeClosing = con::Keys().size();
    }
    if (!waitShown && std::chrono::steady_clock::now() - closingSince >= std::chrono::seconds(1)) {
        con::TextColor(9);
        writeAt(3, 10, WAITING);
        con::Flush();
        waitShown = true;
    }
    con::KeyPressed();  // takes in what has been typed
    con::KeyQueue& q = con::Keys();
    bool esc = false;
    for (std::size_t i = keysBeforeClosing; i < q.size(); i += q[i] == 0 ? 2 : 1)
        esc = esc || q[i] == ESC;
    q.resize(std::min(q.size(), keysBeforeClosing));
    return esc;
}

// The guard; true when the not-ready prompt came up and was answered with go on.
bool guard() {
    ASKABORT = false;
    if (con::KeyPressed()) {
        uint8_t PRESSAKEY = readOneKey();
        if (PRESSAKEY == 'p') PRESSAKEY = 'P';
        if (PRESSAKEY == 'P') {
            con::TextColor(11);
            writeAt(3, 10, "Press any key to resume printing...");
            readOneKey();  // NOTHERKEY: any key resumes, Esc included
            writeAt(3, 10, std::string(35, ' '));
        } else if (PRESSAKEY == ESC) {
            ASKABORT = true;
        }
    }
    const uint8_t port = portNumber();
    if (PrinterReady(port)) return false;
    // Not ready: any key but Esc is the user's word that the printer is fixed.
    const prn::Port which = port == 1 ? prn::Port::Lpt1 : prn::Port::Lpt2;
    if (notReadyPrompt(which, prn::Trouble(which)) == ESC) ASKABORT = true;
    return !ASKABORT;
}

void guardedWrite(std::string_view TOWRITE, int WHERE, bool lineEnd) {
    CheckKeysAndPrinter();
    if (ASKABORT) return;
    if (!PRINTER) {
        CheckKeysAndPrinter();  // no run to write to: a refused write
        return;
    }
    // One write call per guarded write: the output reaches the destination now.
    static std::string out;
    const std::size_t len = TOWRITE.size() < 255 ? TOWRITE.size() : 255;
    const std::size_t width = WHERE < 0 ? 0 : WHERE > 255 ? 255 : std::size_t(WHERE);
    out.assign(len < width ? width - len : 0, ' ');
    out.append(TOWRITE.substr(0, len));
    if (lineEnd) out.append("\r\n");
    int result = PRINTER->write(out, keyWaiting);
    // The printer takes nothing for now (EAGAIN): the guard answers the key that is waiting, or
    // the printer that stalled, and the rest of the text goes out after it, unless that was
    // Esc. A refusal: the guard asks, and the rest goes out only when the user says at the
    // not-ready prompt that the printer is fixed; otherwise it is lost.
    while (result != 0) {
        const bool goOn = guard();
        const bool refused = result != EAGAIN;
        if (ASKABORT || (refused && !goOn)) {
            if (refused) PRINTER->dropUnsent();
            return;
        }
        result = PRINTER->write({}, keyWaiting);
    }
}

}  // namespace

void AskForPort() {
    con::ClrScr();
    ui::FillScreen(1, 1, 80, 25, 15, 1, 177);
    ui::MenuRequest M2 = ui::StandardMenu(
        "Please select the port to which your printer is connected.", "Possible Ports:",
        {"- LPT1 - Use if printer is connected to parallel port 1 - Most Common",
         "- LPT2 - Use if printer is connected to parallel port 2"});
    M2.addPrefix = 1;
    M2.topLeftXY = {0, 3, 0};
    M2.margins = 1;
    PORT = ui::ShowMenu(M2).choice == 2 ? "LPT2" : "LPT1";
}

void CheckKeysAndPrinter() { guard(); }

void WriteToPrinter(std::string_view towrite, int where) { guardedWrite(towrite, where, false); }

void WriteLineToPrinter(std::string_view towrite, int where) { guardedWrite(towrite, where, true); }

bool OpenPrinter() {
    if (PRINTER) PRINTER->finish();
    PRINTER.reset();
    for (;;) {
        std::string reason;
        const prn::Port port = portNumber() == 1 ? prn::Port::Lpt1 : prn::Port::Lpt2;
        PRINTER = prn::Printer::Open(port, reason);
        if (PRINTER) {
            ASKABORT = false;
            return true;
        }
        // A destination that cannot be opened is a printer that does not respond.
        if (notReadyPrompt(port, reason) == ESC) {
            ASKABORT = true;
            return false;
        }
    }
}

void ClosePrinter() {
    if (!PRINTER) return;
    closingSince = std::chrono::steady_clock::now();
    waitShown = false;
    keysBeforeClosing = NOTYET;
    std::string why = PRINTER->finish(closingGivenUp);
    PRINTER.reset();
    if (waitShown) writeAt(3, 10, std::string(WAITING.size(), ' '));
    if (why.empty()) return;
    const std::string_view said = "The printer did not take the output.  Press any key to go on.";
    if (why.size() > 76) why.resize(76);  // columns 3 to 78
    con::TextColor(12);
    writeAt(3, 10, said);
    writeAt(3, 11, why);
    readOneKey();
    writeAt(3, 10, std::string(said.size(), ' '));
    writeAt(3, 11, std::string(why.size(), ' '));
}

void WriteUnguardedLine(std::string_view line) {
    if (!PRINTER) platform::IoErrorStop(EBADF);
    std::string out(line);
    out.append("\r\n");
    int err = PRINTER->write(out, keyWaiting);
    // A printer that takes nothing is waited for until a key stops the printout.
    while (err == EAGAIN && !con::KeyPressed()) err = PRINTER->write({}, keyWaiting);
    if (err != 0 && err != EAGAIN) platform::IoErrorStop(err);
}

void AbandonPrinter() {
    if (PRINTER) PRINTER->cancel();
    PRINTER.reset();
}

}  // namespace printing
