// The directory picker on a directory of 10,000 label files (target: shown within 50 ms), and
// saving one label (target: under 1 ms besides the disk's flush, which the second benchmark
// measures alone for the same bytes).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "labels/labelfile.h"
#include "platform/files/dospath.h"
#include "platform/terminal/console.h"
#include "tests/support/scriptbackend.h"
#include "ui/filepicker.h"

namespace fs = std::filesystem;

namespace {

class BenchDir {
public:
    BenchDir() {
        std::string tmpl = (fs::temp_directory_path() / "vantorel-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void BM_PickerOn10000Files(benchmark::State& state) {
    BenchDir dir;
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "L%05d.LBL", (i * 7919) % 10000);  // not in order
        int fd = ::open((dir.Path() / name).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) ::close(fd);
    }
    dos::Files files(dos::Rooted(dir.Path().string()));
    const ui::PickerSettings settings = ui::DefaultPickerSettings();
    for (auto _ : state) {
        con::Reset();
        con::ScriptBackend script;
        script.Key(con::key::Esc);  // shown once, then left
        con::BackendScope scope(script);
        std::string path = "/";
        benchmark::DoNotOptimize(ui::PickFile(files, path, "*.LBL", settings));
    }
}
BENCHMARK(BM_PickerOn10000Files)->Unit(benchmark::kMillisecond);

const labels::Label kLabel{"Ann Lee", "12 Main St", "Flat 2", "Springfield"};

void BM_SaveLabel(benchmark::State& state) {
    BenchDir dir;
    dos::Files files(dos::Rooted(dir.Path().string()));
    // Saving over an existing file, as the dialog does.
    (void)labels::WriteLabelFile(files, "LEE.LBL", kLabel);
    for (auto _ : state)
        benchmark::DoNotOptimize(labels::WriteLabelFile(files, "LEE.LBL", kLabel).Ok());
}
BENCHMARK(BM_SaveLabel)->Unit(benchmark::kMicrosecond);

// The disk's part of a save: writing and flushing the same 164 bytes, nothing else.
void BM_FlushAlone(benchmark::State& state) {
    BenchDir dir;
    const std::string bytes = labels::EncodeLabel(kLabel);
    const std::string path = (dir.Path() / "flush.bin").string();
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
    }
}
BENCHMARK(BM_FlushAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
