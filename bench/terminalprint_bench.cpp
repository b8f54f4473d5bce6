// The print path of the real program in a pseudo-terminal, where every guarded write also
// tests the terminal for a key: 32767 copies 1-up to a file against a bare loop that opens the
// same kind of file and makes the same write calls; and the CPU the program uses while its
// printer takes 100 bytes a second.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ptyprogram.h"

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

// From the start to the printer prompt of a typed label printed 1-up, not saved.
bool ToPrinterPrompt(bench::PtyProgram& run, int copies) {
    const std::string down = "\x1b[B";
    if (!run.WaitFor("Continue>")) return false;
    run.Type("\r");
    if (!run.WaitFor("1-up or 2-up")) return false;
    run.Type("\r");
    if (!run.WaitFor("Main Menu")) return false;
    run.Type("1");
    if (!run.WaitFor("Input Label")) return false;
    for (const std::string& line : kLines) run.Type(line + down);
    run.Type("\x1bOP");  // F1
    if (!run.WaitFor("What would you like to do?")) return false;
    run.Type("\r");
    if (!run.WaitFor("save this label to disk?")) return false;
    run.Type(down + "\r");
    if (!run.WaitFor("Do you want to print this label?")) return false;
    run.Type("\r");
    if (!run.WaitFor("How many copies")) return false;
    run.Type(std::to_string(copies) + "\r");
    return run.WaitFor("Make sure printer is ON");
}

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
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// CPU time this thread has used, in seconds.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// 32767 copies 1-up to a file: from the key at the printer prompt to the closing question,
// against the bare loop run right after it, in wall time and in CPU time.
void BM_TerminalPrint32767OneUpToFile(benchmark::State& state) {
    constexpr long kCopies = 32767;
    const std::vector<std::string> writes = PitchWrites();
    long expected = 0;
    for (const std::string& w : writes) expected += static_cast<long>(w.size());
    expected *= kCopies;
    double printSeconds = 0, printCpu = 0, bareSeconds = 0, bareCpu = 0;
    for (auto _ : state) {
        const std::string scratch = (fs::temp_directory_path() / "vantorel-print-file").string();
        const std::string printer = scratch + std::to_string(getpid()) + ".prn";
        const std::string bare = printer + ".bare";
        unlink(printer.c_str());
        unlink(bare.c_str());
        bench::PtyProgram run({"VANTOREL_LPT1=" + printer});
        if (!ToPrinterPrompt(run, static_cast<int>(kCopies))) {
            state.SkipWithError("the printer prompt did not come");
            return;
        }
        const double cpuBefore = run.CpuSeconds();
        const auto start = Clock::now();
        run.Type(" ");
        if (!run.WaitFor("save/print more labels?", 60000)) {
            state.SkipWithError("the print run did not end");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        printSeconds += seconds;
        printCpu += run.CpuSeconds() - cpuBefore;
        if (FileSize(printer) != expected) state.SkipWithError("wrong amount printed");
        const double bareCpuBefore = ThreadCpuSeconds();
        bareSeconds += BareLoop(bare, writes, kCopies);
        bareCpu += ThreadCpuSeconds() - bareCpuBefore;
        if (FileSize(bare) != expected) state.SkipWithError("the bare loop wrote a wrong amount");
        unlink(printer.c_str());
        unlink(bare.c_str());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["print_s"] = printSeconds / n;
    state.counters["print_cpu_s"] = printCpu / n;
    state.counters["bare_loop_s"] = bareSeconds / n;
    state.counters["bare_loop_cpu_s"] = bareCpu / n;
    state.counters["ratio_to_bare_loop"] = bareSeconds > 0 ? printSeconds / bareSeconds : 0;
    state.counters["cpu_ratio_to_bare_loop"] = bareCpu > 0 ? printCpu / bareCpu : 0;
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
            bench::PtyProgram run({"VANTOREL_LPT1=" + fifo});
            if (!ToPrinterPrompt(run, 32767)) {
                state.SkipWithError("the printer prompt did not come");
                close(reader);
                return;
            }
            run.Type(" ");
            if (!run.WaitFor("Printing #")) {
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
            const double cpuBefore = run.CpuSeconds();
            const auto start = Clock::now();
            readFor(std::chrono::milliseconds(4000));
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = run.CpuSeconds() - cpuBefore;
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
