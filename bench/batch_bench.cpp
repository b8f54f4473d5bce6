// A batch of 150 entries of 999 copies: the statistics screen (shown at once: the time from the
// editor's call to its menu, with the total checked), and the print run to a file destination
// 1-up and 2-up, in labels per second, to set beside the label printing benchmark's batch.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "batch/batcheditor.h"
#include "batch/batchprint.h"
#include "labels/labelfile.h"
#include "platform/files/dospath.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "tests/support/scriptbackend.h"
#include "ui/painters.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 150, kCopies = 999;
const labels::Label kLabel{"Jo", "1234567890abcdefghijABCDEFGHIJ!@#$%^&*()", "123 Main St", "Zip"};

// A folder with 150 label files, the path layer rooted at it and LPT1 sent to a file in it.
class BatchBenchFolder {
public:
    BatchBenchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "vantorel-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
        printer_ = (path_ / "lpt1.prn").string();
        ports_.emplace(prn::PerPort<std::string>{printer_, ""});
        const std::string bytes = labels::EncodeLabel(kLabel);
        for (int i = 1; i <= kEntries; ++i) {
            const int fd = ::open((path_ / Name(i)).c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0) continue;
            if (::write(fd, bytes.data(), bytes.size()) < 0) {
            }
            ::close(fd);
        }
    }
    ~BatchBenchFolder() {
        ports_.reset();
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    static std::string Name(int i) { return "L" + std::to_string(i) + ".LBL"; }
    const fs::path& Path() const { return path_; }
    void ClearPrinter() const { ::unlink(printer_.c_str()); }
    long Printed() const {
        std::error_code ec;
        auto n = fs::file_size(printer_, ec);
        return ec ? 0 : static_cast<long>(n);
    }

    prn::Ports& Ports() { return *ports_; }

private:
    fs::path path_;
    std::string printer_;
    std::optional<prn::Ports> ports_;
};

batch::BatchState FullBatch() {
    batch::BatchState b;
    for (int i = 1; i <= kEntries; ++i) b.list.Add({"/" + BatchBenchFolder::Name(i), kCopies});
    return b;
}

void BM_BatchStatisticsOf150Entries(benchmark::State& state) {
    batch::BatchState b = FullBatch();
    dos::Files files;  // the statistics touch no file
    for (auto _ : state) {
        con::Reset();
        con::ScriptBackend script;
        bool right = false;
        std::chrono::steady_clock::time_point shown;
        script.Check([&](const con::Screen& s) {
            shown = std::chrono::steady_clock::now();
            right = s.Text(5, 53, 62) == "149850 lab";
        });
        script.Key(keys::kDown).Key(keys::kDown).Key(keys::kEnter);  // Abort
        con::BackendScope scope(script);
        const auto start = std::chrono::steady_clock::now();
        batch::EditBatch(b, files);
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        if (!right) state.SkipWithError("wrong statistics");
    }
}
BENCHMARK(BM_BatchStatisticsOf150Entries)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BatchPrintRunOf150Entries(benchmark::State& state) {
    const bool twoUp = state.range(0) != 0;
    BatchBenchFolder folder;
    dos::Files files(dos::Rooted(folder.Path().string()));
    batch::BatchState b = FullBatch();
    const long pitches = static_cast<long>(kEntries) * (twoUp ? (kCopies + 1) / 2 : kCopies);
    // Each line right-aligned in 4 columns, again in 43 for a pair, then its line end; two
    // empty lines close the pitch.
    long bytesPerPitch = 4;
    for (std::size_t n :
         {kLabel.name.size(), kLabel.first.size(), kLabel.second.size(), kLabel.third.size()})
        bytesPerPitch += static_cast<long>(std::max<std::size_t>(n, 4) + (twoUp ? 43 : 0) + 2);
    for (auto _ : state) {
        state.PauseTiming();
        folder.ClearPrinter();
        con::Reset();
        con::ScriptBackend script;
        script.Type(" ");  // the printer prompt
        con::BackendScope scope(script);
        state.ResumeTiming();
        const printing::PortStocks continuous;
        batch::PrintBatch(
            {folder.Ports(), prn::Port::Lpt1, twoUp ? printing::Across::Two : printing::Across::One,
             continuous, files},
            b);
        state.PauseTiming();
        const bool right = folder.Printed() == pitches * bytesPerPitch;
        state.ResumeTiming();
        if (!right) {
            state.SkipWithError("wrong amount printed");
            break;
        }
    }
    state.counters["labels_per_second"] =
        benchmark::Counter(static_cast<double>(pitches * (twoUp ? 2 : 1)),
                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BatchPrintRunOf150Entries)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
