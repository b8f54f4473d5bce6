// What the printing tests share: a printer port sent to a file of the test's own, and running
// one dialog on the scripted backend.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/scriptbackend.h"
#include "shell/globals.h"
#include "tests/support/tempdir.h"

// Points VANTOREL_LPT1 (or another port variable) at a file in a temporary directory for the
// lifetime of the object.
class PrinterFile {
public:
    explicit PrinterFile(const char* var = "VANTOREL_LPT1") : var_(var) {
        setenv(var_, (dir_ / "printer.prn").c_str(), 1);
    }
    ~PrinterFile() { unsetenv(var_); }
    PrinterFile(const PrinterFile&) = delete;
    PrinterFile& operator=(const PrinterFile&) = delete;

    // Everything printed so far.
    std::string bytes() const { return dir_.read("printer.prn"); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    const char* var_;
};

// Runs a dialog on a fresh console with the script's keys; true when it returned by itself,
// false when the script ran out first.
template <class Dialog>
bool RunDialog(con::ScriptBackend& script, Dialog dialog) {
    con::Reset();
    con::BackendScope scope(script);
    try {
        dialog();
    } catch (const con::ScriptEnd&) {
        return false;
    }
    return true;
}

// text right-aligned in width columns, as the printer receives it.
inline std::string RightAligned(const std::string& text, std::size_t width) {
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}
