/*
 * Keeps one process-wide console state and applies CRT-style output and key reading to it. Output
 * changes cells and the cursor in memory; the backend gets the screen when keys are awaited or
 * polled, on a pause, or on a flush. Keys flow the other way: the backend appends them to the
 * queue and the read functions take them out. Cursor and window are held in screen coordinates,
 * and only GotoXY, WhereX and WhereY convert to window-relative ones.
 */
#include "platform/terminal/console.h"

#include <algorithm>
#include <cstddef>

#include "platform/terminal/keys.h"

namespace con {
namespace {

// A backend that shows nothing and has no keys; used when none is installed, so that a stray
// key read can never hang.
class NullBackend final : public Backend {
public:
    // Must add a key: ReadKey and ReadKeyBehind loop until the queue is long enough. Enter also
    // ends a ReadLn.
    void WaitKeys(KeyQueue& q, const Screen&) override { q.push_back(keys::kEnter); }
    bool PollKeys(KeyQueue&, const Screen&) override { return false; }
    void Pause(int, const Screen&) override {}
    void Present(const Screen&) override {}
};

struct State {
    Screen screen;
    int wx1 = 1, wy1 = 1, wx2 = kCols, wy2 = kRows;  // the text window, screen coordinates
    uint8_t attr = MakeAttr(7, 0);
    KeyQueue keys;
    Backend* backend = nullptr;
};

State& S() {
    static State s;
    return s;
}

Backend& B() {
    static NullBackend null;
    return S().backend ? *S().backend : null;
}

void BlankRow(int y, int x1, int x2) {
    for (int x = x1; x <= x2; ++x) S().screen.At(x, y) = Cell{' ', S().attr};
}

// Moves the rows y1+1..y2 of the window up by one and blanks y2.
void ScrollUp(int y1, int y2) {
    State& s = S();
    // Top-down order matters: each row is copied before it is overwritten. With y1 equal to y2
    // nothing moves and the row is just blanked.
    for (int y = y1; y < y2; ++y)
        for (int x = s.wx1; x <= s.wx2; ++x) s.screen.At(x, y) = s.screen.At(x, y + 1);
    BlankRow(y2, s.wx1, s.wx2);
}

void NewLine() {
    State& s = S();
    s.screen.cursorX = s.wx1;
    if (s.screen.cursorY < s.wy2)
        ++s.screen.cursorY;
    else
        ScrollUp(s.wy1, s.wy2);
}

}  // namespace

std::string Screen::Text(int y, int x1, int x2) const {
    std::string r;
    for (int x = x1; x <= x2; ++x) r.push_back(static_cast<char>(At(x, y).ch));
    return r;
}

// Saves the previous backend before replacing it, so nested scopes must end in reverse order. The
// backend must outlive the scope.
BackendScope::BackendScope(Backend& b) : prev_(S().backend) { S().backend = &b; }
BackendScope::~BackendScope() { S().backend = prev_; }

void Reset() {
    // The assignment below would also clear the installed backend, so it is carried across.
    Backend* b = S().backend;
    S() = State{};
    S().backend = b;
}

const Screen& GetScreen() { return S().screen; }
Screen& MutableScreen() { return S().screen; }
KeyQueue& Keys() { return S().keys; }

void ClrScr() {
    State& s = S();
    for (int y = s.wy1; y <= s.wy2; ++y) BlankRow(y, s.wx1, s.wx2);
    s.screen.cursorX = s.wx1;
    s.screen.cursorY = s.wy1;
}

void GotoXY(int x, int y) {
    State& s = S();
    int sx = s.wx1 + x - 1, sy = s.wy1 + y - 1;
    if (x < 1 || y < 1 || sx > s.wx2 || sy > s.wy2) return;
    s.screen.cursorX = sx;
    s.screen.cursorY = sy;
}

int WhereX() { return S().screen.cursorX - S().wx1 + 1; }
int WhereY() { return S().screen.cursorY - S().wy1 + 1; }

void Window(int x1, int y1, int x2, int y2) {
    // A rejected window leaves the old one and the cursor untouched. An accepted one moves the
    // cursor inside, which Write relies on since it checks only the right and bottom edges.
    if (x1 < 1 || y1 < 1 || x2 > kCols || y2 > kRows || x1 > x2 || y1 > y2) return;
    State& s = S();
    s.wx1 = x1, s.wy1 = y1, s.wx2 = x2, s.wy2 = y2;
    s.screen.cursorX = x1;
    s.screen.cursorY = y1;
}

void TextColor(int c) {
    uint8_t& a = S().attr;
    // Keeps the background and sets blink anew: with attribute 0x17, colour 20 gives 0x10 | 4 |
    // 0x80 = 0x94, and a later colour below 16 clears blink.
    a = static_cast<uint8_t>((a & 0x70) | (c & 15) | (c >= 16 ? 0x80 : 0));
}

void TextBackground(int c) {
    uint8_t& a = S().attr;
    a = static_cast<uint8_t>((a & 0x8F) | ((c & 7) << 4));
}

uint8_t TextAttr() { return S().attr; }
void SetCursorShape(CursorShape shape) { S().screen.shape = shape; }
bool Monochrome() { return B().Monochrome(); }

void Write(std::string_view text) {
    State& s = S();
    for (char c : text) {
        s.screen.At(s.screen.cursorX, s.screen.cursorY) = Cell{static_cast<uint8_t>(c), s.attr};
        // The wrap comes right after the last column is filled, not before the next character.
        // Filling the bottom right cell therefore scrolls at once, and WriteLn of exactly one
        // window width leaves an empty row.
        if (s.screen.cursorX < s.wx2)
            ++s.screen.cursorX;
        else
            NewLine();
    }
}

void Write(long n) { Write(std::to_string(n)); }

void WriteLn(std::string_view text) {
    Write(text);
    NewLine();
}

void WriteLn(long n) { WriteLn(std::to_string(n)); }

void DelLine() {
    State& s = S();
    ScrollUp(s.screen.cursorY, s.wy2);
}

bool KeyPressed() {
    State& s = S();
    if (!s.keys.empty()) return true;
    // The answer can be true with the queue still empty, so a following ReadKey may still wait.
    return (s.backend ? *s.backend : B()).PollKeys(s.keys, s.screen);
}

keys::Key ReadKey() {
    State& s = S();
    while (s.keys.empty()) B().WaitKeys(s.keys, s.screen);
    const keys::Key k = s.keys.front();
    s.keys.pop_front();
    return k;
}

uint8_t ReadChar() {
    const keys::Key k = ReadKey();
    if (keys::IsTwoPart(k)) {
        // Goes to the front so that the second part is read before keys typed later.
        S().keys.push_front(keys::OnePart(keys::ScanOf(k)));
        return 0;
    }
    return keys::IsMouse(k) ? 0 : static_cast<uint8_t>(keys::ValueOf(k));
}

bool TakeInKeys() {
    State& s = S();
    // Polled first, as testing the queue first would skip the poll while keys wait.
    const bool typed = B().PollKeys(s.keys, s.screen);
    return typed || !s.keys.empty();
}

keys::Key ReadKeyBehind(std::size_t held) {
    State& s = S();
    while (s.keys.size() <= held) B().WaitKeys(s.keys, s.screen);
    // With a, b, c waiting and held = 2, this takes c and leaves a and b in order.
    const auto at = s.keys.begin() + static_cast<std::ptrdiff_t>(held);
    const keys::Key k = *at;
    s.keys.erase(at);
    return k;
}

std::string ReadLn(std::size_t maxLen) {
    std::string line;
    auto eraseLast = [&line] {
        line.pop_back();
        State& s = S();
        // Undoes a wrap too: from the left edge the cursor returns to the right edge of the row
        // above. In the window's top left corner it stays put and only the cell is blanked.
        if (s.screen.cursorX > s.wx1) {
            --s.screen.cursorX;
        } else if (s.screen.cursorY > s.wy1) {
            --s.screen.cursorY;
            s.screen.cursorX = s.wx2;
        }
        s.screen.At(s.screen.cursorX, s.screen.cursorY) = Cell{' ', s.attr};
    };
    for (;;) {
        const keys::Key k = ReadKey();
        const int typed = keys::TypedChar(k);  // two-part keys have no meaning in a line read
        if (k == keys::kEnter) break;
        if (k == keys::kBackspace) {
            if (!line.empty()) eraseLast();
        } else if (k == keys::kEsc) {
            while (!line.empty()) eraseLast();
        } else if (typed >= 0 && line.size() < maxLen) {
            line.push_back(static_cast<char>(typed));
            Write(std::string_view(&line.back(), 1));
        }
    }
    NewLine();
    return line;
}

void Delay(int ms) { B().Pause(ms, S().screen); }
void Flush() { B().Present(S().screen); }

}  // namespace con
