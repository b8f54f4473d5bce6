// The real program in a pseudo-terminal of 80x25: CPU time and peak memory of the start-up to
// the title screen, and the bytes the terminal is sent for the title, the main menu (the whole
// backdrop and the menu) and one move of its highlight.
#include <algorithm>
#include <string>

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
