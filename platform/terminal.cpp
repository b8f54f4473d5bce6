// Placeholder until the ncurses backend lands: shows nothing, answers Enter.
#include "platform/terminal.h"

namespace con {
struct TerminalBackend::Impl {};
TerminalBackend::TerminalBackend() = default;
TerminalBackend::~TerminalBackend() = default;
void TerminalBackend::waitKeys(KeyQueue& q, const Screen&) { q.push_back(13); }
bool TerminalBackend::pollKeys(KeyQueue&, const Screen&) { return false; }
void TerminalBackend::pause(int, const Screen&) {}
void TerminalBackend::present(const Screen&) {}
bool TerminalBackend::monochrome() const { return false; }
}  // namespace con
