// What the batch tests share: a folder of label files with a file layer rooted at it and LPT1
// sent to a file inside it, the keys of one typed entry, and the printed form of a label pitch.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "labels/labelfile.h"
#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "platform/terminal/keys.h"
#include "tests/support/tempdir.h"

class BatchFolder {
public:
    // The program starts in start; home is "~". Both are made inside the folder.
    explicit BatchFolder(const std::string& start = "/", const std::string& home = "/home/ann")
        : files_(dos::Rooted{Made(dir_, start, home), start, home}),
          ports_({(dir_ / "lpt1.prn").string(), ""}) {}
    BatchFolder(const BatchFolder&) = delete;
    BatchFolder& operator=(const BatchFolder&) = delete;

    // Writes a label file at a path below the folder ("LABELS/SMITH.LBL").
    void Label(const std::string& name, const labels::Label& l) const {
        dir_.Write(name, labels::EncodeLabel(l));
    }
    void File(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }
    void Folder(const std::string& name) const { std::filesystem::create_directories(dir_ / name); }
    // The printer ports: LPT1 prints to lpt1.prn in the folder.
    prn::Ports& Ports() { return ports_; }
    void Remove(const std::string& name) const { std::filesystem::remove(dir_ / name); }
    dos::Files& Files() { return files_; }
    // Everything LPT1 received.
    std::string Printed() const { return dir_.Read("lpt1.prn"); }

private:
    static std::string Made(const TempDir& d, const std::string& start, const std::string& home) {
        std::filesystem::create_directories(d.Path() / ("." + start));
        std::filesystem::create_directories(d.Path() / ("." + home));
        return d.Path().string();
    }
    TempDir dir_;
    dos::Files files_;
    prn::Ports ports_;
};

// The keys that replace the default path of a "Path : " question with path and end it.
inline std::string PathKeys(const std::string& path) {
    return std::string(21, char(keys::kBackspace)) + path + char(keys::kEnter);
}

// A label pitch as the printer receives it: alone, or as a pair side by side.
inline std::string Pitch(const labels::Label& l, bool pair = false) {
    auto right = [](const std::string& t, std::size_t w) {
        return std::string(t.size() < w ? w - t.size() : 0, ' ') + t;
    };
    std::string out;
    for (const std::string* t : {&l.name, &l.first, &l.second, &l.third})
        out += right(*t, 4) + (pair ? right(*t, 43) : "") + "\r\n";
    return out + "\r\n\r\n";
}

inline std::string Times(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}
