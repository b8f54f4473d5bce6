// A backend for tests: keys come from a script, the screen is read at checkpoints, and pauses
// are counted instead of slept.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"

namespace con {

// Thrown when the program waits for a key and the script has none left: ends the scripted run.
struct ScriptEnd {};

class ScriptBackend final : public Backend {
public:
    using ScreenCheck = std::function<void(const Screen&)>;

    // Characters typed (each byte a one-part key: a PC character, or a control key below 32),
    // delivered when the program next waits for a key.
    ScriptBackend& Type(std::string_view chars);
    // One key, delivered when the program next waits for a key.
    ScriptBackend& Key(keys::Key k);
    // Keys that arrive while the program is busy: delivered at the n-th key-waiting test after
    // the previous step (or at once if the program waits for a key first).
    ScriptBackend& TypeAtPoll(int n, std::string_view chars);
    ScriptBackend& KeyAtPoll(int n, keys::Key k);
    // A look at the screen at the moment the program asks for its next key.
    ScriptBackend& Check(ScreenCheck c);

    void WaitKeys(KeyQueue& q, const Screen& s) override;
    bool PollKeys(KeyQueue& q, const Screen& s) override;
    void Pause(int ms, const Screen& s) override;
    void Present(const Screen&) override {}
    bool Monochrome() const override { return mono_; }

    void SetMonochrome(bool m) { mono_ = m; }
    int Pauses() const { return pauses_; }
    long PausedMs() const { return pausedMs_; }
    long Polls() const { return totalPolls_; }
    bool Finished() const { return next_ >= steps_.size(); }

private:
    struct Step {
        std::vector<keys::Key> keys;
        int atPoll = -1;  // -1: on the next wait
        ScreenCheck check;
    };
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int pollsSinceStep_ = 0;
    long totalPolls_ = 0;
    int pauses_ = 0;
    long pausedMs_ = 0;
    bool mono_ = false;
};

// Short names of the keys tests use most.
namespace key {
using ::keys::Key;
constexpr Key Enter = ::keys::kEnter, Esc = ::keys::kEsc, Backspace = ::keys::kBackspace,
              Tab = ::keys::kTab;
constexpr Key F1 = ::keys::kF1, F10 = ::keys::kF10, Home = ::keys::kHome, Up = ::keys::kUp,
              PgUp = ::keys::kPgUp, Left = ::keys::kLeft, Right = ::keys::kRight,
              End = ::keys::kEnd, Down = ::keys::kDown, PgDn = ::keys::kPgDn, Ins = ::keys::kIns,
              Del = ::keys::kDel, ShiftTab = ::keys::kShiftTab, AltE = ::keys::kAltE,
              AltD = ::keys::kAltD, CtrlLeft = ::keys::kCtrlLeft, CtrlRight = ::keys::kCtrlRight;
constexpr Key Alt1 = ::keys::TwoPart(::keys::kScanAlt1),
              AltEnter = ::keys::TwoPart(::keys::kScanAltEnter),
              AltSemicolon = ::keys::TwoPart(::keys::kScanAltSemicolon);
// A typed character (a PC byte) as a key.
constexpr Key Char(unsigned char c) { return ::keys::OnePart(c); }
// One entry of a test's key table: a character typed ('a') or a key by name (key::Down).
struct Stroke {
    Key k;
    constexpr Stroke(Key named) : k(named) {}
    constexpr Stroke(char typed) : k(Char(static_cast<unsigned char>(typed))) {}
    constexpr operator Key() const { return k; }
};
}  // namespace key

}  // namespace con

namespace keys {
// How a failing test names a key.
void PrintTo(Key k, std::ostream* os);
}  // namespace keys

namespace con {}  // namespace con
