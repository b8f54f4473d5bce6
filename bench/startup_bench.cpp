// The real program in a pseudo-terminal of 80x25: CPU time and peak memory of the start-up to
// the title screen, and the bytes the terminal is sent for the title, the main menu (the whole
// backdrop and the menu) and one move of its highlight.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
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
// and names it in VANTOREL_NOPAGES_BINARY): `--version` to its end and the full screen to the
// title, in pairs that take turns, each figure the median of the pairs and its ratio to the
// build without pages. The page renderer is loaded on the first page job alone, so the ratios
// stay near 1.
struct StartCost {
    double cpu = 0;  // seconds
    long peakKiB = 0;
};

extern "C" char** environ;

StartCost VersionRun(const std::string& program) {
    std::string word = "--version";
    char* argv[] = {const_cast<char*>(program.c_str()), word.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    StartCost cost;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        cost.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        cost.peakKiB = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return cost;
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

void BM_StartupBesideTheBuildWithoutPages(benchmark::State& state) {
    const char* floor = std::getenv("VANTOREL_NOPAGES_BINARY");
    if (!floor || !*floor) {
        state.SkipWithError("no -DVANTOREL_PAGES=OFF program: bench/run.sh builds it");
        return;
    }
    const std::string programs[2] = {VANTOREL_BINARY, floor};
    // [what][program]: what is version cpu, version peak, screen cpu, screen peak.
    std::vector<double> figures[4][2];
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int p = (turn + round) % 2;  // who goes first alternates
            const StartCost version = VersionRun(programs[p]);
            StartCost screen;
            if (!ScreenRun(programs[p], screen)) {
                state.SkipWithError("the title screen did not appear");
                return;
            }
            figures[0][p].push_back(version.cpu);
            figures[1][p].push_back(double(version.peakKiB));
            figures[2][p].push_back(screen.cpu);
            figures[3][p].push_back(double(screen.peakKiB));
        }
        ++round;
    }
    const char* names[4] = {"version_cpu_ms", "version_peak_KiB", "screen_cpu_ms",
                            "screen_peak_KiB"};
    for (int what = 0; what < 4; ++what) {
        const double scale = what % 2 == 0 ? 1e3 : 1;
        const double ours = Median(figures[what][0]), bare = Median(figures[what][1]);
        const std::string name = names[what];
        state.counters[name] = ours * scale;
        state.counters["nopages_" + name] = bare * scale;
        state.counters[name.substr(0, name.rfind('_')) + "_ratio"] = bare > 0 ? ours / bare : 0;
    }
}
BENCHMARK(BM_StartupBesideTheBuildWithoutPages)->Unit(benchmark::kMillisecond)->Iterations(21);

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
