// A backend for tests: keys come from a script, the screen is read at checkpoints, and pauses
// are counted instead of slept.
#pragma once

#include <functional>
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
    using Check = std::function<void(const Screen&)>;

    // Ordinary characters, delivered when the program next waits for a key.
    ScriptBackend& type(std::string_view chars);
    // One key by its GetKey code (keys::kTwoPart and above: a two-part key, sent as 0 and its
    // scan code).
    ScriptBackend& key(int code);
    // Keys that arrive while the program is busy: delivered at the n-th key-waiting test after
    // the previous step (or at once if the program waits for a key first).
    ScriptBackend& typeAtPoll(int n, std::string_view bytes);
    // A look at the screen at the moment the program asks for its next key.
    ScriptBackend& check(Check c);

    void waitKeys(KeyQueue& q, const Screen& s) override;
    bool pollKeys(KeyQueue& q, const Screen& s) override;
    void pause(int ms, const Screen& s) override;
    void present(const Screen&) override {}
    bool monochrome() const override { return mono_; }

    void setMonochrome(bool m) { mono_ = m; }
    int pauses() const { return pauses_; }
    long pausedMs() const { return pausedMs_; }
    long polls() const { return totalPolls_; }
    bool finished() const { return next_ >= steps_.size(); }

private:
    struct Step {
        std::string bytes;
        int atPoll = -1;  // -1: on the next wait
        Check check;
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
constexpr int Enter = ::keys::kEnter, Esc = ::keys::kEsc, Backspace = ::keys::kBackspace,
              Tab = ::keys::kTab;
constexpr int F1 = ::keys::kF1, F10 = ::keys::kF10, Home = ::keys::kHome, Up = ::keys::kUp,
              PgUp = ::keys::kPgUp, Left = ::keys::kLeft, Right = ::keys::kRight,
              End = ::keys::kEnd, Down = ::keys::kDown, PgDn = ::keys::kPgDn,
              Ins = ::keys::kIns, Del = ::keys::kDel, ShiftTab = ::keys::kShiftTab,
              AltE = ::keys::kAltE, AltD = ::keys::kAltD, CtrlLeft = ::keys::kCtrlLeft,
              CtrlRight = ::keys::kCtrlRight;
}  // namespace key

}  // namespace con
