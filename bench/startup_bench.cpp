// The real program in a pseudo-terminal of 80x25: CPU time and peak memory of the start-up to
// the title screen, and the bytes the terminal is sent for the title, the main menu (the whole
// backdrop and the menu) and one move of its highlight.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One run of the program on its own pseudo-terminal, in a temporary directory.
class PtyRun {
public:
    PtyRun() {
        std::string tmpl = (fs::temp_directory_path() / "vantorel-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(127);
            std::string home = "HOME=" + dir_;
            const char* path = std::getenv("PATH");
            std::string pathVar = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
            char* env[] = {const_cast<char*>("TERM=xterm-256color"),
                           const_cast<char*>("LC_ALL=C.UTF-8"), home.data(), pathVar.data(),
                           nullptr};
            char* argv[] = {const_cast<char*>(VANTOREL_BINARY), nullptr};
            execve(VANTOREL_BINARY, argv, env);
            _exit(127);
        }
    }
    ~PtyRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    bool ok() const { return pid_ > 0 && master_ >= 0; }

    // Reads the program's output until it contains the text and then stays quiet for a while
    // (the program waits for a key); false after a few seconds without it. Returns the bytes
    // read since the last call in `got`.
    bool settle(const std::string& text, std::string& got) {
        got.clear();
        auto end = Clock::now() + std::chrono::seconds(5);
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

    // A new window size: the program repaints everything.
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ioctl(master_, TIOCSWINSZ, &ws);
    }

    void type(const std::string& bytes) {
        if (write(master_, bytes.data(), bytes.size()) < 0) return;
    }

    // CPU time the program has used so far, in seconds.
    double cpuSeconds() const {
        clockid_t cid;
        timespec ts{};
        if (clock_getcpuclockid(pid_, &cid) != 0 || clock_gettime(cid, &ts) != 0) return -1;
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

    // Peak resident memory so far, in KiB.
    long peakKiB() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return -1;
    }

private:
    std::string dir_;
    int master_ = -1;
    pid_t pid_ = -1;
};

constexpr const char* kTitleEnd = "Continue>";

void BM_StartupToTitle(benchmark::State& state) {
    double cpu = 0, worstCpu = 0;
    long peak = 0;
    double bytes = 0;
    for (auto _ : state) {
        PtyRun run;
        std::string got;
        if (!run.ok() || !run.settle(kTitleEnd, got)) {
            state.SkipWithError("the title screen did not appear");
            return;
        }
        double c = run.cpuSeconds();
        state.SetIterationTime(c);
        cpu += c;
        worstCpu = std::max(worstCpu, c);
        peak = std::max(peak, run.peakKiB());
        bytes += static_cast<double>(got.size());
    }
    double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["worst_cpu_ms"] = worstCpu * 1e3;
    state.counters["peak_rss_KiB"] = static_cast<double>(peak);
    state.counters["bytes"] = bytes / n;
}
BENCHMARK(BM_StartupToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The main menu: drawn over the 1-up/2-up question, painted whole on a blank terminal (after a
// resize: the backdrop and the menu), and one move of its highlight.
void BM_MainMenuPaintAndHighlightMove(benchmark::State& state) {
    double menuBytes = 0, fullBytes = 0, worstFull = 0, moveBytes = 0, worstMove = 0, moveCpu = 0;
    for (auto _ : state) {
        PtyRun run;
        std::string got;
        bool ok = run.ok() && run.settle(kTitleEnd, got);
        run.type("\r");
        ok = ok && run.settle("1-up or 2-up", got);
        run.type("\r");
        ok = ok && run.settle("Main Menu", got);
        if (!ok) {
            state.SkipWithError("the main menu did not appear");
            return;
        }
        menuBytes += static_cast<double>(got.size());
        run.resize(25, 81);
        if (!run.settle("Main Menu", got)) {
            state.SkipWithError("no repaint after a resize");
            return;
        }
        fullBytes += static_cast<double>(got.size());
        worstFull = std::max(worstFull, static_cast<double>(got.size()));
        double before = run.cpuSeconds();
        run.type("\x1b[B");
        if (!run.settle("", got)) {
            state.SkipWithError("the highlight did not move");
            return;
        }
        double c = run.cpuSeconds() - before;
        state.SetIterationTime(c);
        moveCpu += c;
        moveBytes += static_cast<double>(got.size());
        worstMove = std::max(worstMove, static_cast<double>(got.size()));
    }
    double n = static_cast<double>(state.iterations());
    state.counters["menu_bytes"] = menuBytes / n;
    state.counters["full_paint_bytes"] = fullBytes / n;
    state.counters["worst_full_paint_bytes"] = worstFull;
    state.counters["move_bytes"] = moveBytes / n;
    state.counters["worst_move_bytes"] = worstMove;
    state.counters["move_cpu_ms"] = moveCpu / n * 1e3;
}
BENCHMARK(BM_MainMenuPaintAndHighlightMove)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
