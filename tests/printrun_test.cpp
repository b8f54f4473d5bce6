// The print run without a screen: a destination that records the bytes it takes, and a guard
// that answers from a script.
#include "printing/printrun.h"

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/printer/printerdev.h"

namespace {

using printing::Across;
using printing::Pairing;
using printing::PrintJob;

// Takes the bytes of every write call, except the scripted refusals (EIO) and waits (EAGAIN),
// which take kTaken bytes first. Each status query gives the next scripted status (the last
// repeats), with reason while it is not ready.
struct Recorder {
    std::vector<prn::PrinterState> statuses{prn::PrinterState::Ready};
    std::string reason;
    std::set<int> refused, waits;  // write calls counted from 1
    std::size_t taken = 0;         // what a refused or waiting write takes first

    std::string bytes;
    int writes = 0, queries = 0;
};

class RecordingDestination : public prn::Destination {
public:
    explicit RecordingDestination(Recorder& r) : r_(r) {}
    prn::PrinterStatus Status() override {
        const std::size_t i = std::min<std::size_t>(r_.queries++, r_.statuses.size() - 1);
        if (r_.statuses[i] != prn::PrinterState::Ready) return {r_.statuses[i], r_.reason};
        return {};
    }
    prn::Result<void> Write(std::string_view bytes, std::size_t& sent, prn::WriteWait&) override {
        ++r_.writes;
        const bool refuse = r_.refused.count(r_.writes) != 0, wait = r_.waits.count(r_.writes) != 0;
        sent = refuse || wait ? std::min(r_.taken, bytes.size()) : bytes.size();
        r_.bytes.append(bytes.substr(0, sent));
        if (refuse || wait) return platform::SystemError(refuse ? EIO : EAGAIN);
        return {};
    }
    prn::Result<void> Finish(const prn::GiveUpTest&) override { return {}; }
    void Cancel() override {}

private:
    Recorder& r_;
};

// Stops at the scripted write checks, answers the not-ready question from a script (go on when
// it runs out) and records what it was told. Every check asks the printer afresh, so that each
// scripted status is seen by exactly one check.
struct ScriptedGuard : printing::PrintGuard {
    std::set<int> stopAt;     // write checks counted from 1
    std::vector<bool> fixes;  // answers to the not-ready question
    int checks = 0;
    std::vector<std::string> reasons;
    std::vector<std::pair<std::size_t, long>> pitches, sent;
    std::size_t block = 0;

    bool BeforeWrite(prn::Printer& p) override {
        p.ForgetStatus();
        return stopAt.count(++checks) == 0;
    }
    bool NotReady(prn::Printer&, std::string_view reason) override {
        reasons.emplace_back(reason);
        const bool fixed = reasons.size() > fixes.size() || fixes[reasons.size() - 1];
        return fixed;
    }
    void BeforePitch(std::size_t job, long copy) override { pitches.emplace_back(job, copy); }
    std::size_t BlockSize() const override { return block; }
    void Sent(std::size_t job, long copy) override { sent.emplace_back(job, copy); }
};

// A printer on LPT1 whose bytes go to the recorder.
std::unique_ptr<prn::Printer> Recording(Recorder& r) {
    return std::make_unique<prn::Printer>(prn::Port::Lpt1,
                                          std::make_unique<RecordingDestination>(r));
}

std::string Right(const std::string& text, std::size_t width) {
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

// A pitch as the paper must get it, made independently of the code under test.
std::string Pitch(const labels::Label& l, bool pair) {
    std::string p;
    for (const std::string& t : {l.name, l.first, l.second, l.third})
        p += Right(t, 4) + (pair ? Right(t, 43) : "") + "\r\n";
    return p + "\r\n\r\n";
}

const labels::Label kAnn{"Ann", "12 Elm Street", "", "1234567890abcdefghijABCDEFGHIJ!@#$%^&*()"};
const labels::Label kBob{"Bob Jones", "PO Box 7", "Springfield", "IL"};
const std::string kAnnOne = Pitch(kAnn, false), kAnnPair = Pitch(kAnn, true);
const std::string kBobOne = Pitch(kBob, false), kBobPair = Pitch(kBob, true);

TEST(PrintRun, PitchesAndPairing) {
    using Progress = std::vector<std::pair<std::size_t, long>>;
    struct Case {
        const char* what;
        std::vector<PrintJob> jobs;
        Across across;
        Pairing pairing;
        std::string paper;
        Progress progress;
    } cases[] = {
        {"1-up",
         {{kAnn, 3}},
         Across::One,
         Pairing::OddLastAlone,
         kAnnOne + kAnnOne + kAnnOne,
         {{0, 1}, {0, 2}, {0, 3}}},
        {"2-up odd",
         {{kAnn, 5}},
         Across::Two,
         Pairing::OddLastAlone,
         kAnnPair + kAnnPair + kAnnOne,
         {{0, 1}, {0, 3}, {0, 5}}},
        {"2-up even", {{kAnn, 2}}, Across::Two, Pairing::OddLastAlone, kAnnPair, {{0, 1}}},
        {"2-up one", {{kAnn, 1}}, Across::Two, Pairing::OddLastAlone, kAnnOne, {{0, 1}}},
        {"2-up always pairs",
         {{kAnn, 3}},
         Across::Two,
         Pairing::AlwaysPairs,
         kAnnPair + kAnnPair,
         {{0, 1}, {0, 3}}},
        {"two jobs 1-up",
         {{kAnn, 2}, {kBob, 1}},
         Across::One,
         Pairing::AlwaysPairs,
         kAnnOne + kAnnOne + kBobOne,
         {{0, 1}, {0, 2}, {1, 1}}},
        {"two jobs never share a pitch",
         {{kAnn, 1}, {kBob, 1}},
         Across::Two,
         Pairing::AlwaysPairs,
         kAnnPair + kBobPair,
         {{0, 1}, {1, 1}}},
        {"no copies", {{kAnn, 0}}, Across::Two, Pairing::OddLastAlone, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder rec;
        ScriptedGuard guard;
        const auto printer = Recording(rec);
        const printing::RunResult r =
            printing::RunPrint(*printer, c.jobs, c.across, c.pairing, guard);
        EXPECT_TRUE(r.completed);
        EXPECT_EQ(rec.bytes, c.paper);
        EXPECT_EQ(r.pitches, long(c.progress.size()));
        EXPECT_EQ(guard.pitches, c.progress);
        EXPECT_EQ(rec.writes, 10 * int(c.progress.size()));  // one write call per guarded write
    }
}

TEST(PrintRun, AStopSendsNothingMoreFromThatWriteOn) {
    struct Case {
        Across across;
        int stopAt;  // the write check that says stop
        std::string paper;
        long pitches;
    } cases[] = {
        {Across::One, 1, "", 0},
        {Across::One, 11, kAnnOne, 1},
        {Across::One, 14, kAnnOne + " Ann\r\n12 Elm Street", 1},
        {Across::Two, 2, " Ann", 0},  // the right copy of the line never goes
        {Across::Two, 10, kAnnPair.substr(0, kAnnPair.size() - 2), 0},
    };
    // Gathered in blocks (one pitch, or the whole run), the paper gets the same bytes, and the
    // pitches told as sent are those the paper has whole.
    for (std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.stopAt) + " in blocks of " + std::to_string(block));
            Recorder rec;
            ScriptedGuard guard;
            guard.stopAt = {c.stopAt};
            guard.block = block;
            const auto printer = Recording(rec);
            const printing::RunResult r =
                printing::RunPrint(*printer, {{kAnn, 4}}, c.across, Pairing::OddLastAlone, guard);
            EXPECT_FALSE(r.completed);
            EXPECT_EQ(r.pitches, c.pitches);
            EXPECT_EQ(rec.bytes, c.paper);
            EXPECT_EQ(guard.checks, c.stopAt);
            if (block == 0) continue;
            const bool pair = c.across == Across::Two;
            const bool partPitch = c.paper.size() > c.pitches * Pitch(kAnn, pair).size();
            const long writes = block == 1 ? c.pitches + (partPitch ? 1 : 0) : 1;
            EXPECT_EQ(rec.writes, c.paper.empty() ? 0 : writes);
            ASSERT_FALSE(guard.sent.empty() && !c.paper.empty());
            if (!guard.sent.empty()) {
                EXPECT_EQ(guard.sent.back(),
                          std::make_pair(std::size_t{0}, 1 + c.pitches * (pair ? 2 : 1)));
            }
        }
    }
}

// Guarded writes of L1, L2, L3 and what reaches the paper when the printer is not ready, a write
// is refused or a write has to wait.
TEST(GuardedPrinter, NotReadyRefusedAndWaitingWrites) {
    const prn::PrinterState R = prn::PrinterState::Ready, F = prn::PrinterState::Fault;
    struct Case {
        const char* what;
        std::vector<prn::PrinterState> statuses;
        std::set<int> refused, waits, stopAt;
        std::size_t taken;
        std::vector<bool> fixes;
        std::string paper;
        int questions;
        bool stopped;
        std::string reason = "out of paper";  // told at each question
    } cases[] = {
        {"not ready, fixed", {R, F, R}, {}, {}, {}, 0, {true}, "L1\r\nL2\r\nL3\r\n", 1, false},
        {"not ready, given up", {R, F}, {}, {}, {}, 0, {false}, "L1\r\n", 1, true},
        {"a stop stands whatever answers the question",
         {R, F, R},
         {},
         {},
         {2},
         0,
         {true},
         "L1\r\n",
         1,
         true},
        // A destination without a status (/dev/full) says ready: the refusal tells why not.
        {"refused while it says ready: not ready",
         {R},
         {2},
         {},
         {},
         1,
         {true},
         "L1\r\nL2\r\nL3\r\n",
         1,
         false,
         "Input/output error"},
        {"refused while it says ready, given up",
         {R},
         {2},
         {},
         {},
         1,
         {false},
         "L1\r\nL",
         1,
         true,
         "Input/output error"},
        {"refused, fixed: the rest follows",
         {R, R, F, R},
         {2},
         {},
         {},
         1,
         {true},
         "L1\r\nL2\r\nL3\r\n",
         1,
         false},
        {"refused twice, fixed twice",
         {R, R, F, F, R},
         {2, 3},
         {},
         {},
         1,
         {true, true},
         "L1\r\nL2\r\nL3\r\n",
         2,
         false},
        {"refused, given up", {R, R, F}, {2}, {}, {}, 1, {false}, "L1\r\nL", 1, true},
        {"waiting: the rest follows the check",
         {R},
         {},
         {2},
         {},
         2,
         {},
         "L1\r\nL2\r\nL3\r\n",
         0,
         false},
        {"waiting, then a stop", {R}, {}, {2}, {3}, 2, {}, "L1\r\nL2", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder rec;
        rec.statuses = c.statuses;
        rec.reason = "out of paper";
        rec.refused = c.refused;
        rec.waits = c.waits;
        rec.taken = c.taken;
        ScriptedGuard guard;
        guard.stopAt = c.stopAt;
        guard.fixes = c.fixes;
        const auto printer = Recording(rec);
        printing::GuardedPrinter out(*printer, guard);
        bool stopped = false;
        for (const char* line : {"L1", "L2", "L3"})
            if (!out.WriteLine(line, 0)) {
                stopped = true;
                break;
            }
        EXPECT_EQ(rec.bytes, c.paper);
        EXPECT_EQ(stopped, c.stopped);
        EXPECT_EQ(int(guard.reasons.size()), c.questions);
        for (const std::string& why : guard.reasons) EXPECT_EQ(why, c.reason);
    }
}

TEST(GuardedPrinter, FieldWidths) {
    struct Case {
        std::string text;
        int width;
        bool lineEnd;
        std::string sent;
    } cases[] = {
        {"Jo", 4, false, "  Jo"},
        {std::string(40, 'y'), 43, true, "   " + std::string(40, 'y') + "\r\n"},
        {"longer", 4, false, "longer"},
        {"", 0, true, "\r\n"},
        {"", 4, false, "    "},
        {std::string(300, 'z'), 0, false, std::string(255, 'z')},  // at most 255 characters
        {std::string(300, 'z'), 0, true, std::string(255, 'z') + "\r\n"},
    };
    for (const Case& c : cases) {
        Recorder rec;
        ScriptedGuard guard;
        const auto printer = Recording(rec);
        printing::GuardedPrinter out(*printer, guard);
        EXPECT_TRUE(c.lineEnd ? out.WriteLine(c.text, c.width) : out.Write(c.text, c.width));
        EXPECT_EQ(rec.bytes, c.sent) << c.text.size() << " in " << c.width;
        EXPECT_EQ(rec.writes, 1);
    }
}

}  // namespace
