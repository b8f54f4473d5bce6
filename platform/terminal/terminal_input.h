// The keys typed on the terminal: reads its input without waiting longer than asked, turns the
// bytes into keys (in the locale's charset, with the terminal's own key sequences as a
// second chance), and lets a busy program test for keys at a limited rate.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/cheapclock.h"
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

    bool utf8() const { return opt_.utf8; }
    // A descriptor that signal handlers write to: its input counts as a wake-up.
    void watchWakeUps(int fd) { wakeRead_ = fd; }

    // Waits up to timeoutMs (-1: without end) for input or a wake-up, and reads what came.
    void poll(int timeoutMs);
    // Decodes what is whole; an unfinished sequence becomes keys once the wait for it is over.
    void decodeDue();
    // Hands the decoded keys to the queue.
    void handOut(KeyQueue& q);
    // False when a busy program's key test may skip the terminal this time: nothing is pending
    // and the terminal was asked less than a millisecond ago.
    bool testDue() {
        const long long ns = platform::CheapClockNs();
        if (raw_.empty() && ns - lastTestNs_ < kTestGapNs) return false;
        lastTestNs_ = ns;
        return true;
    }

    bool hasKeys() const { return !ready_.empty(); }
    // Bytes of an unfinished sequence are waiting.
    bool pending() const { return !raw_.empty(); }
    // Milliseconds (at least 1) until an unfinished sequence is decoded as it stands; -1 when
    // nothing waits.
    int msUntilDue() const;
    // True when the decoded keys hold a Ctrl+C.
    bool holdsCtrlC() const;

    bool woken() const { return woken_; }
    void wakeUpSeen() { woken_ = false; }
    // The input has ended (the terminal went away) with this error number.
    bool ended() const { return ended_; }
    int error() const { return error_; }

private:
    // The terminal is asked at most this often by the key tests of a busy program, so that
    // they cost next to nothing, and a key is still seen within a few milliseconds.
    static constexpr long long kTestGapNs = 1'000'000;

    void decode(bool final);
    void learnKeys();

    std::chrono::milliseconds escDelay_;
    std::vector<keydecode::Sequence> terminfoKeys_;
    std::unique_ptr<keydecode::Charset> charset_;
    keydecode::DecodeOptions opt_;

    std::string raw_;    // bytes read and not yet decoded
    std::vector<keys::Key> ready_;  // decoded keys not yet handed out
    Clock::time_point lastByte_{};
    long long lastTestNs_ = 0;
    int wakeRead_ = -1;
    bool woken_ = false;
    bool ended_ = false;
    int error_ = 0;
};

}  // namespace con
