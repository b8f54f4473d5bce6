// The keys typed on the terminal: reads its input without waiting longer than asked, turns the
// bytes into keys (in the locale's charset, with the terminal's own key sequences as a
// second chance), and lets a busy program test for keys at a limited rate.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/cheapclock.h"
#include "platform/process/error.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keydecode.h"

namespace con {

class TerminalInput {
public:
    using Clock = std::chrono::steady_clock;

    // Takes the charset of the current locale (LC_CTYPE already set), the keys of the loaded
    // terminfo description and the wait for the rest of an escape sequence after an Esc.
    explicit TerminalInput(std::chrono::milliseconds escDelay);
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    bool Utf8() const { return opt_.utf8; }
    // A descriptor that signal handlers write to: its input counts as a wake-up.
    void WatchWakeUps(int fd) { wakeRead_ = fd; }

    // Waits up to timeoutMs (-1: without end) for input or a wake-up, and reads what came.
    void Poll(int timeoutMs);
    // Decodes what is whole; an unfinished sequence becomes keys once the wait for it is over.
    void DecodeDue();
    // Where the screen's first cell is on the terminal (rows and columns before it), so that a
    // mouse press is placed on the screen; a press off the screen is dropped.
    void SetOrigin(int top, int left) {
        top_ = top;
        left_ = left;
    }
    // Hands the decoded keys to the queue.
    void HandOut(KeyQueue& q);
    // False when a busy program's key test may skip the terminal this time: nothing is pending
    // and the terminal was asked less than a millisecond ago.
    bool TestDue() {
        const long long ns = platform::CheapClockNs();
        if (raw_.empty() && ns - lastTestNs_ < kTestGapNs) return false;
        lastTestNs_ = ns;
        return true;
    }

    bool HasKeys() const { return !ready_.empty(); }
    // Bytes of an unfinished sequence are waiting.
    bool Pending() const { return !raw_.empty(); }
    // Milliseconds (at least 1) until an unfinished sequence is decoded as it stands; -1 when
    // nothing waits.
    int MsUntilDue() const;
    // True when the decoded keys hold a Ctrl+C.
    bool HoldsCtrlC() const;

    bool Woken() const { return woken_; }
    void WakeUpSeen() { woken_ = false; }
    // Ok while the input is read; once it has ended (the terminal went away), the error that
    // ended it.
    const platform::Result<void>& Reading() const { return reading_; }

private:
    // The terminal is asked at most this often by the key tests of a busy program, so that
    // they cost next to nothing, and a key is still seen within a few milliseconds.
    static constexpr long long kTestGapNs = 1'000'000;

    void Decode(bool final);
    void LearnKeys();

    std::chrono::milliseconds escDelay_;
    std::vector<keydecode::Sequence> terminfoKeys_;
    std::unique_ptr<keydecode::Charset> charset_;
    keydecode::DecodeOptions opt_;

    std::string raw_;               // bytes read and not yet decoded
    std::vector<keys::Key> ready_;  // decoded keys not yet handed out
    Clock::time_point lastByte_{};
    long long lastTestNs_ = 0;
    int wakeRead_ = -1;
    int top_ = 0, left_ = 0;
    bool woken_ = false;
    platform::Result<void> reading_;
};

}  // namespace con
