// A 1,000,000-row list printed by the real binary to a file destination: saved by Excel as
// Windows-1252 with semicolons (charset and delimiter found by the program) against the same
// rows as UTF-8 with commas (target: within 1.5 times), and the program's peak memory for the
// Windows-1252 list (target: under 64 MB). Counters: seconds of each, "ratio", "peak_MB".
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/support/tempdir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 1000000;

// The rows with accents in every one, so that both charsets carry the same text.
void WriteList(const std::string& path, bool windows) {
    std::ofstream out(path, std::ios::binary);
    const char d = windows ? ';' : ',';
    const std::string u = windows ? "\xFC" : "\xC3\xBC";  // ü
    const std::string e = windows ? "\xE9" : "\xC3\xA9";  // é
    out << "Name" << d << "Street" << d << "Town" << d << "Country\r\n";
    std::string row;
    for (int i = 0; i < kRows; ++i) {
        row.clear();
        row += "M" + u + "ller " + std::to_string(i) + d + std::to_string(i % 997) + " Hauptstra" +
               (windows ? "\xDF" : "\xC3\x9F") + "e" + d + "Caf" + e + " Town" + d +
               "Deutschland\r\n";
        out << row;
    }
}

struct Run {
    double seconds = 0;
    double peakMb = 0;
    int status = -1;
};

// Runs `vantorel print -q LIST` with LPT1 printing to a file; its time and peak memory.
Run PrintList(const TempDir& dir, const std::string& list) {
    std::vector<std::string> words = {VANTOREL_BINARY, "print", "-q", list};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"VANTOREL_LPT1=" + (dir / "printed").string(),
                                          "VANTOREL_SETTINGS=", "TMPDIR=" + dir.Path().string()};
    for (char** v = environ; *v; ++v) {
        std::string var = *v;
        if (var.rfind("VANTOREL_", 0) != 0 && var.rfind("TMPDIR=", 0) != 0)
            variables.push_back(var);
    }
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

void BM_Print1000000RowsWindows1252AgainstUtf8(benchmark::State& state) {
    TempDir dir;
    const std::string windows = (dir / "excel.csv").string();
    const std::string utf8 = (dir / "utf8.csv").string();
    WriteList(windows, true);
    WriteList(utf8, false);
    double windowsSeconds = 0, utf8Seconds = 0, peak = 0;
    for (auto _ : state) {
        Run w = PrintList(dir, windows);
        Run u = PrintList(dir, utf8);
        if (w.status != 0 || u.status != 0) {
            state.SkipWithError("vantorel print failed");
            return;
        }
        windowsSeconds += w.seconds;
        utf8Seconds += u.seconds;
        peak = std::max(peak, w.peakMb);
        state.SetIterationTime(w.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["windows1252_s"] = windowsSeconds / n;
    state.counters["utf8_s"] = utf8Seconds / n;
    state.counters["ratio"] = windowsSeconds / utf8Seconds;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_Print1000000RowsWindows1252AgainstUtf8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
