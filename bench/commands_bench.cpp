// The commands on many files, each beside a bare baseline measured in the same iteration:
// import of 100,000 rows against a loop that creates the same files the same way (target:
// within 1.5 times), show of 10,000 label files against cat of them (target: within 2
// times), and print of a 100,000-row list to a file destination against a loop making the same
// write() calls. The counter "ratio" is command time over baseline time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/commands.h"
#include "tests/support/tempdir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string FileName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "L%06d", i);
    return name;
}

labels::Label LabelFor(int i) {
    return {"Customer " + std::to_string(i), std::to_string(i % 997) + " Main Street, Apt 4",
            "Springfield, IL 6270" + std::to_string(i % 10), "USA"};
}

// The baseline: each file through a temporary name (open, write, close, rename), one flush.
void CreateBare(const fs::path& folder, int count) {
    for (int i = 0; i < count; ++i) {
        std::string bytes = labels::EncodeLabel(LabelFor(i));
        std::string temp = (folder / ".tmp").string();
        std::string name = (folder / (FileName(i) + ".LBL")).string();
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        ::close(fd);
        if (::rename(temp.c_str(), name.c_str()) != 0) std::abort();
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    syncfs(dir);
    ::close(dir);
}

void BM_Import100000RowsAgainstBareLoop(benchmark::State& state) {
    constexpr int kRows = 100000;
    TempDir dir;
    std::string csv = "file,line1,line2,line3,line4\r\n";
    for (int i = 0; i < kRows; ++i) {
        labels::Label l = LabelFor(i);
        csv += FileName(i) + "," + l.name + ",\"" + l.first + "\",\"" + l.second + "\"," + l.third +
               "\r\n";
    }
    const std::string list = dir.Write("list.csv", csv).string();
    double importSeconds = 0, bareSeconds = 0;
    prn::Ports unused;
    for (auto _ : state) {
        fs::create_directory(dir / "bare");
        fs::create_directory(dir / "import");
        auto start = Clock::now();
        CreateBare(dir / "bare", kRows);
        double bare = Since(start);

        app::Import import;
        import.dir = (dir / "import").string();
        import.csvFile = list;
        std::ostringstream out, err;
        dos::Files files;
        start = Clock::now();
        if (app::RunCommand(import, {}, unused, files, out, err) != 0)
            state.SkipWithError(err.str().c_str());
        double imported = Since(start);
        state.SetIterationTime(imported);
        importSeconds += imported;
        bareSeconds += bare;
        fs::remove_all(dir / "bare");
        fs::remove_all(dir / "import");
    }
    state.counters["bare_s"] = bareSeconds / static_cast<double>(state.iterations());
    state.counters["ratio"] = bareSeconds > 0 ? importSeconds / bareSeconds : 0;
}
BENCHMARK(BM_Import100000RowsAgainstBareLoop)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Seconds the program took with standard output to /dev/null.
double TimeRun(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t pid = 0;
    int status = 1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    double seconds = Since(start);
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? seconds : -1;
}

void BM_Show10000LabelsAgainstCat(benchmark::State& state) {
    TempDir dir;
    std::vector<std::string> show = {VANTOREL_BINARY, "show"};
    std::vector<std::string> cat = {"/bin/cat"};
    for (int i = 0; i < 10000; ++i) {
        std::string file =
            dir.Write(FileName(i) + ".LBL", labels::EncodeLabel(LabelFor(i))).string();
        show.push_back(file);
        cat.push_back(file);
    }
    double showSeconds = 0, catSeconds = 0;
    for (auto _ : state) {
        double catTime = TimeRun(cat);
        double showTime = TimeRun(show);
        if (catTime < 0 || showTime < 0) state.SkipWithError("a run failed");
        state.SetIterationTime(showTime);
        showSeconds += showTime;
        catSeconds += catTime;
    }
    state.counters["cat_s"] = catSeconds / static_cast<double>(state.iterations());
    state.counters["ratio"] = catSeconds > 0 ? showSeconds / catSeconds : 0;
}
BENCHMARK(BM_Show10000LabelsAgainstCat)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The pieces one 1-up label pitch sends, a write each: every line right-aligned in 4 columns,
// its line end, then two empty lines.
std::vector<std::string> OneUpWrites(const labels::Label& label) {
    std::vector<std::string> writes;
    for (const std::string* text : {&label.name, &label.first, &label.second, &label.third}) {
        writes.push_back(std::string(text->size() < 4 ? 4 - text->size() : 0, ' ') + *text);
        writes.push_back("\r\n");
    }
    writes.push_back("\r\n");
    writes.push_back("\r\n");
    return writes;
}

// The baseline of print: the same bytes in the same write() calls on a file opened to append;
// the bytes written.
long WriteBare(const std::string& path, const std::vector<std::string>& writes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    long bytes = 0;
    for (const std::string& w : writes) {
        if (::write(fd, w.data(), w.size()) != static_cast<ssize_t>(w.size())) std::abort();
        bytes += static_cast<long>(w.size());
    }
    ::close(fd);
    return bytes;
}

void BM_Print100000RowsAgainstBareLoop(benchmark::State& state) {
    constexpr int kRows = 100000;
    TempDir dir;
    std::string csv = "line1,line2,line3,line4\r\n";
    std::vector<std::string> writes;
    for (int i = 0; i < kRows; ++i) {
        labels::Label l = LabelFor(i);
        csv += l.name + ",\"" + l.first + "\",\"" + l.second + "\"," + l.third + "\r\n";
        for (std::string& w : OneUpWrites(l)) writes.push_back(std::move(w));
    }
    app::Print print;
    print.quiet = true;
    print.files = {dir.Write("list.csv", csv).string()};
    const std::string printer = (dir / "printer.prn").string();
    const std::string bare = (dir / "bare.prn").string();
    prn::Ports ports({printer, ""});
    double printSeconds = 0, bareSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        fs::remove(printer);
        fs::remove(bare);
        auto start = Clock::now();
        const long bareBytes = WriteBare(bare, writes);
        bareSeconds += Since(start);

        start = Clock::now();
        const app::PrintJobs jobs = app::CollectPrintJobs(print);
        readSeconds += Since(start);

        std::ostringstream out, err;
        dos::Files files;
        start = Clock::now();
        if (app::RunCommand(print, {}, ports, files, out, err) != 0)
            state.SkipWithError(err.str().c_str());
        const double printed = Since(start);
        state.SetIterationTime(printed);
        printSeconds += printed;
        if (static_cast<long>(fs::file_size(printer)) != bareBytes)
            state.SkipWithError("the print and the bare loop wrote different amounts");
        benchmark::DoNotOptimize(jobs);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_s"] = bareSeconds / n;
    state.counters["read_s"] = readSeconds / n;  // reading and checking the list alone
    state.counters["ratio"] = bareSeconds > 0 ? printSeconds / bareSeconds : 0;
    // The print path alone: the command without its reading of the list.
    state.counters["print_path_ratio"] =
        bareSeconds > 0 ? (printSeconds - readSeconds) / bareSeconds : 0;
}
BENCHMARK(BM_Print100000RowsAgainstBareLoop)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
