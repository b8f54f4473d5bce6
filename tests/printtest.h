// What the label printing, alignment and manual tests share: a printer port sent to a file of
// the test's own, and running one dialog on a fresh scripted console.
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/scriptbackend.h"
#include "tests/printertest.h"
#include "tests/support/tempdir.h"

// Points VANTOREL_LPT1 (or another port variable) at a file in a temporary directory for the
// lifetime of the object.
class PrinterFile {
public:
    explicit PrinterFile(const char* var = "VANTOREL_LPT1")
        : env_(var, (dir_ / "printer.prn").string()) {}

    // Everything printed so far.
    std::string bytes() const { return dir_.read("printer.prn"); }

private:
    TempDir dir_;
    EnvVar env_;
};

// Runs a dialog on a fresh console with the script's keys; true when it returned by itself,
// false when the script ran out first.
template <class Dialog>
bool RunDialog(con::ScriptBackend& script, Dialog dialog) {
    con::Reset();
    return PlayScript(script, dialog);
}
