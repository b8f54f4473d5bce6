// A QR code on every label: 10,000 rows printed on Avery L7160 to a PDF with --barcode, beside
// the same print without it in the same iteration (target: at most 1.5 times the time, the
// same peak memory). The counters "ratio" and "rss_ratio" are the coded run over the plain.
// Beside both runs the floor (bench/floors/qrcodes.c, bare libzint and cairo) draws the same
// codes and text, with and without the codes: "vs_floor" is our coded run over its coded run,
// "floor_ratio" its coded run over its plain, the share of the ratio that is cairo's own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <utility>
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

// The program's time and peak memory, its input from input (or none), its output to /dev/null.
Ran RunProgram(const std::vector<std::string>& words, const std::string& input = "/dev/null") {
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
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
    // Ours plain and coded, then the floor's plain and coded where it is built.
    std::vector<std::pair<std::vector<std::string>, std::string>> runs = {{plain, "/dev/null"},
                                                                          {coded, "/dev/null"}};
#ifdef VANTOREL_QR_FLOOR
    runs.push_back({{VANTOREL_QR_FLOOR, (dir / "floor.pdf").string()}, list});
    runs.push_back({{VANTOREL_QR_FLOOR, (dir / "floor.pdf").string(), "qr"}, list});
#endif
    std::vector<double> seconds(runs.size(), 0);
    std::vector<long> peakKib(runs.size(), 0);
    for (auto _ : state) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const Ran ran = RunProgram(runs[i].first, runs[i].second);
            if (ran.seconds < 0) state.SkipWithError("a run failed");
            if (i == 1) state.SetIterationTime(ran.seconds);
            seconds[i] += ran.seconds;
            peakKib[i] = std::max(peakKib[i], ran.peakKib);
        }
    }
    const auto over = [](double a, double b) { return b > 0 ? a / b : 0; };
    state.counters["plain_s"] = seconds[0] / static_cast<double>(state.iterations());
    state.counters["ratio"] = over(seconds[1], seconds[0]);
    state.counters["rss_ratio"] = over(double(peakKib[1]), double(peakKib[0]));
    state.counters["coded_MiB"] = double(peakKib[1]) / 1024;
    if (runs.size() == 4) {
        state.counters["vs_floor"] = over(seconds[1], seconds[3]);
        state.counters["floor_ratio"] = over(seconds[3], seconds[2]);
        state.counters["floor_MiB"] = double(peakKib[3]) / 1024;
    }
}
BENCHMARK(BM_Print10000QrLabelsAgainstPlain)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
