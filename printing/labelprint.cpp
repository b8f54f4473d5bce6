#include "printing/labelprint.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/console.h"
#include "ui/menu.h"
#include "ui/painters.h"
#include "printing/printerport.h"
#include "app/globals.h"
#include "ui/prompts.h"

namespace printing {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The label shown at the top of the screen, captions in light cyan, texts in light green.
void showLabel(const labels::Label& l) {
    con::ClrScr();
    ui::PaintBackdrop();
    ui::GrowBox(1, 1, 80, 6, 9, 0, 1);
    const std::pair<const char*, const std::string*> rows[] = {
        {"       Title: ", &l.name},
        {"  First Line: ", &l.first},
        {" Second Line: ", &l.second},
        {"  Third Line: ", &l.third},
    };
    int y = 2;
    for (const auto& [caption, text] : rows) {
        con::GotoXY(2, y++);
        con::TextColor(11);
        con::Write(caption);
        con::TextColor(10);
        con::Write(*text);
    }
}

// Asks for the number of copies; NUMBER and CODE receive the answer.
void askCopies() {
    con::ClrScr();
    ui::PaintBackdrop();
    ui::GrowBox(1, 7, 80, 9, 14, 0, 2);
    con::GotoXY(3, 8);
    con::TextColor(13);
    con::Write("How many copies of this label would you like: ");
    con::TextColor(12);
    NUMBER2 = con::ReadLn(126);
    const CopiesAnswer a = ParseCopies(NUMBER2);
    NUMBER = a.number;
    CODE = a.code;
}

void printerPrompt() {
    ui::GrowBox(1, 12, 80, 14, 13, 0, 2);
    con::GotoXY(3, 13);
    con::TextColor(13);
    con::Write("Make sure printer is ON, and ON-LINE and paper is adjusted.");
    READIT = ui::GetKey();
}

void showProgress(long x) {
    con::GotoXY(3, 3);
    con::TextColor(13);
    con::Write("Printing......");
    con::Write(LABELNAME);
    con::GotoXY(3, 5);
    con::TextColor(12);
    con::Write("Printing #");
    con::TextColor(11);
    con::Write(x);
    con::TextColor(12);
    con::Write(" of ");
    con::TextColor(11);
    con::Write(static_cast<long>(NUMBER));
    con::GotoXY(3, 8);
    con::TextColor(13);
    con::Write("Press [ESC] to stop printing or [P] to pause printing");
}

// The print run: NUMBER copies, in pairs in 2-up with an odd last copy alone on the left.
void printCopies() {
    if (!OpenPrinter()) return;  // given up at the not-ready prompt: nothing printed
    con::ClrScr();
    ui::PaintBackdrop();
    ui::GrowBox(1, 2, 80, 16, 14, 0, 2);
    // The loop counter is wider than X, so that it passes 32767 without wrapping.
    long d = 1;
    for (long x = 1; x <= NUMBER; x += d) {
        X = static_cast<int16_t>(x);
        showProgress(x);
        const bool pair = TWOUP && x != NUMBER;
        if (!PrintPitch(THELABEL, pair)) break;
        if (pair) d = 2;  // from the first pair on, X counts in twos
    }
    ClosePrinter();
}

// The closing question; true for "More of the SAME label".
bool askForMore() {
    con::ClrScr();
    ui::PaintBackdrop();
    DUMMYCHOICE = 1;
    ui::MenuRequest yns = ui::StandardMenu("Would you like to save/print more labels?", "",
                                   {"         Yes          ", "         No           ",
                                    "More of the SAME label"});
    yns.margins = 20;
    const int choice = ui::ShowMenu(yns).choice;
    if (choice == 1) DIFFERENT = true;
    return choice == 3;
}

}  // namespace

CopiesAnswer ParseCopies(std::string_view typed) {
    const auto invalid = [](std::size_t i) {
        return CopiesAnswer{0, static_cast<int16_t>(std::min<std::size_t>(i + 1, INT16_MAX))};
    };
    std::size_t i = 0;
    while (i < typed.size() && typed[i] == ' ') ++i;
    bool negative = false;
    if (i < typed.size() && (typed[i] == '+' || typed[i] == '-')) negative = typed[i++] == '-';
    int base = 10;
    if (i < typed.size() && typed[i] == '$') {
        base = 16;
        ++i;
    }
    if (i >= typed.size()) return invalid(i);  // no digits at all
    const long limit = negative ? 32768 : 32767;
    long value = 0;
    for (; i < typed.size(); ++i) {
        const int digit = hexDigit(typed[i]);
        if (digit < 0 || digit >= base) return invalid(i);
        value = value * base + digit;
        if (value > limit) return invalid(i);  // beyond the 16-bit range
    }
    return CopiesAnswer{static_cast<int16_t>(negative ? -value : value), 0};
}

bool PrintLine(std::string_view text, bool pair) {
    WriteToPrinter(text, 4);
    if (ASKABORT) return false;
    if (pair)
        WriteLineToPrinter(text, 43);
    else
        WriteLineToPrinter("", 0);
    return !ASKABORT;
}

bool PrintPitch(const labels::Label& label, bool pair) {
    for (const std::string* text : {&label.name, &label.first, &label.second, &label.third})
        if (!PrintLine(*text, pair)) return false;
    for (int blank = 0; blank < 2; ++blank) {
        WriteLineToPrinter("", 0);
        if (ASKABORT) return false;
    }
    return true;
}

void PrintLabels() {
    do {
        ABORT = false;
        showLabel(THELABEL);
        // continue goes on to the closing question
        if (!ui::AskYesNo(8, 5, "Do you want to print this label?", "")) continue;
        askCopies();
        if (NUMBER < 1) continue;  // not a whole number of at least 1: nothing printed
        printerPrompt();
        printCopies();
    } while (askForMore());
}

}  // namespace printing
