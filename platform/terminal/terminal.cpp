#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/fd.h"
#include "platform/process/exitcodes.h"
#include "platform/process/fatalsignals.h"
#include "platform/process/halt.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_terminfo.h"
#include "platform/text/errortext.h"
#include "platform/text/shellquote.h"

namespace con {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kFrame{33};  // key tests show the screen at most about 30 times a second

constexpr int kMaxHandled = platform::kMaxSignal;

// What the signal handlers need, as plain data: constant-initialised, filled in at start-up.
struct SignalState {
    volatile sig_atomic_t active;     // the terminal is ours and must be given back
    volatile sig_atomic_t suspended;  // given back for a stop, to be taken again on continuing
    int wakeWrite;                    // self-pipe that SIGWINCH and SIGCONT write to
    termios saved;                    // the terminal's modes before we took it
    char restore[512];                // puts back attributes, cursor and the normal screen
    std::size_t restoreLen;
    int realStderr;  // stderr while its output is held in heldStderr
    int heldStderr;
    bool ours[kMaxHandled];                  // by signal number: our handler is installed
    struct sigaction previous[kMaxHandled];  // the action it replaced
};
SignalState signalState{0, 0, -1, {}, {}, 0, -1, -1, {}, {}};

constexpr int kWakeSignals[] = {SIGWINCH, SIGCONT};

// Room to restore the terminal even when the crash was a stack overflow.
alignas(16) char altStack[32 * 1024];

// A signal handler waits this long at most for a full terminal (or stderr) to take its bytes.
constexpr int kSignalWaitMs = 1000;

// Puts stderr back and copies out what was written to it meanwhile. Async-signal-safe.
void ReleaseStderr() {
    if (signalState.heldStderr < 0) return;
    dup2(signalState.realStderr, STDERR_FILENO);
    lseek(signalState.heldStderr, 0, SEEK_SET);
    char buf[1024];
    ssize_t n;
    while ((n = ::read(signalState.heldStderr, buf, sizeof buf)) > 0)
        if (platform::WriteAll(STDERR_FILENO, {buf, static_cast<std::size_t>(n)}, kSignalWaitMs) !=
            0)
            break;
    close(signalState.heldStderr);
    close(signalState.realStderr);
    signalState.heldStderr = signalState.realStderr = -1;
}

// Gives the terminal back from a signal handler: async-signal-safe calls only.
void RestoreFromSignal() {
    if (!signalState.active) return;
    signalState.active = 0;
    platform::WriteAll(STDOUT_FILENO, {signalState.restore, signalState.restoreLen}, kSignalWaitMs);
    tcsetattr(STDOUT_FILENO, TCSANOW, &signalState.saved);
    tcflush(STDIN_FILENO, TCIFLUSH);
    ReleaseStderr();
}

// Runs with the other fatal signals held back, so that it never runs twice at once.
void OnFatal(int sig, siginfo_t* info, void* context) {
    platform::RunFatalActions();
    RestoreFromSignal();
    // A handler that was there before ours (a sanitizer's report) gets the signal next.
    if (sig > 0 && sig < kMaxHandled && signalState.ours[sig]) {
        const struct sigaction& prev = signalState.previous[sig];
        if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
            sigaction(sig, &prev, nullptr);
            if (prev.sa_flags & SA_SIGINFO)
                prev.sa_sigaction(sig, info, context);
            else
                prev.sa_handler(sig);
        }
    }
    // The terminal is given back: the program cannot go on.
    signal(sig, SIG_DFL);
    raise(sig);  // delivered with its default action once the handler returns
}

// A stop asked for (SIGTSTP): the terminal is given back while the program is stopped, and
// taken again when it continues (SIGCONT wakes the key wait). Held stderr stays held.
void OnSuspend(int) {
    const int saved = errno;
    if (signalState.active) {
        signalState.active = 0;
        signalState.suspended = 1;
        platform::WriteAll(STDOUT_FILENO, {signalState.restore, signalState.restoreLen},
                           kSignalWaitMs);
        tcsetattr(STDOUT_FILENO, TCSADRAIN, &signalState.saved);
    }
    raise(SIGSTOP);
    errno = saved;
}

void OnWake(int sig) {
    int saved = errno;
    char c = sig == SIGCONT ? 'c' : 'w';
    if (signalState.wakeWrite >= 0) (void)!::write(signalState.wakeWrite, &c, 1);
    errno = saved;
}

}  // namespace

// The terminal backend: the input and the output roles, and what ties them to the terminal
// while the program runs (its modes, the signals, stderr held back).
struct TerminalBackend::Impl {
    std::unique_ptr<TerminalInput> input;
    std::unique_ptr<TerminalOutput> output;
    termios rawMode{};
    Clock::time_point lastPresent{};
    int wakeRead = -1;
    std::chrono::milliseconds escDelay{25};

    platform::Result<void> Start();
    void Stop();
    void InstallSignals();
    void RestoreSignals();
    void EnterRawMode();
    void HoldStderr();
    void CheckWake();
    void WaitForRoom();
    void Present(const Screen& s);
};

platform::Result<void> TerminalBackend::Impl::Start() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return platform::Error{ENOTTY, "input/output error " + std::to_string(ENOTTY) + ": " +
                                           platform::ErrorText(ENOTTY)};
    TerminalCaps caps;
    if (terminfo::Load()) caps = terminfo::Caps();
    if (caps.cup.empty() || caps.clear.empty()) {
        const char* term = std::getenv("TERM");
        return platform::Error{ENOTTY,
                               "cannot show a screen on the terminal type " +
                                   platform::Quoted(term ? term : "", platform::Plain::InQuotes)};
    }
    tcgetattr(STDOUT_FILENO, &signalState.saved);
    // Only the character type: numbers and texts elsewhere keep the C conventions.
    std::setlocale(LC_CTYPE, "");
    input = std::make_unique<TerminalInput>(escDelay);
    const char* noColor = std::getenv("NO_COLOR");
    output = std::make_unique<TerminalOutput>(std::move(caps), input->Utf8(), noColor && *noColor);

    std::string leave = output->Leave();
    signalState.restoreLen = std::min(leave.size(), sizeof signalState.restore);
    std::memcpy(signalState.restore, leave.data(), signalState.restoreLen);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        signalState.wakeWrite = fds[1];
    }
    input->WatchWakeUps(wakeRead);
    InstallSignals();
    HoldStderr();
    signalState.active = 1;
    EnterRawMode();
    output->Start();
    return {};
}

void TerminalBackend::Impl::Stop() {
    // Signals wait until the terminal is back, then act as they would have.
    sigset_t block = platform::FatalSignals();
    sigaddset(&block, SIGTSTP);
    sigset_t old;
    sigprocmask(SIG_BLOCK, &block, &old);
    if (signalState.active) {
        signalState.active = 0;
        platform::WriteAll(STDOUT_FILENO, {signalState.restore, signalState.restoreLen},
                           kSignalWaitMs);
        tcsetattr(STDOUT_FILENO, TCSADRAIN, &signalState.saved);
        tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed after the last read stay out of the shell
        ReleaseStderr();
    }
    RestoreSignals();
    if (wakeRead >= 0) close(wakeRead);
    if (signalState.wakeWrite >= 0) close(signalState.wakeWrite);
    wakeRead = signalState.wakeWrite = -1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    terminfo::Unload();
}

void TerminalBackend::Impl::InstallSignals() {
    // A spare stack that is already there (a sanitizer's) is kept when it is as large.
    stack_t had{};
    if (sigaltstack(nullptr, &had) != 0 || (had.ss_flags & SS_DISABLE) ||
        had.ss_size < sizeof altStack) {
        stack_t ss{};
        ss.ss_sp = altStack;
        ss.ss_size = sizeof altStack;
        sigaltstack(&ss, nullptr);
    }
    const sigset_t fatal = platform::FatalSignals();
    auto install = [](int sig, struct sigaction& sa) {
        if (sig <= 0 || sig >= kMaxHandled) return;
        if (sigaction(sig, &sa, &signalState.previous[sig]) == 0) signalState.ours[sig] = true;
    };
    // On the spare stack, so that even a stack overflow gives the terminal back. A signal the
    // program was started with ignored (nohup) stays ignored.
    struct sigaction onFatalAction {};
    onFatalAction.sa_sigaction = OnFatal;
    onFatalAction.sa_flags = SA_SIGINFO | SA_ONSTACK;
    onFatalAction.sa_mask = fatal;
    for (int sig = 1; sig < kMaxHandled; ++sig) {
        struct sigaction now {};
        if (sigismember(&fatal, sig) != 1 || sigaction(sig, nullptr, &now) != 0) continue;
        if (now.sa_handler != SIG_IGN) install(sig, onFatalAction);
    }
    struct sigaction onWakeAction {};
    onWakeAction.sa_handler = OnWake;
    onWakeAction.sa_flags = SA_RESTART;
    sigemptyset(&onWakeAction.sa_mask);
    for (int sig : kWakeSignals) install(sig, onWakeAction);
    // Ctrl+Z is a key in raw mode; a stop asked from outside gives the terminal back first. A
    // program started with the stop ignored keeps it ignored.
    struct sigaction onSuspendAction {};
    onSuspendAction.sa_handler = OnSuspend;
    onSuspendAction.sa_flags = SA_RESTART;
    onSuspendAction.sa_mask = fatal;
    struct sigaction tstp {};
    if (sigaction(SIGTSTP, nullptr, &tstp) == 0 && tstp.sa_handler != SIG_IGN)
        install(SIGTSTP, onSuspendAction);
}

void TerminalBackend::Impl::RestoreSignals() {
    for (int sig = 1; sig < kMaxHandled; ++sig) {
        if (!signalState.ours[sig]) continue;
        sigaction(sig, &signalState.previous[sig], nullptr);
        signalState.ours[sig] = false;
    }
}

// Every key comes as it is typed, without echo; Ctrl+C, Ctrl+Z, Ctrl+S and a BREAK are keys
// or nothing, never signals or flow control.
void TerminalBackend::Impl::EnterRawMode() {
    rawMode = signalState.saved;
    rawMode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON |
                                              IXOFF | PARMRK | INPCK);
    rawMode.c_iflag |= IGNBRK;
    rawMode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    rawMode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    rawMode.c_cflag |= CS8;
    rawMode.c_cc[VMIN] = 1;
    rawMode.c_cc[VTIME] = 0;
    tcsetattr(STDOUT_FILENO, TCSANOW, &rawMode);
}

// Output written to stderr while the screen is ours would scribble over it: hold it in a
// file and show it once the terminal is back.
void TerminalBackend::Impl::HoldStderr() {
    if (!isatty(STDERR_FILENO)) return;
    const char* dir = std::getenv("TMPDIR");
    int fd = open(dir && *dir ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return;
    int real = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (real < 0 || dup2(fd, STDERR_FILENO) < 0) {
        close(fd);
        if (real >= 0) close(real);
        return;
    }
    signalState.realStderr = real;
    signalState.heldStderr = fd;
}

// A resize, or a continue after a stop (which may have changed the terminal's modes):
// everything is drawn anew.
void TerminalBackend::Impl::CheckWake() {
    if (!input->Woken()) {
        pollfd p{wakeRead, POLLIN, 0};
        if (wakeRead < 0 || poll(&p, 1, 0) <= 0) return;
    }
    input->WakeUpSeen();
    char buf[64];
    bool resumed = false;
    ssize_t n;
    while ((n = ::read(wakeRead, buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i) resumed = resumed || buf[i] == 'c';
    if (resumed) {
        // After a stop the terminal was given back (or its modes may have been changed).
        if (signalState.suspended) {
            signalState.suspended = 0;
            signalState.active = 1;
        }
        tcsetattr(STDOUT_FILENO, TCSANOW, &rawMode);
        output->Resume();
    }
    output->UpdateSize();
}

// Waits, keeping the keys typed, until the terminal has room for the screen.
void TerminalBackend::Impl::WaitForRoom() {
    output->ShowNotice();
    if (!input->Reading()) platform::IoErrorStop(input->Reading().Error().code);
    input->Poll(-1);
    input->DecodeDue();
    if (input->HoldsCtrlC()) platform::Halt(platform::kExitOk);
    CheckWake();
}

void TerminalBackend::Impl::Present(const Screen& s) {
    CheckWake();
    if (output->TakeLost()) output->UpdateSize();
    while (output->TooSmall()) WaitForRoom();
    output->Frame(s);
    input->SetOrigin(output->Top(), output->Left());
    lastPresent = Clock::now();
}

platform::Result<std::unique_ptr<TerminalBackend>> TerminalBackend::Open(
    std::chrono::milliseconds escDelay) {
    auto impl = std::make_unique<Impl>();
    impl->escDelay = escDelay;
    if (platform::Result<void> started = impl->Start(); !started) return started.Error();
    return std::make_unique<TerminalBackend>(Opened{}, std::move(impl));
}

TerminalBackend::TerminalBackend(Opened, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TerminalBackend::~TerminalBackend() { impl_->Stop(); }

void TerminalBackend::WaitKeys(KeyQueue& q, const Screen& s) {
    Impl& t = *impl_;
    TerminalInput& in = *t.input;
    t.Present(s);
    for (;;) {
        in.Poll(0);
        if (in.Woken()) t.Present(s);
        in.DecodeDue();
        if (in.HasKeys()) {
            in.HandOut(q);
            return;
        }
        if (!in.Reading()) platform::IoErrorStop(in.Reading().Error().code);
        in.Poll(in.MsUntilDue());
    }
}

bool TerminalBackend::PollKeys(KeyQueue& q, const Screen& s) {
    Impl& t = *impl_;
    TerminalInput& in = *t.input;
    if (!in.TestDue()) return false;
    in.Poll(0);
    if (in.Woken() || Clock::now() - t.lastPresent >= kFrame) t.Present(s);
    in.DecodeDue();
    bool waiting = in.HasKeys() || in.Pending();  // a pending ESC counts at once
    in.HandOut(q);
    return waiting;
}

void TerminalBackend::Pause(int ms, const Screen& s) {
    Impl& t = *impl_;
    t.Present(s);
    auto end = Clock::now() + milliseconds(ms);
    for (;;) {
        auto left = std::chrono::ceil<milliseconds>(end - Clock::now());
        if (left.count() <= 0) break;
        t.input->Poll(static_cast<int>(left.count()));
        if (t.input->Woken()) t.Present(s);
    }
    t.input->DecodeDue();
}

void TerminalBackend::Present(const Screen& s) { impl_->Present(s); }

bool TerminalBackend::Monochrome() const { return impl_->output->Monochrome(); }

}  // namespace con
