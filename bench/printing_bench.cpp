// The guarded write path to a file destination: N guarded writes (key test, status test, one
// write call each) against a bare loop that makes the same write calls with the same bytes.
// The program's main() is in labelprint_bench.cpp.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/terminal/console.h"
#include "printing/printerport.h"
#include "printing/printrun.h"

namespace {

constexpr long kWrites = 100000;
const std::string kText = "1234567890abcdefghijABCDEFGHIJ!@#$%^&*()";  // a full label line

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GuardedWritesToAFile(benchmark::State& state) {
    std::string dir = "/tmp/vantorel-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string path = dir + "/printer.prn";
    prn::Ports ports({path, ""});
    double guarded = 0, bare = 0;
    bool wrong = false;
    for (auto _ : state) {
        unlink(path.c_str());
        con::Reset();
        auto start = std::chrono::steady_clock::now();
        const auto printer = printing::OpenPrinter(ports, prn::Port::Lpt1);
        if (!printer) break;
        printing::ScreenGuard guard;
        printing::GuardedPrinter out(*printer, guard);
        for (long i = 0; i < kWrites && out.WriteLine(kText, 4); ++i) {
        }
        printing::ClosePrinter(*printer);
        guarded += secondsSince(start);

        state.PauseTiming();
        struct stat st {};
        wrong |= stat(path.c_str(), &st) != 0 || st.st_size != kWrites * long(kText.size() + 2);
        unlink(path.c_str());
        const std::string same = kText + "\r\n";  // 40 characters in 4 columns: the text alone
        start = std::chrono::steady_clock::now();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        for (long i = 0; i < kWrites; ++i)
            if (write(fd, same.data(), same.size()) < 0) break;
        close(fd);
        bare += secondsSince(start);
        state.ResumeTiming();
    }
    if (wrong) state.SkipWithError("wrong amount printed");
    state.counters["writes_per_second"] =
        benchmark::Counter(double(kWrites), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio_to_bare_loop"] = bare > 0 ? guarded / bare : 0;
    unlink(path.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_GuardedWritesToAFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The command line's continuous run to a `|command` (a CommandGuard, its writes gathered in
// blocks) against a bare loop that gathers the same pitches (lines of four columns and more
// stand as they are) into blocks of the same size and writes them into the same command
// through popen's pipe.
void BM_CommandRunToACommand(benchmark::State& state) {
    constexpr long kLabels = 200000;
    const labels::Label label{"M\x81ller Nr 1",
                              "1 Hauptstra\xE1"
                              "e",
                              "K\x94ln 00001", "Deutschland"};
    const std::vector<printing::PrintJob> jobs(1, {label, kLabels});
    prn::Ports ports({"|cat >/dev/null", ""});
    double run = 0, bare = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::ostringstream err;
        printing::CommandGuard guard(kLabels, 0, false, true, err);
        guard.NextJobs(jobs);
        auto printer = guard.Open(ports, prn::Port::Lpt1);
        if (!printer ||
            !printing::RunPrint(*printer, jobs, printing::Across::One,
                                printing::Pairing::OddLastAlone, guard)
                 .completed ||
            !guard.Finish(*printer)) {
            state.SkipWithError("the run failed");
            return;
        }
        run += secondsSince(start);

        start = std::chrono::steady_clock::now();
        FILE* pipe = popen("cat >/dev/null", "w");
        if (!pipe) break;
        const int fd = fileno(pipe);
        auto send = [fd](const std::string& block) {
            for (std::size_t sent = 0; sent < block.size();) {
                const ssize_t w = write(fd, block.data() + sent, block.size() - sent);
                if (w <= 0) return;
                sent += static_cast<std::size_t>(w);
            }
        };
        std::string block;
        for (long i = 0; i < kLabels; ++i) {
            for (const std::string* line : labels::LinesOf(label)) block.append(*line) += "\r\n";
            block += "\r\n\r\n";
            if (block.size() >= printing::CommandGuard::kBlock) {
                send(block);
                block.clear();
            }
        }
        send(block);
        pclose(pipe);
        bare += secondsSince(start);
    }
    state.counters["labels_per_second"] =
        benchmark::Counter(double(kLabels), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio_to_bare_loop"] = bare > 0 ? run / bare : 0;
}
BENCHMARK(BM_CommandRunToACommand)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
