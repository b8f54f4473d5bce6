// The printer guard, the guarded writes and the print run, on a scripted printer.
#include "printing/printerport.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/halt.h"
#include "printing/printerstatus.h"
#include "tests/printtest.h"
#include "tests/support/fakeprinter.h"
#include "tests/support/scriptbackend.h"
#include "ui/stockpicture.h"

namespace {

// Both texts are compared exactly, the double space included. Their lengths, 61 and 49, stand as
// plain numbers in ExpectRowsClear, and the second also fixes the cursor column 52 (3 + 49)
// checked further down, so a change of wording has to be carried there too.
const std::string kNotReady1 = "The Printer is not responding.  Press [ESC] to abort printing";
const std::string kNotReady2 = "or any other key when you have fixed the printer.";
const std::string kPaused = "Press any key to resume printing...";

// A print run of lines L1..Ln through the screen guard, ended at the first stop.
struct PrintRun {
    bool opened = false;
    bool stopped = false;
    // Counts the attempt before its result is known, so the write that ends the run is included: a
    // stop at the third write gives 3 with two lines printed.
    int written = 0;  // guarded writes made
};

// A run that does not open counts as stopped, with written left at 0 and no Close. Once it is
// open, Close is called after a stop as well as after the last line, which is why a run ended by
// Esc still shows one finish.
PrintRun PrintLines(prn::Ports& ports, int n) {
    PrintRun r;
    ScreenRun run(ports);
    r.opened = run.Opened();
    r.stopped = !r.opened;
    if (!r.opened) return r;
    for (int i = 1; i <= n && !r.stopped; ++i) {
        ++r.written;
        // False from WriteLine means the run is to end. The width 0 adds no padding, so the output
        // can be compared directly with Lines.
        r.stopped = !run.WriteLine("L" + std::to_string(i), 0);
    }
    run.Close();
    return r;
}

// The expected output for the given line numbers: Lines({1, 2}) is "L1\r\nL2\r\n".
std::string Lines(std::vector<int> numbers) {
    std::string s;
    for (int i : numbers) s += "L" + std::to_string(i) + "\r\n";
    return s;
}

class Guard : public ::testing::Test {
protected:
    // Clears the console between tests, not between the cases that a test loops over. A case that
    // needs a fresh screen calls Reset itself.
    void SetUp() override { con::Reset(); }
    // Runs body with the script's keys; false when the script ran out of keys first.
    template <class Body>
    bool Play(Body body) {
        // The scope is built anew for each Play, so a case sets printer and texts first and reads
        // the results from printer afterwards. PlayScript catches ScriptEnd alone; another
        // exception passes through and leaves the scope standing until the next emplace or the end
        // of the fixture.
        fakeScope_.emplace(printer, texts);
        // A failed ASSERT inside body merely returns from body, so played is still true then. It
        // is false just when a key was wanted and the script had none left.
        const bool played = PlayScript(script, body);
        fakeScope_.reset();
        return played;
    }
    // The ports of the run that Play is playing.
    prn::Ports& Ports() { return fakeScope_->Ports(); }
    // Columns count from 1 and both ends are included, so Row(10, 3, 61) reads columns 3 to 63.
    static std::string Row(int y, int x1, std::size_t len) {
        return con::GetScreen().Text(y, x1, x1 + static_cast<int>(len) - 1);
    }
    // A check that the not-ready prompt is up, in light blue, at column 3 of rows 10 and 11.
    con::ScriptBackend::ScreenCheck PromptShown() {
        return [this](const con::Screen& s) {
            // The count proves that the check ran at all. The expectations below it cannot fail
            // for a prompt that did not appear, so tests compare prompts as well, and set it back
            // to 0 when they play several cases.
            ++prompts;
            EXPECT_EQ(s.Text(10, 3, 2 + int(kNotReady1.size())), kNotReady1);
            EXPECT_EQ(s.Text(11, 3, 2 + int(kNotReady2.size())), kNotReady2);
            EXPECT_EQ(con::AttrFg(s.At(3, 10).attr), 9);
        };
    }
    // The widths are those of the two prompt lines, so this shows that the whole prompt is gone,
    // on a screen that was blank there before.
    void ExpectRowsClear() {
        EXPECT_EQ(Row(10, 3, 61), std::string(61, ' '));
        EXPECT_EQ(Row(11, 3, 49), std::string(49, ' '));
    }

    con::ScriptBackend script;
    prn::FakePrinter printer;
    prn::PerPort<std::string> texts{"/dev/usb/lp0", "cups:Office"};  // the ports' destinations
    // Declared after printer and texts and therefore destroyed before them, should an exception
    // have left it standing.
    std::optional<prn::FakePrinterScope> fakeScope_;
    int prompts = 0;
};

TEST_F(Guard, ABusyPrinterIsReadyForARunButNotForThePrintout) {
    using State = prn::PrinterState;
    struct Case {
        State status;
        // The two questions differ for Busy alone: a busy printer may take a run, but does not
        // count as not busy and selected.
        bool ready, notBusySelected;
    } cases[] = {{State::Ready, true, true},
                 {State::Busy, true, false},
                 {State::OutOfPaper, false, false},
                 {State::OffLine, false, false},
                 {State::Fault, false, false}};
    for (const Case& c : cases) {
        // One entry serves all three queries of the body: the last status in the list goes on
        // answering once the list is used up.
        printer.statuses = {c.status};
        Play([&] {
            EXPECT_EQ(Ports().Status(prn::Port::Lpt1).Ready(), c.ready) << int(c.status);
            EXPECT_EQ(Ports().Status(prn::Port::Lpt2).Ready(), c.ready) << int(c.status);
            EXPECT_EQ(printing::PrinterNotBusySelected(Ports(), prn::Port::Lpt1), c.notBusySelected)
                << int(c.status);
        });
    }
}

TEST_F(Guard, WhereIsAMinimumFieldWidth) {
    // The field width is a minimum that includes the text, which is set to the right: "abc" in 4
    // gets one blank, 40 characters in 43 get three. Text as long as the field or longer goes out
    // uncut, and an empty text in 4 becomes four blanks.
    struct Case {
        std::string text;
        int where;
        bool lineEnd;
        std::string sent;
    } cases[] = {
        {"abc", 4, false, " abc"},
        {std::string(35, 'x'), 4, false, std::string(35, 'x')},
        {"abcd", 4, false, "abcd"},
        {"", 0, true, "\r\n"},
        {"", 4, true, "    \r\n"},
        {std::string(40, 'y'), 43, true, "   " + std::string(40, 'y') + "\r\n"},
        {"\x01\xB0\xFF", 0, false, "\x01\xB0\xFF"},  // bytes go out as stored
        {"text", 0, false, "text"},
    };
    for (const Case& c : cases) {
        // The printer outlives the case, so its output must be emptied or the texts of earlier
        // cases would be compared too.
        printer.output.clear();
        Play([&] {
            ScreenRun run(Ports());
            ASSERT_TRUE(run.Opened());
            EXPECT_TRUE(c.lineEnd ? run.WriteLine(c.text, c.where) : run.Write(c.text, c.where));
            run.Close();
        });
        EXPECT_EQ(printer.output, c.sent) << "'" << c.text << "' in " << c.where;
    }
}

TEST_F(Guard, EachWriteReachesTheDestinationAtOnce) {
    Play([&] {
        ScreenRun run(Ports());
        ASSERT_TRUE(run.Write("ab", 3));
        // Checked before Close, so output held back until the end of the run would fail here.
        // Padding, text and line end together make one write at the destination, hence the counts
        // 1 and 2.
        EXPECT_EQ(printer.output, " ab");
        EXPECT_EQ(printer.writes, 1);
        ASSERT_TRUE(run.WriteLine("c", 0));
        EXPECT_EQ(printer.output, " abc\r\n");
        EXPECT_EQ(printer.writes, 2);
        run.Close();
    });
    EXPECT_EQ(printer.finishes, 1);
}

TEST_F(Guard, EscStopsTheRunBeforeThatWrite) {
    // Each guarded write polls the keyboard once, so the third poll belongs to the third write.
    // That write is counted but not sent: written is 3 while the output ends with L2.
    script.TypeAtPoll(3, "\x1b");
    PrintRun r;
    ASSERT_TRUE(Play([&] { r = PrintLines(Ports(), 5); }));
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(printer.output, Lines({1, 2}));
    // A run stopped by Esc is still closed in the ordinary way, so what was already sent is
    // finished.
    EXPECT_EQ(printer.finishes, 1);
}

TEST_F(Guard, PPausesAndAnyKeyResumesEscIncluded) {
    for (std::string pause : {"P", "p"}) {
        for (std::string resume : {"x", "\x1b"}) {
            con::ScriptBackend s;
            // The second poll falls in the second write, so the check sees the screen and the
            // output while the guard is waiting, with L1 out and L2 held.
            s.TypeAtPoll(2, pause)
                .Check([&](const con::Screen& sc) {
                    EXPECT_EQ(sc.Text(10, 3, 2 + int(kPaused.size())), kPaused);
                    // The pause is shown in colour 11, the not-ready prompt in 9, which tells the
                    // two apart on the same row.
                    EXPECT_EQ(con::AttrFg(sc.At(3, 10).attr), 11);
                    EXPECT_EQ(printer.output, Lines({1}));  // held before the second write
                })
                .Type(resume);
            script = s;
            printer = {};
            con::Reset();
            PrintRun r;
            ASSERT_TRUE(Play([&] { r = PrintLines(Ports(), 4); }));
            // Esc pressed during the pause is just the key that ends it and does not stop the run.
            // It is reported as a number, 27, because it has no printable form.
            EXPECT_FALSE(r.stopped) << pause << " then " << int(resume[0]);
            EXPECT_EQ(printer.output, Lines({1, 2, 3, 4}));
            EXPECT_EQ(Row(10, 3, 35), std::string(35, ' '));
            EXPECT_TRUE(script.Finished());
        }
    }
}

TEST_F(Guard, OtherKeysAreTakenAndChangeNothing) {
    // An ordinary key, a two-part key (Down, scan code 80, the code of "P") and a typed PC
    // letter: each is one key, taken whole, and none pauses.
    script.TypeAtPoll(2, "x").KeyAtPoll(1, con::key::Down).TypeAtPoll(1, "\x81");
    PrintRun r;
    ASSERT_TRUE(Play([&] { r = PrintLines(Ports(), 5); }));
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(printer.output, Lines({1, 2, 3, 4, 5}));
    // Nothing may stay behind in the key queue, where a later reader would take it for an answer
    // of its own.
    EXPECT_TRUE(con::Keys().empty());
    EXPECT_TRUE(script.Finished());
}

TEST_F(Guard, KeysTypedAheadAreTakenOneAGuardCall) {
    // Three keys arrive at once: x is taken by the first write, P by the second (the pause),
    // q ends the pause; the third write goes on.
    script.TypeAtPoll(1, "xPq").Type("\x1b");
    PrintRun r;
    ASSERT_TRUE(Play([&] { r = PrintLines(Ports(), 3); }));
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(printer.output, Lines({1, 2, 3}));
    EXPECT_FALSE(script.Finished());  // the Esc was never needed
}

TEST_F(Guard, NotReadyPromptAndItsAnswers) {
    struct Case {
        std::string answer;
        std::string printed;
        bool stopped;
    } cases[] = {{"x", Lines({1, 2, 3}), false}, {"\x1b", Lines({1}), true}};
    for (const Case& c : cases) {
        printer = {};
        // The first Ready lets L1 out, the Fault meets the second write and brings the prompt, and
        // the last Ready serves everything after it. With x the held line L2 is sent after all;
        // with Esc the output ends at L1.
        printer.statuses = {prn::PrinterState::Ready, prn::PrinterState::Fault,
                            prn::PrinterState::Ready};
        script = {};
        script.Check(PromptShown()).Type(c.answer);
        prompts = 0;
        PrintRun r;
        ASSERT_TRUE(Play([&] { r = PrintLines(Ports(), 3); }));
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(r.stopped, c.stopped);
        EXPECT_EQ(printer.output, c.printed);
        ExpectRowsClear();
    }
}

TEST_F(Guard, ThePauseAndTheNotReadyPromptGiveBackThePictureUnderThem) {
    struct Case {
        const char* name;
        std::vector<prn::PrinterState> statuses;
        bool pause;
    } cases[] = {{"a pause", {}, true},
                 {"the not-ready prompt",
                  {prn::PrinterState::Ready, prn::PrinterState::Fault, prn::PrinterState::Ready},
                  false}};
    for (const Case& c : cases) {
        printer = {};
        printer.statuses = c.statuses;
        script = {};
        // The pause needs a P at the second write, while the prompt comes from the Fault in the
        // statuses. The x that follows ends either one.
        if (c.pause) script.TypeAtPoll(2, "P");
        script.Type("x");
        ui::StockGeometry stock = ui::ContinuousStock(true, 2);
        ui::MarkRun(stock, 1, 3);
        std::vector<con::Cell> before;
        ASSERT_TRUE(Play([&] {
            ui::DrawStockPicture(con::MutableScreen(), 2, 9, 79, 15, stock,
                                 {"Mr J. Smith", "12 High Street", "Springfield", ""});
            // Taken after the picture is drawn and before the first write. The 7 rows of 78 cells
            // enclose the message rows 10 and 11, and whole cells are kept, so a lost colour is
            // noticed as well as a lost character.
            for (int y = 9; y <= 15; ++y)
                for (int x = 2; x <= 79; ++x) before.push_back(con::GetScreen().At(x, y));
            PrintLines(Ports(), 3);
        }));
        EXPECT_TRUE(script.Finished()) << c.name;
        std::size_t i = 0, changed = 0;
        // The loops must run in the same order as those that filled before, since i walks through
        // it cell by cell. Differences are counted so that a failure gives one message instead of
        // hundreds.
        for (int y = 9; y <= 15; ++y)
            for (int x = 2; x <= 79; ++x) changed += !(con::GetScreen().At(x, y) == before[i++]);
        EXPECT_EQ(changed, 0u) << c.name;
    }
}

TEST_F(Guard, OutOfPaperIsNotReadyToo) {
    printer.statuses = {prn::PrinterState::OutOfPaper, prn::PrinterState::Ready};
    script.Check(PromptShown()).Type("x");
    ASSERT_TRUE(Play([&] { PrintLines(Ports(), 2); }));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(printer.output, Lines({1, 2}));
}

// The Esc and the Fault meet in the second write. The prompt still appears and is answered with x,
// but that answer does not take back the Esc: L2 is not sent.
TEST_F(Guard, EscWhileNotReadyStopsWhateverAnswersThePrompt) {
    printer.statuses = {prn::PrinterState::Ready, prn::PrinterState::Fault,
                        prn::PrinterState::Ready};
    script.TypeAtPoll(2, "\x1b").Check(PromptShown()).Type("x");
    PrintRun r;
    ASSERT_TRUE(Play([&] { r = PrintLines(Ports(), 3); }));
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(printer.output, Lines({1}));
}

TEST_F(Guard, ARefusedWriteIsNotReadyWhileThePrinterSaysReady) {
    // A destination without a status refuses: the prompt tells the refusal, and the line
    // goes out once the printer is said to be fixed.
    printer.refusedWrites = {2};
    std::string reason;
    script.Check([&](const con::Screen& s) {
        // Builds the common check and runs it at once, so this prompt is counted like the others
        // before row 12 is read.
        PromptShown()(s);
        reason = s.Text(12, 3, 78);
    });
    script.Type("x");
    ASSERT_TRUE(Play([&] { PrintLines(Ports(), 3); }));
    EXPECT_EQ(prompts, 1);
    // Row 12 is read to column 78 and is padded with blanks, which are cut off here. For an
    // all-blank row the search gives npos, and npos + 1 wraps to 0, leaving an empty text to
    // compare.
    EXPECT_EQ(reason.substr(0, reason.find_last_not_of(' ') + 1),
              "LPT1 = /dev/usb/lp0: Input/output error");
    EXPECT_EQ(printer.output, Lines({1, 2, 3}));
}

TEST_F(Guard, WhatARefusedWriteLeftGoesFirstWhenThePrinterIsFixed) {
    // The second write is refused, in part or whole, and the printer then says not ready; the
    // prompt's answers: go on sends the rest of that write (refused again: the prompt again),
    // Esc gives the run up with nothing more sent.
    struct Case {
        // Numbers of the writes to refuse, counted from 1 with repeats included: {2, 3} refuses L2
        // and then the second try at what was left of it.
        std::set<int> refused;
        // Bytes a refused write still accepts. With 1 taken at each of two refusals, "L", "2" and
        // the line end go out in three pieces and still make one whole line.
        std::size_t takes;
        std::vector<std::string> answers;
        std::string printed;
    } cases[] = {
        {{2}, 0, {"x"}, Lines({1, 2, 3})},
        {{2}, 2, {"x"}, Lines({1, 2, 3})},  // "L2" went: its line end follows
        {{2, 3}, 1, {"x", "x"}, Lines({1, 2, 3})},
        {{2}, 1, {"\x1b"}, Lines({1}) + "L"},
        {{2, 3}, 0, {"x", "\x1b"}, Lines({1})},
    };
    for (const Case& c : cases) {
        printer = {};
        printer.refusedWrites = c.refused;
        printer.refusedTakes = c.takes;
        // Two Readys let the second write be tried at all; the Fault then answers the query made
        // after its refusal. Two refusals need two Faults, one for each prompt.
        printer.statuses = {prn::PrinterState::Ready, prn::PrinterState::Ready,
                            prn::PrinterState::Fault, prn::PrinterState::Ready};
        if (c.refused.size() > 1)
            printer.statuses = {prn::PrinterState::Ready, prn::PrinterState::Ready,
                                prn::PrinterState::Fault, prn::PrinterState::Fault,
                                prn::PrinterState::Ready};
        script = {};
        // Each answer is preceded by a check of the prompt, so the number of answers is also the
        // number of prompts expected.
        for (const std::string& a : c.answers) script.Check(PromptShown()).Type(a);
        prompts = 0;
        PrintRun r;
        ASSERT_TRUE(Play([&] { r = PrintLines(Ports(), 3); }));
        EXPECT_EQ(prompts, int(c.answers.size()));
        // The last answer alone decides: an x before it has merely led to another refusal.
        EXPECT_EQ(r.stopped, c.answers.back() == "\x1b");
        EXPECT_EQ(printer.output, c.printed) << c.takes << " taken, " << c.answers.size();
        EXPECT_TRUE(script.Finished());
    }
}

TEST_F(Guard, ACutLineIsCompletedAfterTheFix) {
    printer.refusedWrites = {2};
    // "li" of "line two" goes out before the refusal, so "ne two" and its line end must follow.
    // Sending the line from its start again would give "liline two".
    printer.refusedTakes = 2;
    printer.statuses = {prn::PrinterState::Ready, prn::PrinterState::Ready,
                        prn::PrinterState::OutOfPaper, prn::PrinterState::Ready};
    script.Check(PromptShown()).Type("x");
    ASSERT_TRUE(Play([&] {
        ScreenRun run(Ports());
        EXPECT_TRUE(run.WriteLine("line one", 0));
        EXPECT_TRUE(run.WriteLine("line two", 0));
        EXPECT_TRUE(run.WriteLine("line three", 0));
        run.Close();
    }));
    EXPECT_EQ(printer.output, "line one\r\nline two\r\nline three\r\n");
}

TEST_F(Guard, StatusIsReusedButAskedAfreshAfterThePrompt) {
    printer.reuseStatus = true;
    printer.statuses = {prn::PrinterState::Fault, prn::PrinterState::Ready};
    script.Check(PromptShown()).Type("x");
    ASSERT_TRUE(Play([&] { PrintLines(Ports(), 200); }));
    EXPECT_EQ(prompts, 1);  // the answered prompt did not leave the old answer standing
    std::vector<int> all;
    for (int i = 1; i <= 200; ++i) all.push_back(i);
    EXPECT_EQ(printer.output, Lines(all));
    // At least two queries, the Fault and the fresh one after the prompt. The upper limit proves
    // the reuse: asking at each write would take 200 or more.
    EXPECT_GE(printer.statusQueries, 2);
    EXPECT_LT(printer.statusQueries, 100);
}

TEST_F(Guard, ADestinationThatCannotBeOpenedIsAPrinterNotResponding) {
    // Another key tries again; the second try opens.
    printer.failingOpens = 1;
    script.Check(PromptShown()).Type("x");
    PrintRun r;
    ASSERT_TRUE(Play([&] { r = PrintLines(Ports(), 2); }));
    EXPECT_TRUE(r.opened);
    // Failed tries count as opens too: one that failed and one that worked.
    EXPECT_EQ(printer.opens, 2);
    EXPECT_EQ(printer.output, Lines({1, 2}));
    ExpectRowsClear();

    // Esc gives the run up: nothing printed, the caller sees a stop.
    printer = {};
    // More failures than the run makes tries, so no open succeeds. The x leads to the second try
    // and Esc ends the run without a third.
    printer.failingOpens = 9;
    script = {};
    script.Check(PromptShown()).Type("x").Check(PromptShown()).Type("\x1b");
    prompts = 0;
    ASSERT_TRUE(Play([&] { r = PrintLines(Ports(), 2); }));
    EXPECT_FALSE(r.opened);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(printer.opens, 2);
    EXPECT_EQ(printer.output, "");
}

TEST_F(Guard, TheReasonIsShownUnderThePromptWhereItIsKnown) {
    // A row-12 text of the printing screen comes back once the prompt is answered.
    const std::string under = "Not printed: a message of the run";
    struct Case {
        std::string destination;
        int failingOpens;
        prn::PrinterState status;
        std::string line;  // row 12 while the prompt is up; empty: row 12 is left alone
    } cases[] = {
        {"/home/ann/out/labels.prn", 1, prn::PrinterState::Ready,
         "LPT1 = /home/ann/out/labels.prn: the printer cannot be reached"},
        {"/srv/labels.prn", 0, prn::PrinterState::OutOfPaper,
         "LPT1 = /srv/labels.prn: out of paper"},
        {"/srv/" + std::string(80, 'd'), 0, prn::PrinterState::OutOfPaper,
         ("LPT1 = /srv/" + std::string(80, 'd')).substr(0, 76)},
        {"/srv/labels.prn", 0, prn::PrinterState::Fault, ""},
    };
    for (const Case& c : cases) {
        // Set before Play, whose scope hands the destinations to the ports; the reason line is
        // built from this text.
        texts = {c.destination, ""};
        printer = {};
        printer.failingOpens = c.failingOpens;
        printer.statuses = {c.status, prn::PrinterState::Ready};
        script = {};
        script.Check([&](const con::Screen& s) {
            EXPECT_EQ(s.Text(10, 3, 2 + int(kNotReady1.size())), kNotReady1);
            // A bare Fault gives no reason to show, so the run's own text must stay in row 12 even
            // while the prompt is up.
            if (c.line.empty()) {
                EXPECT_EQ(s.Text(12, 3, 2 + int(under.size())), under);
            } else {
                // The reason takes the full 76 columns, 3 to 78, padded with blanks so that none
                // of the text under it shows through. The long destination makes 92 characters
                // with its "LPT1 = " and is cut to 76, which drops the "out of paper" after it.
                EXPECT_EQ(s.Text(12, 3, 78), c.line + std::string(76 - c.line.size(), ' '));
                EXPECT_EQ(con::AttrFg(s.At(3, 12).attr), 9);
            }
            // The cursor waits right behind the second prompt line: column 3 plus its 49
            // characters.
            EXPECT_EQ(s.cursorX, 52);
            EXPECT_EQ(s.cursorY, 11);
        });
        script.Type("x");
        ASSERT_TRUE(Play([&] {
            // A colour other than the prompt's 9, so that the check after the run can tell whether
            // the attribute came back along with the text.
            con::TextColor(14);
            con::GotoXY(3, 12);
            con::Write(under);
            PrintLines(Ports(), 1);
        }));
        EXPECT_TRUE(script.Finished()) << c.destination;
        EXPECT_EQ(Row(12, 3, under.size()), under) << c.destination;
        // The rest of the row must be blank again, since a reason can be longer than the text it
        // covered.
        EXPECT_EQ(Row(12, 3 + int(under.size()), 76 - under.size()),
                  std::string(76 - under.size(), ' '));
        EXPECT_EQ(con::AttrFg(con::GetScreen().At(3, 12).attr), 14);
    }
}

TEST_F(Guard, AFailedCloseIsShownUntilAKey) {
    // The write itself succeeds; the failure comes at Close, when there is nothing left to try
    // again. So the message waits for any key and offers no choice.
    printer.finishFailure = "the spooler refused the job";
    const std::string shown = "The printer did not take the output.  Press any key to go on.";
    const std::string why = "the spooler refused the job";
    bool seen = false;
    script.Check([&](const con::Screen& s) {
        seen = true;
        EXPECT_EQ(s.Text(10, 3, 2 + int(shown.size())), shown);
        EXPECT_EQ(s.Text(11, 3, 2 + int(why.size())), why);
    });
    script.Type("x");
    ASSERT_TRUE(Play([&] { PrintLines(Ports(), 1); }));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(Row(10, 3, shown.size()), std::string(shown.size(), ' '));
    EXPECT_EQ(Row(11, 3, why.size()), std::string(why.size(), ' '));
}

TEST_F(Guard, UnguardedWritesAndTheHalt) {
    Play([&] {
        ScreenRun run(Ports());  // dropped unclosed, as when the program halts
        ASSERT_TRUE(run.Opened());
        run.WriteUnguardedLine("manual line");
    });
    EXPECT_EQ(printer.output, "manual line\r\n");
    // Dropping the run without Close cancels the job instead of finishing it. The run is local to
    // the body, so this happens while the ports still stand.
    EXPECT_EQ(printer.cancels, 1);
    EXPECT_EQ(printer.finishes, 0);

    // A refused unguarded write is the input/output error stop.
    printer = {};
    printer.refusedWrites = {1};
    // Stays -1 if no halt is thrown. The script is empty, so a prompt here would end the body
    // through ScriptEnd and leave -1 as well.
    int code = -1;
    Play([&] {
        ScreenRun run(Ports());
        ASSERT_TRUE(run.Opened());
        // Caught inside the body because PlayScript lets this exception through. The run is then
        // dropped unclosed, which gives the one cancel expected below.
        try {
            run.WriteUnguardedLine("x");
        } catch (const platform::ProgramHalt& h) {
            code = h.code;
        }
    });
    EXPECT_EQ(code, 5);
    EXPECT_EQ(printer.cancels, 1);
}

TEST_F(Guard, AskForPortOpensOnLpt1AndReturnsTheChoice) {
    using prn::Port;
    struct Case {
        // Enter takes the highlighted item, LPT1 at the start, while a digit chooses at once
        // without Enter. Esc does not leave the menu; it moves to the last item, which the Enter
        // after it then takes.
        std::vector<con::key::Stroke> keys;
        Port chosen;
    } cases[] = {{{con::key::Enter}, Port::Lpt1},
                 {{con::key::Down, con::key::Enter}, Port::Lpt2},
                 {{con::key::Esc, con::key::Enter}, Port::Lpt2},  // Esc: to the last item
                 {{'1'}, Port::Lpt1},
                 {{'2'}, Port::Lpt2}};
    for (const Case& c : cases) {
        script = {};
        bool seen = false;
        script.Check([&](const con::Screen& s) {
            seen = true;
            EXPECT_NE(s.Text(1, 1, 80).find('\xB1'), std::string::npos);
            std::string all;
            // The rows are joined into one text, so the messages are found wherever the menu
            // stands on the screen.
            for (int y = 1; y <= 25; ++y) all += s.Text(y);
            EXPECT_NE(all.find("Please select the port to which your printer is connected."),
                      std::string::npos);
            EXPECT_NE(all.find("- LPT1 - Use if printer is connected to parallel port 1 - Most "
                               "Common"),
                      std::string::npos);
            EXPECT_NE(all.find("- LPT2 - Use if printer is connected to parallel port 2"),
                      std::string::npos);
            EXPECT_NE(all.find("LPT1 = /dev/usb/lp0"), std::string::npos);  // the highlighted
        });
        if (c.keys.front() == con::key::Down)
            script.Key(con::key::Down).Check([](const con::Screen& s) {
                std::string all;
                for (int y = 1; y <= 25; ++y) all += s.Text(y);
                // The blank at the end matters: "cups:Office" is one character shorter than
                // "/dev/usb/lp0", so a line not cleared when the highlight moved would show a
                // leftover 0 there.
                EXPECT_NE(all.find("LPT2 = cups:Office "), std::string::npos);
                // Only the destination line of the highlighted port is shown. The menu item itself
                // reads "- LPT1 - " and does not match this search.
                EXPECT_EQ(all.find("LPT1 = "), std::string::npos);
            });
        // For the case that begins with Down, that key is already in the script ahead of its
        // check, so the loop starts at the second key.
        for (std::size_t i = c.keys.front() == con::key::Down ? 1 : 0; i < c.keys.size(); ++i)
            script.Key(c.keys[i]);
        Port chosen{};
        ASSERT_TRUE(Play([&] { chosen = printing::AskForPort(Ports()); }));
        EXPECT_TRUE(seen);
        EXPECT_EQ(chosen, c.chosen);
    }
}

}  // namespace
