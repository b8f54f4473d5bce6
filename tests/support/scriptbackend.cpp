/*
 * Feeds a program scripted keys in order. Waits and polls advance the same position, next_, so a
 * step is used once, by whichever reaches it first.
 */
#include "tests/support/scriptbackend.h"

namespace con {
namespace {

std::vector<keys::Key> Typed(std::string_view chars) {
    std::vector<keys::Key> r;
    // Without the cast, a signed char would turn bytes above 127 negative.
    for (char c : chars) r.push_back(keys::OnePart(static_cast<uint8_t>(c)));
    return r;
}

}  // namespace

ScriptBackend& ScriptBackend::Type(std::string_view chars) {
    steps_.push_back({Typed(chars), -1, {}});
    return *this;
}

ScriptBackend& ScriptBackend::Key(keys::Key k) {
    steps_.push_back({{k}, -1, {}});
    return *this;
}

ScriptBackend& ScriptBackend::TypeAtPoll(int n, std::string_view chars) {
    // A negative n would otherwise mark the step as one for waits only.
    steps_.push_back({Typed(chars), n < 1 ? 1 : n, {}});
    return *this;
}

ScriptBackend& ScriptBackend::KeyAtPoll(int n, keys::Key k) {
    steps_.push_back({{k}, n < 1 ? 1 : n, {}});
    return *this;
}

ScriptBackend& ScriptBackend::Check(ScreenCheck c) {
    steps_.push_back({{}, -1, std::move(c)});
    return *this;
}

// Runs checks until a step has keys, and takes poll steps early if it meets them.
void ScriptBackend::WaitKeys(KeyQueue& q, const Screen& s) {
    while (next_ < steps_.size()) {
        Step& st = steps_[next_++];
        pollsSinceStep_ = 0;
        if (st.check) {
            st.check(s);
            continue;
        }
        // Returning here would end the wait without a key.
        if (st.keys.empty()) continue;
        q.insert(q.end(), st.keys.begin(), st.keys.end());
        return;
    }
    throw ScriptEnd{};
}

bool ScriptBackend::PollKeys(KeyQueue& q, const Screen&) {
    ++totalPolls_;
    // A check or plain step blocks polling until the next wait passes it.
    if (next_ >= steps_.size() || steps_[next_].atPoll < 0) return false;
    // With atPoll 3, two polls return false and the third delivers.
    if (++pollsSinceStep_ < steps_[next_].atPoll) return false;
    const Step& st = steps_[next_++];
    pollsSinceStep_ = 0;
    q.insert(q.end(), st.keys.begin(), st.keys.end());
    return !st.keys.empty();
}

void ScriptBackend::Pause(int ms, const Screen&) {
    ++pauses_;
    pausedMs_ += ms;
}

}  // namespace con

namespace keys {

void PrintTo(Key k, std::ostream* os) {
    if (IsTwoPart(k))
        *os << "two-part key, scan code " << int(ScanOf(k));
    else if (IsMouse(k))
        *os << "mouse " << (ValueOf(k) - kMouseBase);
    else
        *os << "one-part key " << ValueOf(k);
}

}  // namespace keys
