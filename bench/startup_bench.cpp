// The real program in a pseudo-terminal of 80x25: CPU time and peak memory of the start-up to
// the title screen, and the bytes the terminal is sent for the title, the main menu (the whole
// backdrop and the menu) and one move of its highlight.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ptyprogram.h"

namespace {

constexpr const char* kTitleEnd = "Continue>";

void BM_StartupToTitle(benchmark::State& state) {
    double cpu = 0, worstCpu = 0;
    long peak = 0;
    double bytes = 0;
    for (auto _ : state) {
        bench::PtyProgram run;
        std::string got;
        if (!run.Ok() || !run.Settle(kTitleEnd, got)) {
            state.SkipWithError("the title screen did not appear");
            return;
        }
        double c = run.CpuSeconds();
        state.SetIterationTime(c);
        cpu += c;
        worstCpu = std::max(worstCpu, c);
        peak = std::max(peak, run.PeakKiB());
        bytes += static_cast<double>(got.size());
    }
    double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["worst_cpu_ms"] = worstCpu * 1e3;
    state.counters["peak_rss_KiB"] = static_cast<double>(peak);
    state.counters["bytes"] = bytes / n;
}
BENCHMARK(BM_StartupToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The start-up beside the same program built with -DVANTOREL_PAGES=OFF (bench/run.sh builds it
// and names it in VANTOREL_NOPAGES_BINARY): `--version` and `--help` to their end, the full
// screen to the title, and a list of 100 rows printed on continuous stock to /dev/null, in pairs
// that take turns; each figure is the median of its runs and its ratio the median of the pairs'
// ratios to the build without pages, printed as one table. The page renderer is loaded on the first
// page job alone, so the ratios stay near 1.
struct StartCost {
    double cpu = 0;  // seconds
    long peakKiB = 0;
};

extern "C" char** environ;

// The program run to its end with the words, its output thrown away; false when it could not be
// started or did not exit 0.
bool CommandRun(const std::string& program, std::vector<std::string> words, StartCost& cost) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        cost.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        cost.peakKiB = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ScreenRun(const std::string& program, StartCost& cost) {
    bench::PtyProgram run({}, program);
    std::string got;
    if (!run.Ok() || !run.Settle(kTitleEnd, got)) return false;
    cost = {run.CpuSeconds(), run.PeakKiB()};
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The median of the pairs' ratios: steadier than the ratio of the medians on a machine whose
// speed drifts while the runs take turns.
double PairedRatio(const std::vector<double>& ours, const std::vector<double>& bare) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < bare.size(); ++i)
        if (bare[i] > 0) ratios.push_back(ours[i] / bare[i]);
    return Median(ratios);
}

// A list of 100 addresses in a new temporary folder; empty when it could not be written.
std::string WriteList() {
    std::string dir = "/tmp/vantorel-bench-XXXXXX";
    if (!mkdtemp(dir.data())) return {};
    const std::string path = dir + "/list.csv";
    std::ofstream out(path);
    out << "Name,Street,City\n";
    for (int i = 1; i <= 100; ++i)
        out << "Person " << i << ',' << i << " Main Street,Springfield " << i << '\n';
    return out.good() ? path : std::string();
}

void BM_StartupBesideTheBuildWithoutPages(benchmark::State& state) {
    const char* floor = std::getenv("VANTOREL_NOPAGES_BINARY");
    if (!floor || !*floor) {
        state.SkipWithError("no -DVANTOREL_PAGES=OFF program: bench/run.sh builds it");
        return;
    }
    const std::string list = WriteList();
    if (list.empty()) {
        state.SkipWithError("no list to print");
        return;
    }
    struct Case {
        const char* name;  // the counters' prefix
        const char* shown;
        std::vector<std::string> words;  // none: the full screen
    };
    const Case cases[] = {
        {"version", "--version", {"--version"}},
        {"help", "--help", {"--help"}},
        {"screen", "full screen to the title", {}},
        {"print", "100 rows, continuous, -o /dev/null", {"print", "-q", "-o", "/dev/null", list}},
    };
    constexpr int kCases = sizeof cases / sizeof cases[0];
    const std::string programs[2] = {VANTOREL_BINARY, floor};
    // [case][program]: the CPU seconds and the peak KiB of each run.
    std::vector<double> cpu[kCases][2], peak[kCases][2];
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int p = (turn + round) % 2;  // who goes first alternates
            for (int c = 0; c < kCases; ++c) {
                StartCost cost;
                const bool ran = cases[c].words.empty()
                                     ? ScreenRun(programs[p], cost)
                                     : CommandRun(programs[p], cases[c].words, cost);
                if (!ran) {
                    state.SkipWithError((std::string(cases[c].shown) + " failed").c_str());
                    return;
                }
                cpu[c][p].push_back(cost.cpu);
                peak[c][p].push_back(double(cost.peakKiB));
            }
        }
        ++round;
    }
    std::printf("\n%-36s %9s %9s %6s %10s %10s %6s\n", "start-up (median of pairs)", "cpu ms",
                "no pages", "ratio", "peak KiB", "no pages", "ratio");
    for (int c = 0; c < kCases; ++c) {
        const double ours = Median(cpu[c][0]), bare = Median(cpu[c][1]);
        const double oursPeak = Median(peak[c][0]), barePeak = Median(peak[c][1]);
        const double ratio = PairedRatio(cpu[c][0], cpu[c][1]);
        const double peakRatio = PairedRatio(peak[c][0], peak[c][1]);
        std::printf("%-36s %9.2f %9.2f %6.3f %10.0f %10.0f %6.3f\n", cases[c].shown, ours * 1e3,
                    bare * 1e3, ratio, oursPeak, barePeak, peakRatio);
        const std::string name = cases[c].name;
        state.counters[name + "_cpu_ratio"] = ratio;
        state.counters[name + "_peak_ratio"] = peakRatio;
    }
    std::fflush(stdout);
    std::filesystem::remove_all(std::filesystem::path(list).parent_path());
}
BENCHMARK(BM_StartupBesideTheBuildWithoutPages)->Unit(benchmark::kMillisecond)->Iterations(31);

// The main menu: drawn over the 1-up/2-up question, painted whole on a blank terminal (after a
// resize: the backdrop and the menu), and one move of its highlight.
void BM_MainMenuPaintAndHighlightMove(benchmark::State& state) {
    double menuBytes = 0, fullBytes = 0, worstFull = 0, moveBytes = 0, worstMove = 0, moveCpu = 0;
    for (auto _ : state) {
        bench::PtyProgram run;
        std::string got;
        bool ok = run.Ok() && run.Settle(kTitleEnd, got);
        run.Type("\r");
        ok = ok && run.Settle("1-up or 2-up", got);
        run.Type("\r");
        ok = ok && run.Settle("Main Menu", got);
        if (!ok) {
            state.SkipWithError("the main menu did not appear");
            return;
        }
        menuBytes += static_cast<double>(got.size());
        run.Resize(25, 81);
        if (!run.Settle("Main Menu", got)) {
            state.SkipWithError("no repaint after a resize");
            return;
        }
        fullBytes += static_cast<double>(got.size());
        worstFull = std::max(worstFull, static_cast<double>(got.size()));
        double before = run.CpuSeconds();
        run.Type("\x1b[B");
        if (!run.Settle("", got)) {
            state.SkipWithError("the highlight did not move");
            return;
        }
        double c = run.CpuSeconds() - before;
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
