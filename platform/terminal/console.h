// The text console: an 80x25 screen of CP437 cells with a cursor, a text window, colours and
// a keyboard queue, modelled on the DOS console. All program output goes here; a backend
// (the real terminal or a test script) shows it and supplies the keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/terminal/keys.h"

namespace con {

constexpr int kCols = 80;
constexpr int kRows = 25;

// Attribute byte as on the PC: bits 0-3 foreground, 4-6 background, 7 blink.
constexpr uint8_t MakeAttr(int fg, int bg, bool blink = false) {
    return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | (blink ? 0x80 : 0));
}
constexpr int AttrFg(uint8_t a) { return a & 15; }
constexpr int AttrBg(uint8_t a) { return (a >> 4) & 7; }
constexpr bool AttrBlink(uint8_t a) { return (a & 0x80) != 0; }

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = MakeAttr(7, 0);
    bool operator==(const Cell&) const = default;
};

enum class CursorShape { Normal, HalfBlock };

// Everything a backend needs to present one frame.
struct Screen {
    std::array<Cell, kCols * kRows> cells{};
    int cursorX = 1, cursorY = 1;  // 1-based screen position
    CursorShape shape = CursorShape::Normal;
    Cell& At(int x, int y) { return cells[(y - 1) * kCols + (x - 1)]; }
    const Cell& At(int x, int y) const { return cells[(y - 1) * kCols + (x - 1)]; }
    // The characters of columns x1..x2 of row y, as raw CP437 bytes.
    std::string Text(int y, int x1 = 1, int x2 = kCols) const;
};

// The keys typed and not yet read, decoded by the backend that read them.
using KeyQueue = std::deque<keys::Key>;

// A presenter of the screen and source of keys. Exactly one is installed at a time.
class Backend {
public:
    virtual ~Backend() = default;
    // Block until at least one key has been appended to the queue.
    virtual void WaitKeys(KeyQueue& q, const Screen& s) = 0;
    // Without blocking: append whatever has been typed; true when input is waiting (a pending
    // ESC byte of an unfinished sequence counts as waiting even before it is decoded).
    virtual bool PollKeys(KeyQueue& q, const Screen& s) = 0;
    // A timed pause (box frames, the form's blink); the screen is shown first.
    virtual void Pause(int ms, const Screen& s) = 0;
    // Show the screen now.
    virtual void Present(const Screen& s) = 0;
    // True when only black-and-white can be shown.
    virtual bool Monochrome() const { return false; }
};

// Installs a backend for the lifetime of this object; the previous one comes back after.
class BackendScope {
public:
    explicit BackendScope(Backend& b);
    ~BackendScope();
    BackendScope(const BackendScope&) = delete;
    BackendScope& operator=(const BackendScope&) = delete;

private:
    Backend* prev_;
};

// Resets screen, window, colours, cursor and key queue to the state of a fresh console.
void Reset();

// Read access for backends and tests.
const Screen& GetScreen();
Screen& MutableScreen();  // direct cell painting (menus and painters write cells directly)
KeyQueue& Keys();

// --- CRT-style operations. Coordinates of GotoXY/WhereX/WhereY are relative to the window.
void ClrScr();
void GotoXY(int x, int y);  // ignored when outside the window
int WhereX();
int WhereY();
void Window(int x1, int y1, int x2, int y2);  // ignored when invalid
void TextColor(int c);                        // 16 or more: blinking (c mod 16)
void TextBackground(int c);                   // 0..7
uint8_t TextAttr();
void SetCursorShape(CursorShape s);
bool Monochrome();

// Text output at the cursor: wraps at the window's right edge, scrolls at its bottom; every
// byte is shown as its glyph.
void Write(std::string_view s);
void Write(long n);
void WriteLn(std::string_view s = {});
void WriteLn(long n);
void DelLine();  // delete the cursor's row inside the window; rows below move up

// Keyboard.
bool KeyPressed();
keys::Key ReadKey();
// The console's single-character read, as the PC's: a two-part key gives its first part, 0,
// and leaves its second waiting as the next key (the typed character whose code is the scan
// code); any other key is read whole, and gives its byte (0 for the mouse).
uint8_t ReadChar();
// Takes in what has been typed even while keys wait (KeyPressed asks only when none does);
// true when input waits, as for KeyPressed.
bool TakeInKeys();
// Reads the first key behind the first `held` waiting keys, which stay waiting.
keys::Key ReadKeyBehind(std::size_t held);
// The console's buffered line input: echo, Backspace erases the last character, Esc erases the
// line, Enter ends it (the cursor then goes to the next line); at most maxLen characters.
std::string ReadLn(std::size_t maxLen = 126);

// A pause requested by the program (shown first; scripted backends only note it).
void Delay(int ms);
// Show the screen now.
void Flush();

}  // namespace con
