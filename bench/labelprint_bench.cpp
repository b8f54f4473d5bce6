// Label printing speed to a file destination: 32767 copies 1-up through the whole print dialog,
// and a batch's worth (150 labels of 999 copies, 2-up) through the label pitch. Each run is
// compared with a bare loop that writes the same bytes with the same number of write calls.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/terminal/console.h"
#include "printing/labelprint.h"
#include "printing/printerport.h"
#include "printing/printrun.h"
#include "tests/support/scriptbackend.h"

namespace {

const labels::Label kLabel{"Jo", "1234567890abcdefghijABCDEFGHIJ!@#$%^&*()", "123 Main St", "Zip"};

// A printer file in a directory of its own, and printer ports whose LPT1 prints to it.
class PrinterFile {
public:
    PrinterFile() {
        std::string tmpl = "/tmp/vantorel-bench-XXXXXX";
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        path_ = dir_ + "/printer.prn";
        ports_.emplace(prn::PerPort<std::string>{path_, ""});
    }
    ~PrinterFile() {
        ports_.reset();
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& Path() const { return path_; }
    prn::Ports& Ports() { return *ports_; }
    void Clear() const { unlink(path_.c_str()); }
    long Size() const {
        const int fd = open(path_.c_str(), O_RDONLY);
        const long n = fd < 0 ? 0 : lseek(fd, 0, SEEK_END);
        if (fd >= 0) close(fd);
        return n;
    }

private:
    std::string dir_, path_;
    std::optional<prn::Ports> ports_;
};

// The pieces one label pitch sends, one guarded write each.
std::vector<std::string> pitchWrites(const labels::Label& l, bool pair) {
    auto right = [](const std::string& t, std::size_t w) {
        return std::string(t.size() < w ? w - t.size() : 0, ' ') + t;
    };
    std::vector<std::string> w;
    for (const std::string* t : {&l.name, &l.first, &l.second, &l.third}) {
        w.push_back(right(*t, 4));
        w.push_back(pair ? right(*t, 43) + "\r\n" : "\r\n");
    }
    w.push_back("\r\n");
    w.push_back("\r\n");
    return w;
}

// The same bytes and the same number of write calls from a bare loop; seconds taken.
double bareLoop(const std::string& path, const std::vector<std::string>& writes, long pitches) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    for (long p = 0; p < pitches; ++p)
        for (const std::string& w : writes)
            if (write(fd, w.data(), w.size()) < 0) break;
    close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long heapInUse() { return static_cast<long>(mallinfo2().uordblks); }

// Runs timed() once per iteration, and the bare loop outside the timing; reports labels per
// second, the time ratio to the bare loop and how much the heap grew over the whole run.
template <class Timed>
void measure(benchmark::State& state, const PrinterFile& printer, long labels, long pitches,
             const std::vector<std::string>& writes, Timed timed) {
    double printSeconds = 0, bareSeconds = 0;
    long expectedBytes = 0;
    for (const std::string& w : writes) expectedBytes += static_cast<long>(w.size());
    expectedBytes *= pitches;
    const long heapBefore = heapInUse();
    for (auto _ : state) {
        printer.Clear();
        const auto start = std::chrono::steady_clock::now();
        timed();
        printSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (printer.Size() != expectedBytes) state.SkipWithError("wrong amount printed");
        printer.Clear();
        bareSeconds += bareLoop(printer.Path(), writes, pitches);
        state.ResumeTiming();
    }
    state.counters["labels_per_second"] = benchmark::Counter(
        static_cast<double>(labels), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio_to_bare_loop"] = bareSeconds > 0 ? printSeconds / bareSeconds : 0;
    state.counters["heap_growth_bytes"] = static_cast<double>(heapInUse() - heapBefore);
}

// 32767 copies 1-up, the whole dialog: "Yes", the count, the printer prompt, then "No".
void BM_PrintLabels32767OneUp(benchmark::State& state) {
    PrinterFile printer;
    measure(state, printer, 32767, 32767, pitchWrites(kLabel, false), [&printer] {
        con::Reset();
        con::ScriptBackend script;
        script.Key(con::key::Enter).Type("32767\r").Type(" ");
        script.Key(con::key::Down).Key(con::key::Enter);
        con::BackendScope scope(script);
        dos::Files files;
        const printing::PortStocks continuous;
        printing::PrintLabels(
            {printer.Ports(), prn::Port::Lpt1, printing::Across::One, continuous, files},
            {kLabel, ""});
    });
}
BENCHMARK(BM_PrintLabels32767OneUp)->Unit(benchmark::kMillisecond)->Iterations(3);

// 150 labels of 999 copies 2-up, one print run of pairs as the batch prints them.
void BM_BatchOf150Labels999CopiesTwoUp(benchmark::State& state) {
    PrinterFile printer;
    constexpr long kLabels = 150, kPairs = 500;  // 999 copies take 500 pairs
    prn::Ports& ports = printer.Ports();
    measure(state, printer, kLabels * kPairs * 2, kLabels * kPairs, pitchWrites(kLabel, true),
            [&ports] {
                con::Reset();
                const auto printer = printing::OpenPrinter(ports, prn::Port::Lpt1);
                if (!printer) return;
                printing::ScreenGuard guard;
                printing::GuardedPrinter out(*printer, guard);
                for (long l = 0; l < kLabels; ++l)
                    for (long p = 0; p < kPairs; ++p)
                        if (!printing::PrintPitch(out, kLabel, true)) return;
                printing::ClosePrinter(*printer);
            });
}
BENCHMARK(BM_BatchOf150Labels999CopiesTwoUp)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
