#include "tests/support/scriptbackend.h"

namespace con {

ScriptBackend& ScriptBackend::type(std::string_view chars) {
    steps_.push_back({std::string(chars), -1, {}});
    return *this;
}

ScriptBackend& ScriptBackend::key(int code) {
    std::string b;
    if (code >= keys::kTwoPart) {
        b.push_back('\0');
        b.push_back(static_cast<char>(code - keys::kTwoPart));
    } else {
        b.push_back(static_cast<char>(code));
    }
    steps_.push_back({b, -1, {}});
    return *this;
}

ScriptBackend& ScriptBackend::typeAtPoll(int n, std::string_view bytes) {
    steps_.push_back({std::string(bytes), n < 1 ? 1 : n, {}});
    return *this;
}

ScriptBackend& ScriptBackend::check(Check c) {
    steps_.push_back({{}, -1, std::move(c)});
    return *this;
}

void ScriptBackend::waitKeys(KeyQueue& q, const Screen& s) {
    while (next_ < steps_.size()) {
        Step& st = steps_[next_++];
        pollsSinceStep_ = 0;
        if (st.check) {
            st.check(s);
            continue;
        }
        if (st.bytes.empty()) continue;
        q.insert(q.end(), st.bytes.begin(), st.bytes.end());
        return;
    }
    throw ScriptEnd{};
}

bool ScriptBackend::pollKeys(KeyQueue& q, const Screen&) {
    ++totalPolls_;
    if (next_ >= steps_.size() || steps_[next_].atPoll < 0) return false;
    if (++pollsSinceStep_ < steps_[next_].atPoll) return false;
    const Step& st = steps_[next_++];
    pollsSinceStep_ = 0;
    q.insert(q.end(), st.bytes.begin(), st.bytes.end());
    return !st.bytes.empty();
}

void ScriptBackend::pause(int ms, const Screen&) {
    ++pauses_;
    pausedMs_ += ms;
}

}  // namespace con
