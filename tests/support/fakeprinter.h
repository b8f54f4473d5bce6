// A scripted printer for tests: stands in for the destinations of both ports of a
// FakePrinterScope's ports, and records what the program did with them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/printer/printerdev.h"

namespace prn {

struct FakePrinter {
    // Each status query takes the next status; the last one repeats.
    std::vector<PrinterState> statuses{PrinterState::Ready};
    // Writes (counted from 1 over the scope's life) that are refused with EIO.
    std::set<int> refusedWrites;
    std::size_t refusedTakes = 0;  // the bytes a refused write takes before it refuses
    int failingOpens = 0;          // the first opens fail
    std::string finishFailure;     // the reason a finished run gives, when not empty
    bool reuseStatus = false;      // let status answers be reused like a real destination's

    // What happened.
    std::string output;
    int statusQueries = 0, writes = 0, opens = 0, finishes = 0, cancels = 0;
};

// Printer ports whose destinations both answer from the fake.
class FakePrinterScope {
public:
    // texts: the ports' destination texts, as shown in messages.
    explicit FakePrinterScope(FakePrinter& f, PerPort<std::string> texts = {},
                              RunLimits limits = {});
    FakePrinterScope(const FakePrinterScope&) = delete;
    FakePrinterScope& operator=(const FakePrinterScope&) = delete;

    prn::Ports& Ports() { return ports_; }

private:
    class FakeDestinations final : public Destinations {
    public:
        explicit FakeDestinations(FakePrinter& f) : fake_(f) {}
        Result<std::unique_ptr<Destination>> Open(Port port) override;
        PrinterStatus Status(Port port) override;

    private:
        FakePrinter& fake_;
    };
    FakeDestinations destinations_;
    prn::Ports ports_;
};

}  // namespace prn
