// Sets its own handlers for SIGTERM and SIGSEGV before the terminal is taken, as a sanitizer
// does, then waits for keys until Q. The handlers note the signal in "previous.txt", raise
// SIGINT and note whether it was held back (or whether it ran the terminal's handler again).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/terminal/console.h"
#include "platform/terminal/terminal.h"

namespace {

void note(const char* text) {
    int fd = open("previous.txt", O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    (void)!write(fd, text, std::strlen(text));
    close(fd);
}

void previous(int sig, siginfo_t*, void*) {
    note(sig == SIGTERM ? "SIGTERM\n" : sig == SIGSEGV ? "SIGSEGV\n" : "other\n");
    raise(SIGINT);
    sigset_t pending;
    sigpending(&pending);
    note(sigismember(&pending, SIGINT) == 1 ? "SIGINT held back\n" : "SIGINT not pending\n");
}

}  // namespace

int main() {
    struct sigaction sa {};
    sa.sa_sigaction = previous;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGSEGV, &sa, nullptr);

    auto terminal = con::TerminalBackend::Open();
    if (!terminal) {
        std::fprintf(stderr, "vantorel: %s\n", terminal.Error().what.c_str());
        return terminal.Error().code;
    }
    con::BackendScope scope(*terminal.Value());
    con::ClrScr();
    con::WriteLn("chainsignal: Q ends");
    while (con::ReadKey() != keys::OnePart('Q')) {
    }
    return 0;
}
