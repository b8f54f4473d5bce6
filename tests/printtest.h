// What the printing tests share: running code on the scripted console, environment variables
// set for one test, a printer port sent to a file of the test's own, and a print run made as
// the printing dialogs make one.
#pragma once

#include <stdlib.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pages/stock.h"
#include "platform/printer/printerdev.h"
#include "platform/terminal/console.h"
#include "printing/labelrun.h"
#include "printing/pagejob.h"
#include "printing/printerport.h"
#include "printing/printrun.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/tempdir.h"

// Runs body with the script's keys; false when the script ran out of keys first.
template <class Body>
bool PlayScript(con::ScriptBackend& script, Body body) {
    con::BackendScope scope(script);
    try {
        body();
    } catch (const con::ScriptEnd&) {
        return false;
    }
    return true;
}

// Runs a dialog as PlayScript does, on a fresh console.
template <class Dialog>
bool RunDialog(con::ScriptBackend& script, Dialog dialog) {
    con::Reset();
    return PlayScript(script, dialog);
}

// Sets an environment variable for the lifetime of the object.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Printer ports whose LPT1 (or LPT2) prints to a file in a temporary directory.
class PrinterFile {
public:
    explicit PrinterFile(prn::Port port = prn::Port::Lpt1, prn::RunLimits limits = {})
        : ports_(Texts(port, (dir_ / "printer.prn").string()), nullptr, limits) {}

    // Everything printed so far.
    std::string Bytes() const { return dir_.Read("printer.prn"); }
    std::string Path() const { return (dir_ / "printer.prn").string(); }
    prn::Ports& Ports() { return ports_; }

private:
    static prn::PerPort<std::string> Texts(prn::Port port, std::string path) {
        prn::PerPort<std::string> texts;
        texts[port] = std::move(path);
        return texts;
    }
    TempDir dir_;
    prn::Ports ports_;
};

// A print run on the screen: opened on port (the not-ready prompt while it cannot be), written
// through the screen guard, closed with Close(); dropped unclosed, it is given up.
class ScreenRun {
public:
    explicit ScreenRun(prn::Ports& ports, prn::Port port = prn::Port::Lpt1)
        : printer_(printing::OpenPrinter(ports, port)) {
        if (printer_) out_.emplace(*printer_, guard_);
    }
    bool Opened() const { return printer_ != nullptr; }
    // False once the guard stops the run (or when the run never opened).
    bool Write(std::string_view text, int width) { return out_ && out_->Write(text, width); }
    bool WriteLine(std::string_view text, int width) {
        return out_ && out_->WriteLine(text, width);
    }
    void WriteUnguardedLine(std::string_view line) {
        printing::WriteUnguardedLine(*printer_, line);
    }
    void Close() {
        if (printer_) printing::ClosePrinter(*printer_);
    }
    prn::Printer& Printer() { return *printer_; }
    printing::GuardedPrinter& Out() { return *out_; }

private:
    std::unique_ptr<prn::Printer> printer_;
    printing::ScreenGuard guard_;
    std::optional<printing::GuardedPrinter> out_;
};

// `vantorel print`'s run of count labels on an L7160 sheet to port, or to output, drawn a few
// pages far and then given up as a list that no longer reads as it did gives it up: the exit
// status, what was said in err.
inline int PagesGivenUpMidway(prn::Ports& ports, dos::Files& files, const std::string& output,
                              std::string& err, long count = 50) {
    std::ostringstream out, said;
    auto sheet = printing::TemplateOf(pages::ParseStock("sheet:\"Avery L7160\"").Value(), "");
    if (!sheet) {
        err = sheet.Error().what;
        return -1;
    }
    printing::PortStocks stocks;
    stocks.stocks[prn::Port::Lpt1] = pages::ParseStock("sheet:\"Avery L7160\"").Value();
    const printing::PrintSetup setup{
        ports,
        prn::Port::Lpt1,
        printing::Across::One,
        stocks,
        files,
        printing::CommandSetup{output, 0, false, false, out, said, {sheet.Value(), {}, {}}, {}}};
    auto run = printing::MakeRun(setup);
    const std::vector<printing::PrintJob> jobs(count, {{"Ann Lee", "1 Main St", "Leeds", ""}});
    for (const printing::PrintJob& job : jobs) run->Measure(job);
    if (run->Open(count))
        for (const printing::PrintJob& job : jobs) run->Add(job);
    const printing::RunOutcome outcome =
        run->Finish(platform::Refusal("list.csv: no longer reads as it did"));
    err = said.str() + outcome.words;
    return outcome.status;
}
