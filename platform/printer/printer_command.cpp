// "|command": the bytes of each run go to the standard input of /bin/sh -c command.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/printer/printer_kinds.h"

namespace prn {
namespace {

using detail::ErrorText;
using detail::Fd;
using detail::SendAll;

// The process group of the printing command that is running, for the handlers of fatal
// signals to end it (signal state, hence a plain variable).
volatile sig_atomic_t runningCommandGroup = 0;

class CommandDestination final : public Destination {
public:
    static Result<std::unique_ptr<Destination>> Start(const std::string& command);
    CommandDestination(pid_t pid, Fd in, Fd err)
        : pid_(pid), in_(std::move(in)), err_(std::move(err)) {
        runningCommandGroup = pid;
    }
    ~CommandDestination() override {
        if (!reaped_) Cancel();
    }
    PrinterStatus Status() override {
        if (!Exited()) return {};
        return {PrinterState::Fault, HowItEnded()};
    }
    Result<void> Write(std::string_view bytes, std::size_t& sent, WriteWait& wait) override {
        sent = 0;
        if (!in_) return platform::SystemError(EPIPE);
        const int fd = in_.Get();
        // A socket's MSG_NOSIGNAL turns a reader that went away into EPIPE, not a SIGPIPE.
        Result<void> sentAll = SendAll(fd, bytes, sent, wait, [fd](const char* p, std::size_t n) {
            return ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        });
        if (!sentAll && (sentAll.Error().code == EPIPE || sentAll.Error().code == ECONNRESET))
            inputClosed_ = true;
        return sentAll;
    }
    Result<void> Finish(const GiveUpTest& giveUp) override {
        in_.Reset();  // end of input for the command
        if (!giveUp && !reaped_) Reap(0);
        // A command that ends soon after its input is seen at once; a slow one every 20 ms.
        for (useconds_t wait = 500; !Exited(); usleep(wait), wait = std::min(2 * wait, 20000u)) {
            if (giveUp()) {
                Cancel();
                return Error{0, "the command was ended before it had finished"};
            }
        }
        // A command that stopped reading did not get the whole run, whatever its status.
        if (WIFEXITED(waitStatus_) && WEXITSTATUS(waitStatus_) == 0 && !inputClosed_) return {};
        return Error{0, HowItEnded()};
    }
    bool Ended() override { return inputClosed_ || Exited(); }
    void Cancel() override {
        in_.Reset();
        if (reaped_) return;
        kill(-pid_, SIGTERM);
        for (int i = 0; i < 100 && !Exited(); ++i) usleep(10000);
        if (!reaped_) {
            kill(-pid_, SIGKILL);
            Reap(0);
        }
    }

private:
    // How the command ended, with the last line it wrote on its standard error.
    std::string HowItEnded() {
        if (WIFEXITED(waitStatus_) && WEXITSTATUS(waitStatus_) == 0) return "the command has ended";
        std::string why =
            WIFEXITED(waitStatus_)
                ? "the command ended with exit status " + std::to_string(WEXITSTATUS(waitStatus_))
                : "the command was ended by signal " + std::to_string(WTERMSIG(waitStatus_));
        std::string said = LastErrorLine();
        return said.empty() ? why : why + ": " + said;
    }
    bool Exited() {
        if (!reaped_) Reap(WNOHANG);
        return reaped_;
    }
    void Reap(int flags) {
        int st = 0;
        pid_t r;
        do r = waitpid(pid_, &st, flags);
        while (r < 0 && errno == EINTR);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            reaped_ = true;
            waitStatus_ = r == pid_ ? st : 0;
            if (runningCommandGroup == pid_) runningCommandGroup = 0;
        }
    }
    // The last line the command wrote on its standard error, cut to a screen line.
    std::string LastErrorLine() {
        if (!err_) return {};
        char buf[4096];
        off_t size = lseek(err_.Get(), 0, SEEK_END);
        off_t from =
            size > static_cast<off_t>(sizeof buf) ? size - static_cast<off_t>(sizeof buf) : 0;
        ssize_t n = pread(err_.Get(), buf, sizeof buf, from);
        if (n <= 0) return {};
        std::string text(buf, static_cast<std::size_t>(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        text = text.substr(text.find_last_of('\n') + 1);
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        return text.substr(0, 200);
    }

    pid_t pid_;
    Fd in_, err_;
    bool reaped_ = false;
    bool inputClosed_ = false;  // a write found that the command reads no more
    int waitStatus_ = 0;
};

Result<std::unique_ptr<Destination>> CommandDestination::Start(const std::string& command) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return Error{errno, ErrorText(errno)};
    Fd ours(sv[0]), theirs(sv[1]);
    shutdown(ours.Get(), SHUT_RD);
    Fd err(memfd_create("vantorel-printer-stderr", MFD_CLOEXEC));

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, theirs.Get(), 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (err)
        posix_spawn_file_actions_adddup2(&fa, err.Get(), 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);

    // The command starts with default signal handling, nothing blocked, in a process group of
    // its own (so that ending a run ends every process of a pipeline).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::string sh = "sh", dashc = "-c", cmd = command;
    char* argv[] = {sh.data(), dashc.data(), cmd.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/sh", &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return Error{rc, ErrorText(rc)};
    return std::make_unique<CommandDestination>(pid, std::move(ours), std::move(err));
}

}  // namespace

Result<std::unique_ptr<Destination>> detail::StartCommand(const std::string& command) {
    return CommandDestination::Start(command);
}

void detail::EndCommandFromSignal() {
    if (const pid_t group = runningCommandGroup; group > 0) kill(-group, SIGTERM);
}

}  // namespace prn
