// Shows every key typed, one per line, until Q: lets the end-to-end tests
// see what the terminal backend made of the bytes a terminal sent. After W it only tests for a
// waiting key, as a print run does, and shows WAITING as soon as the test says yes, before the
// key is read.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/settings.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal.h"

int main() {
    auto terminal = con::TerminalBackend::Open(std::chrono::milliseconds(
        app::LoadSettings(app::ProcessEnvironment()).settings.escDelayMs));
    if (!terminal) {
        std::fprintf(stderr, "vantorel: %s\n", terminal.Error().what.c_str());
        return terminal.Error().code;
    }
    con::BackendScope scope(*terminal.Value());
    con::TextColor(15);
    con::TextBackground(1);
    con::ClrScr();
    con::WriteLn(con::Monochrome() ? "keyecho (monochrome): type keys, Q ends"
                                   : "keyecho: type keys, Q ends");
    con::Window(1, 2, 80, 25);
    for (;;) {
        // A one-part key as its byte, a two-part key as 0 and its scan code, the mouse apart.
        const keys::Key k = con::ReadKey();
        if (keys::IsTwoPart(k))
            con::WriteLn("KEY 0 " + std::to_string(keys::ScanOf(k)));
        else if (keys::IsMouse(k))
            con::WriteLn("MOUSE " + std::to_string(keys::ValueOf(k) - keys::kMouseBase));
        else
            con::WriteLn("KEY " + std::to_string(keys::ValueOf(k)));
        if (k == keys::OnePart('Q')) break;
        if (k == keys::OnePart('W')) {
            con::WriteLn("POLLING");
            while (!con::KeyPressed()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            con::WriteLn("WAITING");
        }
    }
    return 0;
}
