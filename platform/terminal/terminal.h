// The real terminal: presents the console model and decodes the keys typed. The terminal is
// set up when this object is opened and restored when it goes, and on every signal that ends
// the program.
#pragma once

#include <chrono>
#include <memory>

#include "platform/process/error.h"
#include "platform/terminal/console.h"

namespace con {

class TerminalBackend final : public Backend {
public:
    // Sets the terminal up; fails (code ENOTTY, what the message) where standard input and
    // output are not a terminal or its type cannot show a screen. escDelay: how long the rest
    // of an escape sequence is waited for before a lone Esc counts.
    static platform::Result<std::unique_ptr<TerminalBackend>> Open(
        std::chrono::milliseconds escDelay = std::chrono::milliseconds(25));
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void WaitKeys(KeyQueue& q, const Screen& s) override;
    bool PollKeys(KeyQueue& q, const Screen& s) override;
    void Pause(int ms, const Screen& s) override;
    void Present(const Screen& s) override;
    bool Monochrome() const override;

private:
    struct Impl;
    struct Opened {  // only Open makes one
        explicit Opened() = default;
    };

public:
    TerminalBackend(Opened, std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace con
