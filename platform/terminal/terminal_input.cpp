/*
 * Gathers the bytes typed on standard input, turns them into keys and holds these until they are
 * handed out. Poll only collects bytes and notes when the last ones came; DecodeDue then decodes
 * them, and HandOut appends the keys to the caller's queue. MsUntilDue gives a timeout for the
 * next Poll, so that an unfinished sequence is not left waiting.
 */
#include "platform/terminal/terminal_input.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/terminal/keys.h"
#include "platform/terminal/terminal_terminfo.h"

namespace con {
namespace {

using std::chrono::milliseconds;

}  // namespace

TerminalInput::TerminalInput(milliseconds escDelay) : escDelay_(escDelay) {
    const char* codeset = nl_langinfo(CODESET);
    opt_.utf8 = std::strcmp(codeset, "UTF-8") == 0;
    // Other charsets through the C library; plain ASCII (the C locale) keeps taking Latin-1.
    if (!opt_.utf8 && std::strcmp(codeset, "ANSI_X3.4-1968") != 0) {
        // charset_ owns the converter and opt_ only points to it; if the converter is not usable,
        // opt_.charset stays as it was.
        charset_ = std::make_unique<keydecode::Charset>(codeset);
        if (charset_->Ok()) opt_.charset = charset_.get();
    }
    LearnKeys();
}

// The terminal's own description of its keys: a second chance for sequences the decoder's
// rules do not know.
void TerminalInput::LearnKeys() {
    auto learn = [this](const std::string& name, int scan) {
        std::string s = terminfo::Str(name.c_str());
        // An empty string, a lone Esc or one that starts with another byte is passed over.
        if (s.size() >= 2 && s[0] == '\x1b')
            terminfoKeys_.push_back({std::move(s), static_cast<uint8_t>(scan)});
    };
    // kf1 to kf10 are F1 to F10, kf11 and kf12 F11 and F12, kf13 to kf20 Shift+F1 to Shift+F8.
    for (int n = 1; n <= 20; ++n)
        learn("kf" + std::to_string(n), n <= 10   ? keys::kScanF1 + n - 1
                                        : n <= 12 ? keys::kScanF11 + n - 11
                                                  : keys::kScanShiftF1 + n - 13);
    static constexpr struct {
        const char* name;
        uint8_t scan;
    } kKeys[] = {
        {"khome", keys::kScanHome},      {"kcuu1", keys::kScanUp},
        {"kpp", keys::kScanPgUp},        {"kcub1", keys::kScanLeft},
        {"kcuf1", keys::kScanRight},     {"kend", keys::kScanEnd},
        {"kcud1", keys::kScanDown},      {"knp", keys::kScanPgDn},
        {"kich1", keys::kScanIns},       {"kdch1", keys::kScanDel},
        {"kcbt", keys::kScanShiftTab},   {"kLFT5", keys::kScanCtrlLeft},
        {"kRIT5", keys::kScanCtrlRight}, {"kEND5", keys::kScanCtrlEnd},
        {"kNXT5", keys::kScanCtrlPgDn},  {"kHOM5", keys::kScanCtrlHome},
    };
    for (const auto& k : kKeys) learn(k.name, k.scan);
    opt_.extra = &terminfoKeys_;
}

void TerminalInput::Poll(int timeoutMs) {
    for (;;) {
        // poll skips a negative descriptor. Ended input, or wake-up bytes, which are not read
        // here, would otherwise be reported again on each turn and keep this loop spinning.
        pollfd p[2] = {{!reading_ ? -1 : STDIN_FILENO, POLLIN, 0},
                       {woken_ ? -1 : wakeRead_, POLLIN, 0}};
        int r = ::poll(p, 2, timeoutMs);
        if (r < 0 && errno == EINTR) {
            if (timeoutMs != 0) return;  // a signal: let the caller look at the clock again
            continue;
        }
        if (r <= 0) return;
        if (p[1].revents & POLLIN) woken_ = true;
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0) {
                raw_.append(buf, static_cast<std::size_t>(n));
                lastByte_ = Clock::now();
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of input sets no errno, so it is kept as EIO; EINTR and EAGAIN leave the
                // input open.
                reading_ = platform::SystemError(n == 0 ? EIO : errno);
            }
        }
        timeoutMs = 0;  // take whatever else has arrived, without waiting
    }
}

void TerminalInput::Decode(bool final) {
    std::vector<keys::Key> decoded;
    // DecodeKeys returns how many bytes it used; the rest stay in raw_ for the next call.
    raw_.erase(0, keydecode::DecodeKeys(raw_, final, decoded, opt_));
    for (keys::Key k : decoded)
        if (std::optional<keys::Key> onScreen = keydecode::OnScreen(k, top_, left_))
            ready_.push_back(*onScreen);
}

void TerminalInput::DecodeDue() {
    Decode(false);
    // With a delay of 25 ms, an Esc that came 10 ms ago stays in raw_; after 25 quiet ms it is
    // decoded as it stands.
    if (!raw_.empty() && Clock::now() - lastByte_ >= escDelay_) Decode(true);
}

void TerminalInput::HandOut(KeyQueue& q) {
    q.insert(q.end(), ready_.begin(), ready_.end());
    ready_.clear();
}

int TerminalInput::MsUntilDue() const {
    if (raw_.empty()) return -1;
    // Rounded up so that the wait does not end early: 24.3 ms left gives 25. Overdue gives 1,
    // since a negative timeout would wait without end.
    auto left = std::chrono::ceil<milliseconds>(lastByte_ + escDelay_ - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 1));
}

bool TerminalInput::HoldsCtrlC() const {
    return std::find(ready_.begin(), ready_.end(), keys::kCtrlC) != ready_.end();
}

}  // namespace con
