/*
 * Starts a program on a new pseudo-terminal and drives it from outside: keys and screen output
 * pass through the master end, while CPU time and memory are asked of the kernel by process id.
 * Settle and WaitFor take bytes off the same master, so what one has read the other cannot find.
 * The process id stays valid until the destructor reaps the child.
 */
#include "bench/ptyprogram.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

PtyProgram::PtyProgram(const std::vector<std::string>& env, const std::string& program) {
    std::string tmpl = (fs::temp_directory_path() / "vantorel-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
        // The child leaves by _exit so that stdio buffers and exit handlers copied from the parent
        // do not run twice. Ok still holds after a failed exec; the failure shows later, as false
        // from Settle or WaitFor.
        if (chdir(dir_.c_str()) != 0) _exit(127);
        const char* path = std::getenv("PATH");
        std::vector<std::string> vars = {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "HOME=" + dir_,
                                         std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
        vars.insert(vars.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (std::string& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        // execve searches no PATH, and a relative name would be looked up in the temporary
        // directory.
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
}

PtyProgram::~PtyProgram() {
    if (pid_ > 0) {
        // Killed and reaped first, so the program cannot write into the directory while it is
        // being removed.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

bool PtyProgram::Settle(const std::string& text, std::string& got) {
    got.clear();
    auto end = Clock::now() + std::chrono::seconds(5);
    // An empty text counts as seen at once: any output followed by 40 ms of quiet is enough.
    bool seen = text.empty();
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        int r = poll(&p, 1, seen ? 40 : 50);
        if (r > 0) {
            char buf[65536];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return false;
            got.append(buf, static_cast<std::size_t>(n));
            if (!seen) seen = got.find(text) != std::string::npos;
        } else if (seen && !got.empty()) {
            return true;  // quiet again
        }
        if (Clock::now() > end) return false;
    }
}

bool PtyProgram::WaitFor(const std::string& text, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (seen_.find(text) != std::string::npos) {
            // Output after the match stays for the next call.
            seen_.erase(0, seen_.find(text) + text.size());
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // Leaves before poll could get a negative timeout, which would wait without end.
        if (left.count() <= 0) return false;
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[65536];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        seen_.append(buf, static_cast<std::size_t>(n));
    }
}

void PtyProgram::Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // The kernel sends SIGWINCH only when the size really differs.
    ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyProgram::Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) return;
}

double PtyProgram::CpuSeconds() const {
    clockid_t cid;
    timespec ts{};
    if (clock_getcpuclockid(pid_, &cid) != 0 || clock_gettime(cid, &ts) != 0) return -1;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long PtyProgram::PeakKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    // "VmHWM:   5120 kB" gives 5120: atol skips the blanks after the six characters and stops at
    // the unit.
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace bench
