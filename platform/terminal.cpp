#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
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

#include "platform/halt.h"
#include "platform/keydecode.h"
#include "platform/printerdev.h"
#include "platform/terminal_terminfo.h"

namespace con {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kFrame{33};  // key tests show the screen at most about 30 times a second
constexpr int kDefaultEscDelayMs = 25;
// A busy program tests for keys between every two steps of its work (a print run between its
// writes); the terminal is asked at most this often, so that the tests cost next to nothing.
constexpr long long kPollGapNs = 1'000'000;
// The kernel's coarse clock costs a fraction of the precise one; it serves for the gap when it
// ticks at least this often, so that a key is still seen within a few milliseconds.
constexpr long kCoarseEnoughNs = 4'000'000;

constexpr int kMaxHandled = 128;  // above the number of signals of any Linux

// What the signal handlers need, as plain data: constant-initialised, filled in at start-up.
struct SignalState {
    volatile sig_atomic_t active;  // the terminal is ours and must be given back
    int wakeWrite;                 // self-pipe that SIGWINCH and SIGCONT write to
    termios saved;                 // the terminal's modes before we took it
    char restore[512];             // puts back attributes, cursor and the normal screen
    std::size_t restoreLen;
    int realStderr;  // stderr while its output is held in heldStderr
    int heldStderr;
    bool ours[kMaxHandled];  // by signal number: our handler is installed
    struct sigaction previous[kMaxHandled];  // the action it replaced
};
SignalState g_sig{0, -1, {}, {}, 0, -1, -1, {}, {}};

// Every signal whose default action ends the process (the real-time ones are added when the
// handlers are installed): the terminal is given back before it acts. The profiling timers'
// signals are left to profilers.
constexpr int kFatalSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,
    SIGXFSZ, SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kWakeSignals[] = {SIGWINCH, SIGCONT};

// The fatal signals as a set: those above and every real-time signal.
sigset_t FatalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kFatalSignals) sigaddset(&set, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
    return set;
}

// Room to restore the terminal even when the crash was a stack overflow.
alignas(16) char g_altStack[32 * 1024];

// A signal handler waits this long at most for a full terminal (or stderr) to take its bytes.
constexpr int kSignalWaitMs = 1000;

// Puts stderr back and copies out what was written to it meanwhile. Async-signal-safe.
void ReleaseStderr() {
    if (g_sig.heldStderr < 0) return;
    dup2(g_sig.realStderr, STDERR_FILENO);
    lseek(g_sig.heldStderr, 0, SEEK_SET);
    char buf[1024];
    ssize_t n;
    while ((n = ::read(g_sig.heldStderr, buf, sizeof buf)) > 0)
        if (!WriteAll(STDERR_FILENO, buf, static_cast<std::size_t>(n), kSignalWaitMs)) break;
    close(g_sig.heldStderr);
    close(g_sig.realStderr);
    g_sig.heldStderr = g_sig.realStderr = -1;
}

// Gives the terminal back from a signal handler: async-signal-safe calls only.
void RestoreFromSignal() {
    if (!g_sig.active) return;
    g_sig.active = 0;
    WriteAll(STDOUT_FILENO, g_sig.restore, g_sig.restoreLen, kSignalWaitMs);
    tcsetattr(STDOUT_FILENO, TCSANOW, &g_sig.saved);
    tcflush(STDIN_FILENO, TCIFLUSH);
    ReleaseStderr();
}

// Runs with the other fatal signals held back, so that it never runs twice at once.
void OnFatal(int sig, siginfo_t* info, void* context) {
    prn::EndCommandFromSignal();
    RestoreFromSignal();
    // A handler that was there before ours (a sanitizer's report) gets the signal next.
    if (sig > 0 && sig < kMaxHandled && g_sig.ours[sig]) {
        const struct sigaction& prev = g_sig.previous[sig];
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

// True when the keys hold a Ctrl+C (byte 3 on its own, not the scan code of a two-part key).
bool HoldsCtrlC(const std::string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '\0')
            ++i;
        else if (keys[i] == '\x03')
            return true;
    }
    return false;
}

void OnWake(int sig) {
    int saved = errno;
    char c = sig == SIGCONT ? 'c' : 'w';
    if (g_sig.wakeWrite >= 0) (void)!::write(g_sig.wakeWrite, &c, 1);
    errno = saved;
}

}  // namespace

struct TerminalBackend::Impl {
    bool utf8 = true;
    std::unique_ptr<ScreenWriter> writer;
    milliseconds escDelay{kDefaultEscDelayMs};
    std::vector<keydecode::Sequence> terminfoKeys;
    std::unique_ptr<keydecode::Charset> charset;
    keydecode::DecodeOptions opt;
    termios rawMode{};

    std::string raw;    // bytes read and not yet decoded
    std::string ready;  // decoded PC key bytes not yet handed out
    Clock::time_point lastByte{};
    Clock::time_point lastPresent{};
    clockid_t pollClock = CLOCK_MONOTONIC;
    long long lastPollNs = 0;
    bool inputEnded = false;
    int inputError = 0;

    int wakeRead = -1;
    bool woken = false;
    int rows = kRows, cols = kCols;
    bool tooSmall = false;
    bool noticeShown = false;
    bool lost = false;  // a write failed: what the terminal shows is not known
    std::string out;  // bytes of the frame being built

    void start();
    void stop();
    void installSignals();
    void restoreSignals();
    void enterRawMode();
    void learnKeys();
    void holdStderr();
    void send();
    void updateSize();
    void askForRoom();
    void checkWake();
    void waitForRoom();
    void pollInput(int timeoutMs);
    void decode(bool final);
    void decodeDue();
    void handOut(KeyQueue& q);
    void present(const Screen& s);
};

void TerminalBackend::Impl::start() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "Vantorel: input/output error %d: %s\n", ENOTTY, std::strerror(ENOTTY));
        std::exit(ENOTTY);
    }
    TerminalCaps caps;
    if (terminfo::Load()) caps = terminfo::Caps();
    if (caps.cup.empty() || caps.clear.empty()) {
        const char* term = std::getenv("TERM");
        std::fprintf(stderr, "Vantorel: cannot show a screen on the terminal type \"%s\"\n",
                     term ? term : "");
        std::exit(ENOTTY);
    }
    tcgetattr(STDOUT_FILENO, &g_sig.saved);
    // Only the character type: numbers and texts elsewhere keep the C conventions.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8 = std::strcmp(codeset, "UTF-8") == 0;
    opt.utf8 = utf8;
    // Other charsets through the C library; plain ASCII (the C locale) keeps taking Latin-1.
    if (!utf8 && std::strcmp(codeset, "ANSI_X3.4-1968") != 0) {
        charset = std::make_unique<keydecode::Charset>(codeset);
        if (charset->ok()) opt.charset = charset.get();
    }
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) == 0 && res.tv_sec == 0 &&
        res.tv_nsec <= kCoarseEnoughNs)
        pollClock = CLOCK_MONOTONIC_COARSE;
    const char* noColor = std::getenv("NO_COLOR");
    writer = std::make_unique<ScreenWriter>(std::move(caps), utf8, noColor && *noColor);
    learnKeys();
    if (const char* d = std::getenv("VANTOREL_ESCDELAY")) {
        char* end = nullptr;
        long ms = std::strtol(d, &end, 10);
        if (end != d && *end == '\0' && ms >= 1 && ms <= 10000) escDelay = milliseconds(ms);
    }

    std::string leave = writer->leave();
    g_sig.restoreLen = std::min(leave.size(), sizeof g_sig.restore);
    std::memcpy(g_sig.restore, leave.data(), g_sig.restoreLen);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        g_sig.wakeWrite = fds[1];
    }
    installSignals();
    holdStderr();
    g_sig.active = 1;
    enterRawMode();
    out = writer->enter();
    updateSize();
    askForRoom();
    send();
}

void TerminalBackend::Impl::stop() {
    // Signals wait until the terminal is back, then act as they would have.
    const sigset_t block = FatalSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &block, &old);
    if (g_sig.active) {
        g_sig.active = 0;
        WriteAll(STDOUT_FILENO, g_sig.restore, g_sig.restoreLen, kSignalWaitMs);
        tcsetattr(STDOUT_FILENO, TCSADRAIN, &g_sig.saved);
        tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed after the last read stay out of the shell
        ReleaseStderr();
    }
    restoreSignals();
    if (wakeRead >= 0) close(wakeRead);
    if (g_sig.wakeWrite >= 0) close(g_sig.wakeWrite);
    wakeRead = g_sig.wakeWrite = -1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    terminfo::Unload();
}

void TerminalBackend::Impl::installSignals() {
    // A spare stack that is already there (a sanitizer's) is kept when it is as large.
    stack_t had{};
    if (sigaltstack(nullptr, &had) != 0 || (had.ss_flags & SS_DISABLE) ||
        had.ss_size < sizeof g_altStack) {
        stack_t ss{};
        ss.ss_sp = g_altStack;
        ss.ss_size = sizeof g_altStack;
        sigaltstack(&ss, nullptr);
    }
    const sigset_t fatal = FatalSet();
    auto install = [](int sig, struct sigaction& sa) {
        if (sig <= 0 || sig >= kMaxHandled) return;
        if (sigaction(sig, &sa, &g_sig.previous[sig]) == 0) g_sig.ours[sig] = true;
    };
    // On the spare stack, so that even a stack overflow gives the terminal back. A signal the
    // program was started with ignored (nohup) stays ignored.
    struct sigaction onFatalAction{};
    onFatalAction.sa_sigaction = OnFatal;
    onFatalAction.sa_flags = SA_SIGINFO | SA_ONSTACK;
    onFatalAction.sa_mask = fatal;
    for (int sig = 1; sig < kMaxHandled; ++sig) {
        struct sigaction now{};
        if (sigismember(&fatal, sig) != 1 || sigaction(sig, nullptr, &now) != 0) continue;
        if (now.sa_handler != SIG_IGN) install(sig, onFatalAction);
    }
    struct sigaction onWakeAction{};
    onWakeAction.sa_handler = OnWake;
    onWakeAction.sa_flags = SA_RESTART;
    sigemptyset(&onWakeAction.sa_mask);
    for (int sig : kWakeSignals) install(sig, onWakeAction);
    // Suspending is as impossible from outside as with Ctrl+Z, which raw mode turns off.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    install(SIGTSTP, ignore);
}

void TerminalBackend::Impl::restoreSignals() {
    for (int sig = 1; sig < kMaxHandled; ++sig) {
        if (!g_sig.ours[sig]) continue;
        sigaction(sig, &g_sig.previous[sig], nullptr);
        g_sig.ours[sig] = false;
    }
}

// Every key comes as it is typed, without echo; Ctrl+C, Ctrl+Z, Ctrl+S and a BREAK are keys
// or nothing, never signals or flow control.
void TerminalBackend::Impl::enterRawMode() {
    rawMode = g_sig.saved;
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

// The terminal's own description of its keys: a second chance for sequences the decoder's
// rules do not know.
void TerminalBackend::Impl::learnKeys() {
    static constexpr struct {
        const char* name;
        uint8_t scan;
    } kKeys[] = {
        {"kf1", 59},    {"kf2", 60},    {"kf3", 61},    {"kf4", 62},    {"kf5", 63},
        {"kf6", 64},    {"kf7", 65},    {"kf8", 66},    {"kf9", 67},    {"kf10", 68},
        {"kf11", 133},  {"kf12", 134},  {"kf13", 84},   {"kf14", 85},   {"kf15", 86},
        {"kf16", 87},   {"kf17", 88},   {"kf18", 89},   {"kf19", 90},   {"kf20", 91},
        {"khome", 71},  {"kcuu1", 72},  {"kpp", 73},    {"kcub1", 75},  {"kcuf1", 77},
        {"kend", 79},   {"kcud1", 80},  {"knp", 81},    {"kich1", 82},  {"kdch1", 83},
        {"kcbt", 15},   {"kLFT5", 115}, {"kRIT5", 116}, {"kEND5", 117}, {"kNXT5", 118},
        {"kHOM5", 119},
    };
    for (const auto& k : kKeys) {
        std::string s = terminfo::Str(k.name);
        if (s.size() >= 2 && s[0] == '\x1b') terminfoKeys.push_back({std::move(s), k.scan});
    }
    opt.extra = &terminfoKeys;
}

// Output written to stderr while the screen is ours would scribble over it: hold it in a
// file and show it once the terminal is back.
void TerminalBackend::Impl::holdStderr() {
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
    g_sig.realStderr = real;
    g_sig.heldStderr = fd;
}

// One write for everything built up. After a failed write the terminal shows an unknown part
// of it: the next frame is drawn anew.
void TerminalBackend::Impl::send() {
    if (!WriteAll(STDOUT_FILENO, out.data(), out.size())) lost = true;
    out.clear();
}

// xterm and its kin can be asked for a larger window; too small, it is asked for the screen's
// size. Other terminals may not know the request, and are not sent it.
void TerminalBackend::Impl::askForRoom() {
    const char* term = std::getenv("TERM");
    if (!tooSmall || !term || std::strncmp(term, "xterm", 5) != 0) return;
    out += "\x1b[8;" + std::to_string(std::max(rows, kRows)) + ";" +
           std::to_string(std::max(cols, kCols)) + "t";
}

// Asks the terminal its size and starts a full repaint.
void TerminalBackend::Impl::updateSize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
    tooSmall = rows < kRows || cols < kCols;
    writer->clear(rows, cols, out);
    noticeShown = false;
}

// A resize, or a continue after a stop (which may have changed the terminal's modes):
// everything is drawn anew.
void TerminalBackend::Impl::checkWake() {
    if (!woken) {
        pollfd p{wakeRead, POLLIN, 0};
        if (wakeRead < 0 || poll(&p, 1, 0) <= 0) return;
    }
    woken = false;
    char buf[64];
    bool resumed = false;
    ssize_t n;
    while ((n = ::read(wakeRead, buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i) resumed = resumed || buf[i] == 'c';
    if (resumed) {
        tcsetattr(STDOUT_FILENO, TCSANOW, &rawMode);
        out += writer->enter();
    }
    updateSize();
}

// Waits, keeping the keys typed, until the terminal has room for the screen.
void TerminalBackend::Impl::waitForRoom() {
    if (!noticeShown) {
        char now[48];
        std::snprintf(now, sizeof now, "to 80 x 25 (now %d x %d).", cols, rows);
        writer->notice({"Please enlarge the terminal", now, "Ctrl+C quits."}, out);
        send();
        noticeShown = !lost;  // shown again after the next key or resize
        lost = false;
    }
    if (inputEnded) platform::IoErrorStop(inputError);
    pollInput(-1);
    decodeDue();
    if (HoldsCtrlC(ready)) platform::Halt(0);
    checkWake();
}

// Waits up to timeoutMs (-1: without end) for input or a wake-up, and reads what came.
void TerminalBackend::Impl::pollInput(int timeoutMs) {
    for (;;) {
        pollfd p[2] = {{inputEnded ? -1 : STDIN_FILENO, POLLIN, 0},
                       {woken ? -1 : wakeRead, POLLIN, 0}};
        int r = poll(p, 2, timeoutMs);
        if (r < 0 && errno == EINTR) {
            if (timeoutMs != 0) return;  // a signal: let the caller look at the clock again
            continue;
        }
        if (r <= 0) return;
        if (p[1].revents & POLLIN) woken = true;
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0) {
                raw.append(buf, static_cast<std::size_t>(n));
                lastByte = Clock::now();
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                inputEnded = true;
                inputError = n == 0 ? EIO : errno;
            }
        }
        timeoutMs = 0;  // take whatever else has arrived, without waiting
    }
}

void TerminalBackend::Impl::decode(bool final) {
    std::size_t used = keydecode::DecodeKeys(raw, final, ready, opt);
    raw.erase(0, used);
}

// Decodes what is whole; an unfinished sequence becomes keys once the wait for it is over.
void TerminalBackend::Impl::decodeDue() {
    decode(false);
    if (!raw.empty() && Clock::now() - lastByte >= escDelay) decode(true);
}

void TerminalBackend::Impl::handOut(KeyQueue& q) {
    for (char c : ready) q.push_back(static_cast<uint8_t>(c));
    ready.clear();
}

void TerminalBackend::Impl::present(const Screen& s) {
    checkWake();
    if (lost) {
        lost = false;
        updateSize();
    }
    while (tooSmall) waitForRoom();
    writer->frame(s, out);
    send();
    lastPresent = Clock::now();
}

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) { impl_->start(); }

TerminalBackend::~TerminalBackend() { impl_->stop(); }

void TerminalBackend::waitKeys(KeyQueue& q, const Screen& s) {
    Impl& t = *impl_;
    t.present(s);
    for (;;) {
        t.pollInput(0);
        if (t.woken) t.present(s);
        t.decodeDue();
        if (!t.ready.empty()) {
            t.handOut(q);
            return;
        }
        if (t.inputEnded) platform::IoErrorStop(t.inputError);
        int timeout = -1;
        if (!t.raw.empty()) {
            auto left = std::chrono::ceil<milliseconds>(t.lastByte + t.escDelay - Clock::now());
            timeout = static_cast<int>(std::max<long long>(left.count(), 1));
        }
        t.pollInput(timeout);
    }
}

bool TerminalBackend::pollKeys(KeyQueue& q, const Screen& s) {
    Impl& t = *impl_;
    timespec ts{};
    clock_gettime(t.pollClock, &ts);
    const long long ns = static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    if (t.raw.empty() && ns - t.lastPollNs < kPollGapNs) return false;
    t.lastPollNs = ns;
    t.pollInput(0);
    if (t.woken || Clock::now() - t.lastPresent >= kFrame) t.present(s);
    t.decodeDue();
    bool waiting = !t.ready.empty() || !t.raw.empty();  // a pending ESC counts at once
    t.handOut(q);
    return waiting;
}

void TerminalBackend::pause(int ms, const Screen& s) {
    Impl& t = *impl_;
    t.present(s);
    auto end = Clock::now() + milliseconds(ms);
    for (;;) {
        auto left = std::chrono::ceil<milliseconds>(end - Clock::now());
        if (left.count() <= 0) break;
        t.pollInput(static_cast<int>(left.count()));
        if (t.woken) t.present(s);
    }
    t.decodeDue();
}

void TerminalBackend::present(const Screen& s) { impl_->present(s); }

bool TerminalBackend::monochrome() const { return impl_->writer->monochrome(); }

}  // namespace con
