/*
 * Plays a printer from a test's script: opens, status queries and writes are counted in the shared
 * FakePrinter, and those counts choose the scripted answer. Counts and output belong to the
 * FakePrinter, not to a destination, so a script runs on across several opens and both ports.
 */
#include "tests/support/fakeprinter.h"

#include <algorithm>
#include <cerrno>

namespace prn {
namespace {

// The index stops at the last entry, so with two statuses the third query repeats the second. An
// empty list gives a default status, but the query still counts.
PrinterStatus NextStatus(FakePrinter& f) {
    const std::size_t i = static_cast<std::size_t>(f.statusQueries++);
    if (f.statuses.empty()) return {};
    return {f.statuses[std::min(i, f.statuses.size() - 1)], {}};
}

class FakeDestination final : public Destination {
public:
    explicit FakeDestination(FakePrinter& f) : f_(f) {}
    PrinterStatus Status() override { return NextStatus(f_); }
    Result<void> Write(std::string_view bytes, std::size_t& sent, WriteWait&) override {
        sent = 0;
        if (f_.refusedWrites.count(++f_.writes)) {
            // A refused write may still take some bytes: with refusedTakes at 3, a write of 10
            // records 3 and reports them in sent beside the error.
            sent = std::min(f_.refusedTakes, bytes.size());
            f_.output.append(bytes.substr(0, sent));
            return platform::SystemError(EIO);
        }
        f_.output.append(bytes);
        sent = bytes.size();
        return {};
    }
    Result<void> Finish(const prn::GiveUpTest&) override {
        ++f_.finishes;
        if (f_.finishFailure.empty()) return {};
        return Error{0, f_.finishFailure};
    }
    void Cancel() override { ++f_.cancels; }

private:
    FakePrinter& f_;
};

}  // namespace

// A fake's answers are reused only when it asks for that: each scripted status is then seen
// by exactly one test.
FakePrinterScope::FakePrinterScope(FakePrinter& f, PerPort<std::string> texts, RunLimits limits)
    : destinations_(f),
      ports_(
          std::move(texts), &destinations_,
          {limits.stallLimit, f.reuseStatus ? limits.statusReuse : std::chrono::milliseconds(0)}) {}

Result<std::unique_ptr<Destination>> FakePrinterScope::FakeDestinations::Open(Port) {
    if (++fake_.opens <= fake_.failingOpens) return Error{0, "the printer cannot be reached"};
    return std::make_unique<FakeDestination>(fake_);
}

PrinterStatus FakePrinterScope::FakeDestinations::Status(Port) { return NextStatus(fake_); }

}  // namespace prn
