// Every key the program reads, as one value type, and every key by name.
//
// A key is decoded once, by the backend that reads it, into a Key whose value keeps its kinds
// apart: a one-part key is its byte (the control keys Enter, Esc, Tab, Backspace and Ctrl with a
// letter below 32, and typed characters of the PC character set from 32 up), a two-part key
// (cursor, function, Alt and Ctrl keys, which the PC keyboard reports as 0 and a scan code) is
// kTwoPartBase plus its scan code, and a mouse movement or button is kMouseBase plus its number.
// A mouse button pressed at a place on the screen carries its column and row above that number
// (MouseAt), so it equals no named key; PlaceOf gives the place back and Unplaced the button.
// A typed character therefore never equals a function key or the mouse; readers compare a key
// against the names below, or ask TypedChar what was typed.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/text/ascii.h"

namespace keys {

enum class Key : uint32_t {};

constexpr uint16_t kTwoPartBase = 0x100, kMouseBase = 0x200;
// A key's number takes the low 12 bits; a mouse key's column and row take 10 bits each above.
constexpr int kNumberBits = 12, kPlaceBits = 10;
constexpr int kMaxPlace = (1 << kPlaceBits) - 1;

constexpr Key OnePart(uint8_t byte) { return Key{byte}; }
constexpr Key TwoPart(uint8_t scan) { return Key(kTwoPartBase + scan); }

// The key's number, without the place of a mouse key.
constexpr uint16_t ValueOf(Key k) {
    return static_cast<uint16_t>(static_cast<uint32_t>(k) & ((1u << kNumberBits) - 1));
}
constexpr bool IsTwoPart(Key k) { return ValueOf(k) >= kTwoPartBase && ValueOf(k) < kMouseBase; }
constexpr bool IsMouse(Key k) { return ValueOf(k) >= kMouseBase; }
// The scan code of a two-part key; 0 for any other key.
constexpr uint8_t ScanOf(Key k) {
    return IsTwoPart(k) ? static_cast<uint8_t>(ValueOf(k) - kTwoPartBase) : 0;
}
// The character typed (a PC byte of 32 or more); -1 for control, two-part and mouse keys.
constexpr int TypedChar(Key k) { return ValueOf(k) >= 32 && ValueOf(k) <= 255 ? ValueOf(k) : -1; }
// A typed letter a to z as its capital; every other key unchanged.
constexpr Key Capital(Key k) {
    const int c = TypedChar(k);
    return c >= 'a' && c <= 'z' ? OnePart(static_cast<uint8_t>(c - 'a' + 'A')) : k;
}

// Scan codes that follow a 0 from the PC keyboard.
constexpr uint8_t kScanCtrlAt = 3, kScanAltBackspace = 14, kScanShiftTab = 15, kScanAltE = 18,
                  kScanAltD = 32, kScanF1 = 59, kScanF10 = 68, kScanHome = 71, kScanUp = 72,
                  kScanPgUp = 73, kScanLeft = 75, kScanRight = 77, kScanEnd = 79, kScanDown = 80,
                  kScanPgDn = 81, kScanIns = 82, kScanDel = 83, kScanCtrlLeft = 115,
                  kScanCtrlRight = 116;
// The first scan code of each row of letter keys, with Alt: Q, A and Z.
constexpr uint8_t kScanAltQ = 16, kScanAltA = 30, kScanAltZ = 44;
// Alt with the other keys that have a scan code of their own: Alt+1 (to Alt+0, Alt+- and Alt+=
// that follow on), Alt+Enter, Alt+; and Alt+Tab.
constexpr uint8_t kScanAlt1 = 120, kScanAltEnter = 28, kScanAltSemicolon = 39, kScanAltTab = 165;
// F1 (F1 to F10 follow on) with Shift, Ctrl and Alt; F11 and F12 of the enhanced keyboard.
constexpr uint8_t kScanShiftF1 = 84, kScanCtrlF1 = 94, kScanAltF1 = 104, kScanF11 = 133,
                  kScanF12 = 134;
// The cursor block with Ctrl and with Alt.
constexpr uint8_t kScanCtrlHome = 119, kScanCtrlUp = 141, kScanCtrlPgUp = 132, kScanCtrlEnd = 117,
                  kScanCtrlDown = 145, kScanCtrlPgDn = 118, kScanCtrlIns = 146, kScanCtrlDel = 147;
constexpr uint8_t kScanAltHome = 151, kScanAltUp = 152, kScanAltPgUp = 153, kScanAltLeft = 155,
                  kScanAltRight = 157, kScanAltEnd = 159, kScanAltDown = 160, kScanAltPgDn = 161,
                  kScanAltIns = 162, kScanAltDel = 163;

// One-part keys.
constexpr Key kBackspace = OnePart(8), kTab = OnePart(9), kEnter = OnePart(13), kEsc = OnePart(27),
              kSpace = OnePart(32);
constexpr Key kCtrlC = OnePart(3), kCtrlZ = OnePart(26);
// Two-part keys.
constexpr Key kCtrlSpace = TwoPart(kScanCtrlAt), kShiftTab = TwoPart(kScanShiftTab),
              kAltE = TwoPart(kScanAltE), kAltD = TwoPart(kScanAltD);
constexpr Key kF1 = TwoPart(kScanF1), kF2 = TwoPart(kScanF1 + 1), kF3 = TwoPart(kScanF1 + 2),
              kF4 = TwoPart(kScanF1 + 3), kF5 = TwoPart(kScanF1 + 4), kF6 = TwoPart(kScanF1 + 5),
              kF7 = TwoPart(kScanF1 + 6), kF8 = TwoPart(kScanF1 + 7), kF9 = TwoPart(kScanF1 + 8),
              kF10 = TwoPart(kScanF10);
constexpr Key kHome = TwoPart(kScanHome), kUp = TwoPart(kScanUp), kPgUp = TwoPart(kScanPgUp),
              kLeft = TwoPart(kScanLeft), kRight = TwoPart(kScanRight), kEnd = TwoPart(kScanEnd),
              kDown = TwoPart(kScanDown), kPgDn = TwoPart(kScanPgDn), kIns = TwoPart(kScanIns),
              kDel = TwoPart(kScanDel);
constexpr Key kCtrlLeft = TwoPart(kScanCtrlLeft), kCtrlRight = TwoPart(kScanCtrlRight);
// The mouse: moved up, down, left, right; the right and the left button.
constexpr Key kMouseUp = Key(kMouseBase), kMouseDown = Key(kMouseBase + 1),
              kMouseLeft = Key(kMouseBase + 2), kMouseRight = Key(kMouseBase + 3),
              kMouseRightButton = Key(kMouseBase + 4), kMouseLeftButton = Key(kMouseBase + 5);

// A column and row (1-based).
struct Place {
    int x = 0, y = 0;
    bool operator==(const Place&) const = default;
};
// A mouse key at column x and row y (each 1 to kMaxPlace); any other key, or a place out of
// that range, gives the key without a place.
constexpr Key MouseAt(Key mouse, int x, int y) {
    if (!IsMouse(mouse) || x < 1 || y < 1 || x > kMaxPlace || y > kMaxPlace)
        return Key(ValueOf(mouse));
    return Key(ValueOf(mouse) | static_cast<uint32_t>(x) << kNumberBits |
               static_cast<uint32_t>(y) << (kNumberBits + kPlaceBits));
}
// The place of a mouse key that has one.
constexpr std::optional<Place> PlaceOf(Key k) {
    const uint32_t v = static_cast<uint32_t>(k) >> kNumberBits;
    if (v == 0) return std::nullopt;
    return Place{static_cast<int>(v & kMaxPlace), static_cast<int>(v >> kPlaceBits)};
}
// The key without its place.
constexpr Key Unplaced(Key k) { return Key(ValueOf(k)); }

}  // namespace keys
