// The print path of the real program in a pseudo-terminal, where every guarded write also
// tests the terminal for a key: 32767 copies 1-up to a file against a bare loop that opens the
// same kind of file and makes the same write calls; and the CPU the program uses while its
// printer takes 100 bytes a second.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The label typed into the form, line by line.
const std::vector<std::string> kLines = {"Jo", "1234567890abcdefghijABCDEFGHIJ!@#$%^&*()",
                                         "123 Main St", "Zip"};

// The write calls of one 1-up label: each line right-aligned to 4 places, its line end, and
// two blank lines.
std::vector<std::string> PitchWrites() {
    std::vector<std::string> w;
    for (const std::string& t : kLines) {
        w.push_back(std::string(t.size() < 4 ? 4 - t.size() : 0, ' ') + t);
        w.push_back("\r\n");
    }
    w.push_back("\r\n");
    w.push_back("\r\n");
    return w;
}

// The program in its own 80x25 pseudo-terminal and temporary directory, its printer named.
class Program {
public:
    explicit Program(const std::string& printer) {
        std::string tmpl = (fs::temp_directory_path() / "vantorel-print-XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir = tmpl;
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            std::string home = "HOME=" + dir, lpt = "VANTOREL_LPT1=" + printer;
            char* env[] = {const_cast<char*>("TERM=xterm-256color"),
                           const_cast<char*>("LC_ALL=C.UTF-8"), home.data(), lpt.data(), nullptr};
            char* argv[] = {const_cast<char*>(VANTOREL_BINARY), nullptr};
            execve(VANTOREL_BINARY, argv, env);
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Reads the terminal until the text has come; false after the timeout.
    bool waitFor(const std::string& text, int timeoutMs = 5000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (seen_.find(text) != std::string::npos) {
                seen_.erase(0, seen_.find(text) + text.size());
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[65536];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return false;
            seen_.append(buf, static_cast<std::size_t>(n));
        }
    }
    void type(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) < 0) return;
    }
    double cpuSeconds() const {
        clockid_t cid;
        timespec ts{};
        if (clock_getcpuclockid(pid_, &cid) != 0 || clock_gettime(cid, &ts) != 0) return -1;
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

    // From the start to the printer prompt of a typed label printed 1-up, not saved.
    bool toPrinterPrompt(int copies) {
        const std::string down = "\x1b[B";
        if (!waitFor("Continue>")) return false;
        type("\r");
        if (!waitFor("1-up or 2-up")) return false;
        type("\r");
        if (!waitFor("Main Menu")) return false;
        type("1");
        if (!waitFor("Input Label")) return false;
        for (const std::string& line : kLines) type(line + down);
        type("\x1bOP");  // F1
        if (!waitFor("What would you like to do?")) return false;
        type("\r");
        if (!waitFor("save this label to disk?")) return false;
        type(down + "\r");
        if (!waitFor("Do you want to print this label?")) return false;
        type("\r");
        if (!waitFor("How many copies")) return false;
        type(std::to_string(copies) + "\r");
        return waitFor("Make sure printer is ON");
    }

    std::string dir;

private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
};

constexpr int kFileFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_CREAT;

double BareLoop(const std::string& path, const std::vector<std::string>& writes, long pitches) {
    const auto start = Clock::now();
    const int fd = open(path.c_str(), kFileFlags, 0666);
    for (long p = 0; p < pitches; ++p)
        for (const std::string& w : writes)
            if (write(fd, w.data(), w.size()) < 0) break;
    close(fd);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long FileSize(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// 32767 copies 1-up to a file: from the key at the printer prompt to the closing question,
// against the bare loop run right after it.
void BM_TerminalPrint32767OneUpToFile(benchmark::State& state) {
    constexpr long kCopies = 32767;
    const std::vector<std::string> writes = PitchWrites();
    long expected = 0;
    for (const std::string& w : writes) expected += static_cast<long>(w.size());
    expected *= kCopies;
    double printSeconds = 0, printCpu = 0, bareSeconds = 0;
    for (auto _ : state) {
        const std::string scratch = (fs::temp_directory_path() / "vantorel-print-file").string();
        const std::string printer = scratch + std::to_string(getpid()) + ".prn";
        const std::string bare = printer + ".bare";
        unlink(printer.c_str());
        unlink(bare.c_str());
        Program run(printer);
        if (!run.toPrinterPrompt(static_cast<int>(kCopies))) {
            state.SkipWithError("the printer prompt did not come");
            return;
        }
        const double cpuBefore = run.cpuSeconds();
        const auto start = Clock::now();
        run.type(" ");
        if (!run.waitFor("save/print more labels?", 60000)) {
            state.SkipWithError("the print run did not end");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        printSeconds += seconds;
        printCpu += run.cpuSeconds() - cpuBefore;
        if (FileSize(printer) != expected) state.SkipWithError("wrong amount printed");
        bareSeconds += BareLoop(bare, writes, kCopies);
        if (FileSize(bare) != expected) state.SkipWithError("the bare loop wrote a wrong amount");
        unlink(printer.c_str());
        unlink(bare.c_str());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["print_s"] = printSeconds / n;
    state.counters["print_cpu_s"] = printCpu / n;
    state.counters["bare_loop_s"] = bareSeconds / n;
    state.counters["ratio_to_bare_loop"] = bareSeconds > 0 ? printSeconds / bareSeconds : 0;
}
BENCHMARK(BM_TerminalPrint32767OneUpToFile)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A printer that takes 100 bytes a second (a FIFO the benchmark reads slowly): the share of
// one CPU that the program uses while it waits for room, over a few seconds.
void BM_TerminalPrintToASlowPrinterCpu(benchmark::State& state) {
    double share = 0;
    for (auto _ : state) {
        const std::string fifo =
            (fs::temp_directory_path() / ("vantorel-slow-" + std::to_string(getpid()))).string();
        unlink(fifo.c_str());
        if (mkfifo(fifo.c_str(), 0600) != 0) {
            state.SkipWithError("no FIFO");
            return;
        }
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        fcntl(reader, F_SETPIPE_SZ, 4096);  // the smallest buffer: the printer is full at once
        {
            Program run(fifo);
            if (!run.toPrinterPrompt(32767)) {
                state.SkipWithError("the printer prompt did not come");
                close(reader);
                return;
            }
            run.type(" ");
            if (!run.waitFor("Printing #")) {
                state.SkipWithError("the print run did not start");
                close(reader);
                return;
            }
            char buf[10];
            auto readFor = [&](std::chrono::milliseconds span) {
                const auto end = Clock::now() + span;
                while (Clock::now() < end) {  // 10 bytes every 100 ms
                    if (read(reader, buf, sizeof buf) < 0 && errno != EAGAIN) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            };
            readFor(std::chrono::milliseconds(1000));  // the buffer fills, the run settles
            const double cpuBefore = run.cpuSeconds();
            const auto start = Clock::now();
            readFor(std::chrono::milliseconds(4000));
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = run.cpuSeconds() - cpuBefore;
            state.SetIterationTime(cpu);
            share += cpu / wall;
        }
        close(reader);
        unlink(fifo.c_str());
    }
    state.counters["cpu_percent"] = share / static_cast<double>(state.iterations()) * 100;
}
BENCHMARK(BM_TerminalPrintToASlowPrinterCpu)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
