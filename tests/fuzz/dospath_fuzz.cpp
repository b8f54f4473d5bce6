// The DOS path layer rooted at a temporary tree, driven by any sequence of operations on typed
// paths. The tree holds links that lead out of the root; nothing outside may be read, listed,
// written or become the current directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <climits>

#include "platform/files/dospath.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/filefaults.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::string SECRET = "outside the root";
const std::string OUTSIDE_NAME = "OUTSIDE-ONLY.LBL";

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The names of every entry below a directory (links not followed).
std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) all.insert(e.path().string());
    return all;
}

// Every file below a directory (links not followed) with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string bytes;
        if (e.is_regular_file() && !e.is_symlink()) {
            std::ifstream f(e.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(f), {});
        }
        files[e.path().string()] = bytes;
    }
    return files;
}

void buildTree(const fs::path& root, const fs::path& outside) {
    fs::remove_all(root);
    fs::create_directories(root / "Labels" / "Old");
    fs::create_directories(root / "home");
    writeFile(root / "SMITH.LBL", std::string(164, '\0'));
    writeFile(root / "Labels" / "jones.lbl", std::string(164, '\1'));
    writeFile(root / "Labels" / "Old" / "a b.LBL", "short");
    fs::create_symlink(outside, root / "out");                        // a directory outside
    fs::create_symlink(outside / OUTSIDE_NAME, root / "secret.lbl");  // a file outside
    fs::create_symlink(outside / "new.lbl", root / "dangling.lbl");   // nothing, outside
    fs::create_symlink("../..", root / "Labels" / "up");              // above the root
    fs::create_symlink("Labels", root / "in");                        // inside: allowed
    fs::create_symlink("loop", root / "loop");
}

// True when the host path, or the deepest part of it that exists, lies inside root.
bool inside(const std::string& host, const std::string& root) {
    fs::path p = host;
    for (;;) {
        char buf[PATH_MAX];
        if (realpath(p.c_str(), buf)) {
            std::string real = buf;
            return real == root || real.rfind(root + "/", 0) == 0;
        }
        if (!p.has_parent_path() || p.parent_path() == p) return false;
        p = p.parent_path();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static TempDir base;
    static const fs::path root = fs::canonical(base.Path()) / "root";
    static const fs::path outside = fs::canonical(base.Path()) / "outside";
    static bool once = [] {
        fs::create_directories(outside);
        writeFile(outside / OUTSIDE_NAME, SECRET);
        return true;
    }();
    (void)once;
    buildTree(root, outside);
    static const auto outsideBefore = snapshot(outside);

    FuzzBytes in(data, size);
    dos::DriveFolders drives;
    drives['D' - 'A'] = "/Labels";
    drives['E' - 'A'] = "../../..";
    drives['F' - 'A'] = "/out";
    dos::OneShotFaults faults;
    dos::Files files(dos::Rooted{root.string(), in.Flag() ? "/Labels" : "/", "/home"}, drives,
                     &faults);
    const std::string r = root.string();
    for (int steps = 0; steps < 16 && !in.Rest().empty(); ++steps) {
        const int op = in.Range(0, 9);
        const std::string path = in.Typed(80);
        switch (op) {
            case 0:
                if (auto h = files.HostPath(path)) FUZZ_EXPECT(inside(*h, r));
                break;
            case 1:
                (void)files.Exists(path);
                break;
            case 2:
                (void)files.ChangeDirectory(path);
                FUZZ_EXPECT(inside(files.CurrentDirectory(), r));
                FUZZ_EXPECT(files.CurrentPath().front() == '/');
                break;
            case 3:
                if (auto list = files.ListDirectory(path, in.Typed(12)))
                    for (const auto& e : list.Value()) FUZZ_EXPECT(e.name != OUTSIDE_NAME);
                break;
            case 4:
                (void)files.Examine(path);
                break;
            case 5:
                if (auto bytes = files.ReadFile(path, 200)) FUZZ_EXPECT(bytes.Value() != SECRET);
                break;
            case 6:
            case 7: {
                if (op == 7) faults.FailWrite(static_cast<dos::WriteStep>(in.Range(0, 3)), ENOSPC);
                const auto before = names(root);
                const auto replaced = files.ReplaceFile(path, "fuzz");
                const bool ok = replaced.Ok();
                faults.Clear();
                FUZZ_EXPECT(ok || replaced.Error().code != 0);
                // Only the file itself (reached through links) may be new: a failed replacement
                // leaves nothing behind.
                const auto host = files.HostPath(path);
                for (const auto& n : names(root))
                    FUZZ_EXPECT(before.count(n) ||
                                (ok && host && fs::weakly_canonical(*host) == fs::path(n)));
                break;
            }
            case 8:
                (void)files.ShownPath(path, static_cast<std::size_t>(in.Range(0, 80)));
                (void)dos::WithClosingSeparator(path);
                break;
            default:
                (void)dos::MatchMask(in.Typed(12), path);
                break;
        }
    }
    FUZZ_EXPECT(snapshot(outside) == outsideBefore);
    return 0;
}
