// A QR code on every label: 10,000 rows printed on Avery L7160 to a PDF with --barcode, beside
// the same print without it in the same iteration (target: at most 1.5 times the time, the
// same peak memory). The counters "ratio" and "rss_ratio" are the coded run over the plain.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/support/tempdir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Ran {
    double seconds = -1;
    long peakKib = 0;
};

// The program's time and peak memory, its output to /dev/null.
Ran RunProgram(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = 1;
    struct rusage usage {};
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        wait4(pid, &status, 0, &usage);
    Ran ran;
    if (status == 0) {
        ran.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ran.peakKib = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return ran;
}

void BM_Print10000QrLabelsAgainstPlain(benchmark::State& state) {
    TempDir dir;
    std::string csv = "Name,Street,Town,Link\n";
    for (int i = 0; i < 10000; ++i)
        csv += "Customer " + std::to_string(i) + "," + std::to_string(i % 997) +
               " Main Street,Springfield,https://example.org/c/" + std::to_string(i) + "\n";
    const std::string list = dir.Write("list.csv", csv).string();
    const std::vector<std::string> plain = {VANTOREL_BINARY,
                                            "print",
                                            "-q",
                                            "--stock",
                                            "sheet:Avery L7160",
                                            "-o",
                                            (dir / "plain.pdf").string(),
                                            "--line1",
                                            "{Name}",
                                            "--line2",
                                            "{Street}",
                                            "--line3",
                                            "{Town}",
                                            list};
    std::vector<std::string> coded = plain;
    coded.back() = (dir / "coded.pdf").string();
    coded[6] = coded.back();
    coded.back() = list;
    coded.insert(coded.end() - 1,
                 {"--barcode", "{Link}", "--symbology", "qr", "--barcode-place", "right"});
    double plainSeconds = 0, codedSeconds = 0;
    long plainPeak = 0, codedPeak = 0;
    for (auto _ : state) {
        const Ran p = RunProgram(plain), c = RunProgram(coded);
        if (p.seconds < 0 || c.seconds < 0) state.SkipWithError("a run failed");
        state.SetIterationTime(c.seconds);
        plainSeconds += p.seconds;
        codedSeconds += c.seconds;
        plainPeak = std::max(plainPeak, p.peakKib);
        codedPeak = std::max(codedPeak, c.peakKib);
    }
    state.counters["plain_s"] = plainSeconds / static_cast<double>(state.iterations());
    state.counters["ratio"] = plainSeconds > 0 ? codedSeconds / plainSeconds : 0;
    state.counters["rss_ratio"] = plainPeak > 0 ? double(codedPeak) / double(plainPeak) : 0;
}
BENCHMARK(BM_Print10000QrLabelsAgainstPlain)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
