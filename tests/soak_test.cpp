// The whole program fed random keys, started again after every halt, on a temporary tree with
// faults injected: disk full on save, unreadable files, a printer that is not ready, refuses
// writes or cannot be opened. Nothing may crash or hang, every label file written is 164 bytes,
// and nothing outside the temporary directory is touched.
//
//   VANTOREL_SOAK_KEYS  keys in all (default 50000)
//   VANTOREL_SOAK_SEED  seed of the random keys and faults (default: a new one, printed)
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "app/mainmenu.h"
#include "platform/files/dospath.h"
#include "tests/support/fakeprinter.h"
#include "tests/support/filefaults.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

namespace key = con::key;

// The program asked for no key for too long: thrown out of the backend to end the run.
struct Hang {
    std::string what;
};

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string label(std::initializer_list<std::string_view> lines) {
    std::string r;
    for (std::string_view l : lines) {
        r += static_cast<char>(l.size());
        r += l;
        r.resize(r.size() + 40 - l.size(), '\0');
    }
    return r;
}

void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Every entry below a directory (links not followed): what it is and, for a regular file, its
// bytes, for a link its target.
struct Entry {
    char kind = 'f';  // f regular file, l link, o anything else
    std::string bytes;
    bool operator==(const Entry&) const = default;
};
std::map<std::string, Entry> snapshot(const fs::path& dir) {
    std::map<std::string, Entry> all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const auto st = e.symlink_status();
        Entry& x = all[e.path().string()];
        if (fs::is_regular_file(st))
            x = {'f', readFile(e.path())};
        else if (fs::is_symlink(st))
            x = {'l', fs::read_symlink(e.path()).string()};
        else
            x = {'o', {}};
    }
    return all;
}

bool onScreen(const con::Screen& s, std::string_view text) {
    for (int y = 1; y <= con::kRows; ++y)
        if (s.Text(y).find(text) != std::string::npos) return true;
    return false;
}

// Keys drawn at random, weighted so that menus are walked, forms filled and dialogs answered;
// faults drawn before each key. The watchdog counts the key-waiting tests and pauses since the
// program last waited for a key.
class RandomKeys final : public con::Backend {
public:
    // With no fake printer the ports print to files, and the folder of LPT2's file comes and
    // goes.
    RandomKeys(std::mt19937_64& rng, prn::FakePrinter* fake, dos::OneShotFaults& faults,
               fs::path vanishing, std::atomic<long>& beat)
        : rng_(rng), fake_(fake), faults_(faults), vanishing_(std::move(vanishing)), beat_(beat) {}

    void SetBudget(long keys) { left_ = keys; }
    long Used() const { return used_; }

    void WaitKeys(con::KeyQueue& q, const con::Screen& s) override {
        polls_ = pauses_ = 0;
        ++beat_;
        if (left_ <= 0) throw con::ScriptEnd{};
        InjectFaults();
        Push(q, NextKey(q, s));
    }

    bool PollKeys(con::KeyQueue& q, const con::Screen&) override {
        ++beat_;
        if (++polls_ > MAXPOLLS)
            throw Hang{"the program tested for keys " + std::to_string(MAXPOLLS) +
                       " times without waiting"};
        if (left_ <= 0 || !Chance(1, 400)) return !q.empty();
        // A key typed while the program is busy (printing): mostly a stop or a pause.
        static constexpr key::Stroke busy[] = {key::Esc, key::Esc, 'P', 'p', ' ', key::Enter, 'x'};
        Push(q, busy[Pick(std::size(busy))]);
        return true;
    }

    void Pause(int, const con::Screen&) override {
        ++beat_;
        if (++pauses_ > MAXPAUSES)
            throw Hang{"the program paused " + std::to_string(MAXPAUSES) +
                       " times without waiting for a key"};
    }
    void Present(const con::Screen&) override {}

private:
    static constexpr long MAXPOLLS = 3'000'000, MAXPAUSES = 200'000;

    bool Chance(int n, int outOf) {
        return std::uniform_int_distribution<int>(1, outOf)(rng_) <= n;
    }
    std::size_t Pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    void Push(con::KeyQueue& q, key::Key k) {
        q.push_back(k);
        --left_;
        ++used_;
    }

    key::Key NextKey(con::KeyQueue& q, const con::Screen& s) {
        // The quit question starts on "Yes": most of the time the answer turns to "No" first.
        if (onScreen(s, "Are you sure you want to quit?") && !Chance(1, 8)) return key::Esc;
        // Batch entry accepts an entry only for a name that exists and a count: half of the
        // time the answer is one that gets somewhere.
        if (s.Text(s.cursorY).find("Filename : ") != std::string::npos && Chance(1, 2)) {
            static constexpr std::string_view names[] = {"SMITH", "LONG", "SHORT", "BADLEN",
                                                         "PIPE",  "DIR",  "OUT",   "S*"};
            if (s.cursorX <= 35) return key::Enter;  // the path: keep the default
            if (s.cursorX == 49) return TypeWord(q, names);
            if (s.cursorX >= 75 && s.cursorX <= 77) return key::Char('1' + Pick(9));
            return key::Enter;
        }
        struct Weighted {
            int weight;
            std::vector<key::Stroke> keys;  // one of them; an empty list: any character 32 to 126
        };
        static const std::vector<Weighted> table = {
            {150, {key::Enter}},
            {60, {key::Esc}},
            {170, {key::Down, key::Down, key::Up, key::Left, key::Right}},
            {30, {key::Home, key::End, key::PgUp, key::PgDn}},
            {50, {key::F1}},
            {30, {key::Tab, key::ShiftTab, key::CtrlLeft, key::CtrlRight}},
            {45, {key::Backspace, key::Backspace, key::Del, key::Ins}},
            {20, {' '}},
            {110, {'1', '2', '3', '4', '5', '6', '7', '1', '2', '3', '0', '9'}},
            {40, {'y', 'n', 'Y', 'N', 'p', 'P'}},
            {120, {'A', 'b', 'C', 'd', 'e', 'L', 'm', 'S', 's', 't', 'x', 'J', 'o', 'n'}},
            {35, {'\\', '/', '.', '.', ':', '*', '?', '~', '$', '-'}},
            {40, {}},
            {10,
             {keys::kMouseUp, keys::kMouseDown, keys::kMouseLeft, keys::kMouseRight,
              keys::kMouseRightButton, keys::kMouseLeftButton, keys::kCtrlSpace}},
            {10, {key::F10, key::AltE, key::AltD, keys::kF2, keys::kF3, keys::kF4}},
            {10, {'\x81', '\x82', '\x84', '\x85', '\x8e', '\xe1', '\xc4', '\xfe'}},
            {35, {}},  // a word: see typeWord
        };
        if (which_.probabilities().size() != table.size()) {
            std::vector<int> w;
            for (const auto& e : table) w.push_back(e.weight);
            which_ = std::discrete_distribution<std::size_t>(w.begin(), w.end());
        }
        const std::size_t w = which_(rng_);
        if (w == table.size() - 1) return TypeWord(q);
        const Weighted& e = table[w];
        if (e.keys.empty()) return key::Char(std::uniform_int_distribution<int>(32, 126)(rng_));
        return e.keys[Pick(e.keys.size())];
    }

    // The name of something in the tree, or of a path to it, typed at once (as type-ahead):
    // random letters alone seldom name a label file, and the batch dialogs need real ones.
    template <std::size_t N>
    key::Key TypeWord(con::KeyQueue& q, const std::string_view (&words)[N]) {
        const std::string_view word = words[Pick(N)];
        for (std::size_t i = 0; i + 1 < word.size() && left_ > 1; ++i) Push(q, key::Char(word[i]));
        return key::Char(word.back());
    }
    key::Key TypeWord(con::KeyQueue& q) {
        static constexpr std::string_view words[] = {
            "SMITH",    "smith",    "JONES",  "Jones.lbl", "LABELS", "labels\\", "LABELS\\OLD\\",
            "OLD",      "SHORT",    "BADLEN", "LONG",      "PIPE",   "DIR",      "OUT",
            "OUTDIR\\", "UP\\..\\", "..",     "\\",        "C:",     "D:",       "E:",
            "Z:",       "~/",       "*",      "S*",        "?????",  "NEW",      "12",
            "999"};
        return TypeWord(q, words);
    }

    void InjectFaults() {
        if (Chance(1, 250)) {
            static constexpr dos::WriteStep steps[] = {dos::WriteStep::Create,
                                                       dos::WriteStep::Write, dos::WriteStep::Flush,
                                                       dos::WriteStep::Rename};
            faults_.FailWrite(steps[Pick(4)], Chance(3, 4) ? ENOSPC : EIO);
        }
        if (Chance(1, 250)) faults_.FailRead(Chance(1, 2) ? EACCES : EIO);
        if (!fake_) {
            if (Chance(1, 150)) {
                if (fs::exists(vanishing_))
                    fs::remove_all(vanishing_);
                else
                    fs::create_directories(vanishing_);
            }
            return;
        }
        fake_->output.clear();  // only the faults matter here, not what was printed
        if (!Chance(1, 150)) return;
        prn::FakePrinter& f = *fake_;
        switch (Pick(6)) {
            case 0:  // ready again
                f.statuses = {prn::PrinterState::Ready};
                f.statusQueries = 0;
                break;
            case 1:  // out of paper for a while
                f.statuses = {prn::PrinterState::OutOfPaper, prn::PrinterState::OutOfPaper,
                              prn::PrinterState::OutOfPaper, prn::PrinterState::Ready};
                f.statusQueries = 0;
                break;
            case 2:  // switched off until further notice
                f.statuses = {prn::PrinterState::Fault};
                f.statusQueries = 0;
                break;
            case 3:  // unplugged in the middle of a run: the next writes are refused
                for (int n = 1; n <= 3; ++n) f.refusedWrites.insert(f.writes + n);
                break;
            case 4:  // cannot be opened
                f.failingOpens = f.opens + 2;
                break;
            default:  // the spooler refuses the finished job
                f.finishFailure = Chance(1, 2) ? "the printer went away" : "";
                break;
        }
    }

    std::mt19937_64& rng_;
    prn::FakePrinter* fake_;
    dos::OneShotFaults& faults_;
    fs::path vanishing_;
    std::atomic<long>& beat_;
    std::discrete_distribution<std::size_t> which_;
    long left_ = 0, used_ = 0, polls_ = 0, pauses_ = 0;
};

// Sets an environment variable for the lifetime of this object.
class EnvScope {
public:
    EnvScope(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvScope() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The process works in a directory of its own for the soak, so that a stray relative write
// shows there.
class CwdScope {
public:
    explicit CwdScope(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~CwdScope() { fs::current_path(old_); }
    CwdScope(const CwdScope&) = delete;
    CwdScope& operator=(const CwdScope&) = delete;

private:
    fs::path old_;
};

// The temporary tree: root (what the program sees), printer files, an outside directory that
// links in the tree point to, an empty working directory and an empty home.
struct SoakTree {
    TempDir base;
    fs::path root = base / "root", printers = base / "printers", outside = base / "outside",
             cwd = base / "cwd", home = base / "home";
    std::map<std::string, Entry> seeded;  // the entries laid down

    SoakTree() {
        for (const auto& d : {root, printers, outside, cwd, home}) fs::create_directories(d);
        writeFile(outside / "SECRET.LBL", label({"outside", "the", "root", ""}));
        writeFile(root / "SMITH.LBL", label({"Ann Smith", "12 Main St", "Leeds", "LS1 1AA"}));
        writeFile(root / "labels" / "Jones.lbl", label({"Bob Jones", "", "York", ""}));
        writeFile(root / "labels" / "old" / "SHORT.LBL", std::string(100, 'x'));
        writeFile(root / "labels" / "old" / "BADLEN.LBL",
                  std::string(1, '\x29') + std::string(163, 'y'));
        writeFile(root / "labels" / "old" / "LONG.LBL", label({"a", "b", "c", "d"}) + "trailing");
        writeFile(root / "notes.txt", "not a label\n");
        fs::create_directories(root / "DIR.LBL");
        fs::create_directories(root / "empty");
        mkfifo((root / "PIPE.LBL").c_str(), 0644);
        fs::create_symlink(outside / "SECRET.LBL", root / "OUT.LBL");
        fs::create_symlink(outside, root / "outdir");
        fs::create_symlink("../..", root / "labels" / "up");
        seeded = snapshot(root);
    }

    // The manual as a file, missing, or something of its name that is no file.
    enum class Manual { File, Missing, Pipe, Folder };
    void SetManual(Manual m, const std::string& text) {
        const fs::path doc = root / "VANTOR.DOC";
        fs::remove_all(doc);
        if (m == Manual::File) writeFile(doc, text);
        if (m == Manual::Pipe) mkfifo(doc.c_str(), 0644);
        if (m == Manual::Folder) fs::create_directory(doc);
    }

    // What is wrong with the root: files the program wrote that are not label files, and
    // temporary files left behind.
    std::vector<std::string> Problems() const {
        static const std::regex temporary(R"(^\..*\.tmp-[0-9]+-[0-9]+$)");
        std::vector<std::string> found;
        for (const auto& [name, entry] : snapshot(root)) {
            const std::string file = fs::path(name).filename().string();
            if (file == "VANTOR.DOC") continue;
            if (std::regex_match(file, temporary)) found.push_back("temporary file left: " + name);
            auto seed = seeded.find(name);
            if (seed != seeded.end() && seed->second == entry) continue;
            if (entry.kind != 'f')
                found.push_back("new or changed entry that is no file: " + name);
            else if (entry.bytes.size() != 164)
                found.push_back("written file of " + std::to_string(entry.bytes.size()) +
                                " bytes: " + name);
        }
        return found;
    }
};

std::string manualText() {
    std::ifstream f(std::string(VANTOREL_SOURCE_DIR) + "/VANTOR.DOC", std::ios::binary);
    if (f) return {std::istreambuf_iterator<char>(f), {}};
    std::string text;
    for (int n = 1; n <= 80; ++n) text += "Line " + std::to_string(n) + " of the manual.\r\n";
    return text;
}

TEST(Soak, RandomKeysAcrossRestartsWithFaults) {
    const long total = envNumber("VANTOREL_SOAK_KEYS", 50'000);
    const auto seed = static_cast<std::uint64_t>(
        envNumber("VANTOREL_SOAK_SEED", static_cast<long>(std::random_device{}() & 0x7fffffff)));
    const std::string replay = "soak seed " + std::to_string(seed) +
                               " (replay: VANTOREL_SOAK_SEED=" + std::to_string(seed) +
                               " VANTOREL_SOAK_KEYS=" + std::to_string(total) + ")";
    std::printf("%s\n", replay.c_str());
    SCOPED_TRACE(replay);

    SoakTree tree;
    const std::string manual = manualText();
    const auto outsideBefore = snapshot(tree.outside);
    CwdScope cwd(tree.cwd);
    EnvScope home("HOME", tree.home.string());
    dos::DriveFolders drives;
    drives['C' - 'A'] = "/";
    drives['D' - 'A'] = "/labels";
    drives['E' - 'A'] = "/outdir";
    prn::Ports realPorts(
        {(tree.printers / "LPT1.TXT").string(), (tree.printers / "gone" / "LPT2.TXT").string()});
    dos::OneShotFaults faults;

    // A stalled program (a loop that neither waits nor tests for keys) stops the whole test.
    std::atomic<long> beat{0};
    std::atomic<bool> done{false};
    std::atomic<long> keysSoFar{0};
    std::thread watchdog([&] {
        long last = -1;
        auto since = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const long now = beat;
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(60)) {
                std::fprintf(stderr, "soak: no progress for 60 s after %ld keys; %s\n",
                             keysSoFar.load(), replay.c_str());
                std::abort();
            }
        }
    });

    std::mt19937_64 rng(seed);
    prn::FakePrinter fake;  // outlives every run: an unfinished run may still hold it
    std::map<std::string, int> outcomes;
    long used = 0;
    int runs = 0;
    std::vector<std::string> failures;
    while (used < total && failures.empty()) {
        ++runs;
        const bool realPrinters = std::uniform_int_distribution<int>(1, 5)(rng) == 1;
        static constexpr SoakTree::Manual manuals[] = {
            SoakTree::Manual::File,    SoakTree::Manual::File, SoakTree::Manual::File,
            SoakTree::Manual::File,    SoakTree::Manual::File, SoakTree::Manual::File,
            SoakTree::Manual::Missing, SoakTree::Manual::Pipe, SoakTree::Manual::Folder};
        tree.SetManual(manuals[std::uniform_int_distribution<std::size_t>(0, 8)(rng)], manual);
        if (std::uniform_int_distribution<int>(1, 2)(rng) == 1)
            fs::create_directories(tree.printers / "gone");
        else
            fs::remove_all(tree.printers / "gone");
        for (const auto& e : fs::recursive_directory_iterator(tree.printers))
            if (e.is_regular_file()) fs::resize_file(e.path(), 0);
        const prn::Port port =
            std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? prn::Port::Lpt2 : prn::Port::Lpt1;

        fake = prn::FakePrinter{};
        RandomKeys keys(rng, realPrinters ? nullptr : &fake, faults, tree.printers / "gone", beat);
        keys.SetBudget(
            std::min<long>(total - used, std::uniform_int_distribution<long>(500, 20'000)(rng)));
        std::optional<prn::FakePrinterScope> fakeScope;
        if (!realPrinters) fakeScope.emplace(fake);

        con::Reset();
        {
            con::BackendScope scope(keys);
            try {
                // Each run is a program of its own: it starts in the start directory.
                dos::Files files(dos::Rooted{tree.root.string(), "/", "/labels"}, drives, &faults);
                const app::ProgramEnd end =
                    app::RunProgram(fakeScope ? fakeScope->Ports() : realPorts, port, 1, files);
                ++outcomes["halt " + std::to_string(end.code) +
                           (end.report.empty() ? "" : " (" + end.report + ")")];
            } catch (const con::ScriptEnd&) {
                ++outcomes["keys used up"];
            } catch (const Hang& h) {
                failures.push_back("hang after " + std::to_string(used + keys.Used()) +
                                   " keys: " + h.what);
            }
        }
        fakeScope.reset();
        faults.Clear();
        used += keys.Used();
        keysSoFar = used;
        for (auto& p : tree.Problems())
            failures.push_back(p + " (after " + std::to_string(used) + " keys)");
    }
    done = true;
    watchdog.join();

    for (const auto& f : failures) ADD_FAILURE() << f;
    EXPECT_EQ(snapshot(tree.outside), outsideBefore) << "a file outside the root changed";
    EXPECT_TRUE(fs::is_empty(tree.cwd)) << "something was written in the working directory";
    EXPECT_TRUE(fs::is_empty(tree.home)) << "something was written in the home directory";

    std::printf("soak: %ld keys in %d runs;", used, runs);
    for (const auto& [what, n] : outcomes) std::printf(" %s: %d;", what.c_str(), n);
    std::printf("\n");
}

}  // namespace
