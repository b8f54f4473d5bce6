#include "platform/terminal/keydecode.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "platform/text/ascii.h"
#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace con::keydecode {
namespace {

constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// The PC's scan codes of the cursor block: plain, with Ctrl, with Alt.
enum Nav { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };
struct NavScan {
    uint8_t plain, ctrl, alt;
};
constexpr NavScan kNav[] = {
    {keys::kScanHome, keys::kScanCtrlHome, keys::kScanAltHome},
    {keys::kScanUp, keys::kScanCtrlUp, keys::kScanAltUp},
    {keys::kScanPgUp, keys::kScanCtrlPgUp, keys::kScanAltPgUp},
    {keys::kScanLeft, keys::kScanCtrlLeft, keys::kScanAltLeft},
    {keys::kScanRight, keys::kScanCtrlRight, keys::kScanAltRight},
    {keys::kScanEnd, keys::kScanCtrlEnd, keys::kScanAltEnd},
    {keys::kScanDown, keys::kScanCtrlDown, keys::kScanAltDown},
    {keys::kScanPgDn, keys::kScanCtrlPgDn, keys::kScanAltPgDn},
    {keys::kScanIns, keys::kScanCtrlIns, keys::kScanAltIns},
    {keys::kScanDel, keys::kScanCtrlDel, keys::kScanAltDel},
};

// The bytes terminals send for Esc and for the Backspace key (DEL).
constexpr unsigned char kEscByte = 27, kDelByte = 127;
// The bytes of the other control keys, as CSI u and modifyOtherKeys give their codes.
constexpr int kBackspaceByte = 8, kTabByte = 9, kEnterByte = 13;

// A key, or none for a sequence that means no key.
using MaybeKey = std::optional<keys::Key>;

MaybeKey TwoPart(uint8_t scan) { return keys::TwoPart(scan); }
MaybeKey Plain(int c) { return keys::OnePart(static_cast<uint8_t>(c)); }
MaybeKey Plain(keys::Key k) { return k; }

MaybeKey NavKey(Nav n, int mods) {
    if (mods & kCtrl) return TwoPart(kNav[n].ctrl);
    if (mods & kAlt) return TwoPart(kNav[n].alt);
    return TwoPart(kNav[n].plain);  // Shift+cursor keys give the plain codes, as on the PC
}

// F1 to F10 (i = 0..9) plain and with Shift, Ctrl or Alt; F11 and F12 of the enhanced keyboard.
MaybeKey FunctionKey(int i, int mods) {
    if (i >= 10) return TwoPart(static_cast<uint8_t>(keys::kScanF11 + (i - 10)));
    if (mods & kCtrl) return TwoPart(static_cast<uint8_t>(keys::kScanCtrlF1 + i));
    if (mods & kAlt) return TwoPart(static_cast<uint8_t>(keys::kScanAltF1 + i));
    if (mods & kShift) return TwoPart(static_cast<uint8_t>(keys::kScanShiftF1 + i));
    return TwoPart(static_cast<uint8_t>(keys::kScanF1 + i));
}

// Scan code of Alt with a key that types a character: a letter in either case, a digit or a
// punctuation key, shifted or not, where the PC keyboard has the key; 0 for anything else.
uint8_t AltScan(unsigned char c) {
    struct Row {
        std::string_view keys;
        uint8_t first;
    };
    static constexpr Row kRows[] = {{"1234567890-=", keys::kScanAlt1},
                                    {"qwertyuiop[]", keys::kScanAltQ},
                                    {"asdfghjkl;'`", keys::kScanAltA},
                                    {"\\zxcvbnm,./", keys::kScanAltZ - 1}};
    // The shifted characters of the digit and punctuation keys, and the keys that type them.
    static constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?",
                                      kUnshifted = "1234567890-=[];'`\\,./";
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (const std::size_t at = kShifted.find(static_cast<char>(c)); at != std::string_view::npos)
        c = static_cast<unsigned char>(kUnshifted[at]);
    for (const Row& row : kRows)
        if (const std::size_t at = row.keys.find(static_cast<char>(c));
            at != std::string_view::npos)
            return static_cast<uint8_t>(row.first + at);
    return 0;
}

// Modifier bits from an xterm modifier parameter (2 = Shift, 3 = Alt, 5 = Ctrl, ...).
int ModsFrom(int param) {
    if (param < 2) return 0;
    int m = param - 1;
    return (m & (kShift | kAlt | kCtrl)) | ((m & 8) ? kAlt : 0);  // Meta counts as Alt
}

// An ordinary byte (below 128) as the PC delivers it.
MaybeKey Ordinary(unsigned char b) {
    if (b == 0) return TwoPart(keys::kScanCtrlAt);  // Ctrl+@ (Ctrl+Space)
    if (b == kDelByte) return Plain(keys::kBackspace);
    return Plain(b);
}

// A PC byte above 127 for a typed code point; typed glyphs of control codes are dropped, as
// they would act as Enter, Esc or Backspace.
MaybeKey Typed(char32_t cp) {
    int b = platform::cp437::FromCodePoint(cp);
    if (b < 0x80) return {};
    return Plain(b);
}

// A key given by its character code and modifiers (CSI u and xterm's modifyOtherKeys).
MaybeKey ByCode(int code, int mods) {
    if (code == kTabByte) {
        if (mods & kShift) return TwoPart(keys::kScanShiftTab);
        return (mods & kAlt) ? TwoPart(keys::kScanAltTab) : Plain(keys::kTab);
    }
    if (code == kEnterByte && (mods & kAlt)) return TwoPart(keys::kScanAltEnter);
    if (code == kEnterByte || code == kEscByte) return Plain(code);
    if (code == kBackspaceByte || code == kDelByte)
        return (mods & kAlt) ? TwoPart(keys::kScanAltBackspace) : Plain(keys::kBackspace);
    if (code < 0) return {};
    if (code >= 128) return Typed(static_cast<char32_t>(code));
    unsigned char c = static_cast<unsigned char>(code);
    if (mods & kShift) c = static_cast<unsigned char>(platform::AsciiUpper(static_cast<char>(c)));
    if ((mods & kAlt) && AltScan(c)) return TwoPart(AltScan(c));
    if (mods & kCtrl) {
        if (c == ' ' || c == '@' || c == '2') return TwoPart(keys::kScanCtrlAt);
        if ((c >= 'A' && c <= '_') || (c >= 'a' && c <= 'z')) return Plain(c & 0x1F);
    }
    return Ordinary(c);
}

// The final bytes CSI and SS3 sequences share: the cursor keys, Home, End and F1 to F4.
MaybeKey SharedFinal(char f, int mods) {
    switch (f) {
        case 'A':
            return NavKey(kUp, mods);
        case 'B':
            return NavKey(kDown, mods);
        case 'C':
            return NavKey(kRight, mods);
        case 'D':
            return NavKey(kLeft, mods);
        case 'H':
            return NavKey(kHome, mods);
        case 'F':
            return NavKey(kEnd, mods);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return FunctionKey(f - 'P', mods);
        default:
            return {};
    }
}

Decoded Unfinished(bool final) {
    if (final) return {1, Plain(keys::kEsc)};  // Esc, and the rest as ordinary keys
    return {0, {}};
}

// The key before '~' (VT220 style), by its number: the cursor block and F1 to F12.
MaybeKey TildeKey(int number, int mods) {
    switch (number) {
        case 1:
        case 7:
            return NavKey(kHome, mods);
        case 2:
            return NavKey(kIns, mods);
        case 3:
            return NavKey(kDel, mods);
        case 4:
        case 8:
            return NavKey(kEnd, mods);
        case 5:
            return NavKey(kPgUp, mods);
        case 6:
            return NavKey(kPgDn, mods);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return FunctionKey(number - 11, mods);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return FunctionKey(number - 12, mods);
        case 23:
        case 24:
            return FunctionKey(number - 13, mods);
        default:
            return {};
    }
}

// A mouse report: the button code (0 left, 1 middle, 2 right, 3 a release in the old form;
// 4, 8 and 16 Shift, Alt and Ctrl; 32 a move; 64 the wheel) at a terminal column and row. A
// press of the left or right button is a key at its place and the wheel moves the mouse;
// releases, moves and the other buttons give nothing.
MaybeKey MouseKey(int button, int x, int y, bool press) {
    if (button < 0 || button >= 128 || (button & 32) || x < 1 || y < 1) return {};
    if (button & 64) {
        static constexpr keys::Key kWheel[] = {keys::kMouseUp, keys::kMouseDown, keys::kMouseLeft,
                                               keys::kMouseRight};
        return kWheel[button & 3];
    }
    if (!press) return {};
    const keys::Key pressed = (button & 3) == 0   ? keys::kMouseLeftButton
                              : (button & 3) == 2 ? keys::kMouseRightButton
                                                  : keys::Key{};
    if (pressed == keys::Key{}) return {};
    return keys::MouseAt(pressed, std::min(x, keys::kMaxPlace), std::min(y, keys::kMaxPlace));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ESC [ ... : CSI sequences of xterm, tmux, the Linux console, PuTTY and rxvt.
CsiRead ReadCsi(std::string_view in) {
    using Status = CsiRead::Status;
    CsiRead r;
    auto stop = [&r](Status status, std::size_t used) {
        r.status = status;
        r.used = used;
        return r;
    };
    std::size_t i = 2;
    if (i >= in.size()) return stop(Status::Unfinished, 0);
    if (in[i] == '[') {  // the Linux console's F1 to F5: ESC [ [ A .. ESC [ [ E
        if (i + 1 >= in.size()) return stop(Status::Unfinished, 0);
        r.seq.marker = '[';
        r.seq.final = in[i + 1];
        return stop(Status::Whole, 4);
    }
    if (in[i] == '<' || in[i] == '=' || in[i] == '>' || in[i] == '?') r.seq.marker = in[i++];
    constexpr std::size_t kLongest = 64;  // a longer sequence is a runaway, dropped
    std::size_t n = 0;
    bool sub = false;  // inside a ':' sub-parameter, which is skipped
    for (; i < in.size(); ++i) {
        const char c = in[i];
        if (IsDigit(c)) {
            if (!sub && n < r.seq.params.size()) {
                int& p = r.seq.params[n];
                p = std::min((p < 0 ? 0 : p) * 10 + (c - '0'), 99999);
            }
        } else if (c == ';') {
            ++n;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else {
            break;
        }
        if (i > kLongest) return stop(Status::Broken, i);
    }
    if (i >= in.size()) return stop(Status::Unfinished, 0);
    auto isIntermediate = [](unsigned char b) { return b >= 0x20 && b <= 0x2F; };
    // rxvt ends its Shift keys in '$', elsewhere an intermediate byte: here it is final.
    if (in[i] != '$' && isIntermediate(static_cast<unsigned char>(in[i]))) {
        r.seq.intermediate = in[i];
        while (i < in.size() && isIntermediate(static_cast<unsigned char>(in[i]))) ++i;
        if (i >= in.size()) return stop(Status::Unfinished, 0);
    }
    const unsigned char f = static_cast<unsigned char>(in[i]);
    if (f != '$' && (f < 0x40 || f > 0x7E)) return stop(Status::Broken, i);
    r.seq.final = static_cast<char>(f);
    std::size_t used = i + 1;
    if (f == 'M' && !r.seq.marker && !r.seq.intermediate && n == 0 && r.seq.params[0] < 0) {
        // xterm's older mouse report: ESC [ M and three bytes, each 32 more than its value.
        if (in.size() < used + 3) return stop(Status::Unfinished, 0);
        r.seq.oldMouse = true;
        for (std::size_t k = 0; k < 3; ++k)
            r.seq.mouse[k] = static_cast<unsigned char>(in[used + k]);
        used += 3;
    }
    return stop(Status::Whole, used);
}

MaybeKey CsiKey(const CsiSequence& s) {
    const auto& p = s.params;
    if (s.marker == '[')
        return s.final >= 'A' && s.final <= 'E' ? FunctionKey(s.final - 'A', 0) : MaybeKey();
    if (s.marker == '<' && (s.final == 'M' || s.final == 'm'))  // xterm's SGR mouse report
        return MouseKey(p[0], p[1], p[2], s.final == 'M');
    if (s.oldMouse) {
        const int button = s.mouse[0] - 32;
        return MouseKey(button, s.mouse[1] - 32, s.mouse[2] - 32, (button & 3) != 3);
    }
    if (s.marker || s.intermediate) return {};  // terminal answers; no key uses them
    int mods = ModsFrom(p[1]);
    char f = s.final;
    if (f == '$' || f == '^' || f == '@') {  // rxvt's Shift / Ctrl / Ctrl+Shift keys
        mods = f == '$' ? kShift : f == '^' ? kCtrl : (kCtrl | kShift);
        f = '~';
    }
    if (MaybeKey k = SharedFinal(f, mods)) return k;
    switch (f) {
        case 'a':
            return NavKey(kUp, 0);  // rxvt: Shift+arrows
        case 'b':
            return NavKey(kDown, 0);
        case 'c':
            return NavKey(kRight, 0);
        case 'd':
            return NavKey(kLeft, 0);
        case 'Z':
            return TwoPart(keys::kScanShiftTab);
        case 'u':
            return ByCode(p[0], mods);
        case '~':
            if (p[0] == 27) return ByCode(p[2], mods);  // xterm modifyOtherKeys
            return TildeKey(p[0] < 0 ? 1 : p[0], mods);
        default:
            return {};
    }
}

std::optional<keys::Key> OnScreen(keys::Key k, int top, int left) {
    const std::optional<keys::Place> at = keys::PlaceOf(k);
    if (!at) return k;
    const int x = at->x - left, y = at->y - top;
    if (x < 1 || x > con::kCols || y < 1 || y > con::kRows) return std::nullopt;
    return keys::MouseAt(keys::Unplaced(k), x, y);
}

namespace {

// ESC [ ... as a key: ESC [ alone, or unfinished, waits for more; when no more comes it is
// Alt+[, or Esc with the rest as ordinary keys.
Decoded Csi(std::string_view in, bool final) {
    const CsiRead r = ReadCsi(in);
    switch (r.status) {
        case CsiRead::Status::Unfinished:
            if (in.size() == 2 && final) return {2, TwoPart(AltScan('['))};
            return Unfinished(final);
        case CsiRead::Status::Broken:
            return {r.used, {}};  // the byte that broke it is decoded on its own
        case CsiRead::Status::Whole:
            break;
    }
    return {r.used, CsiKey(r.seq)};
}

// ESC O ... : SS3 sequences (application cursor keys, F1 to F4, the keypad, rxvt's Ctrl keys).
Decoded Ss3(std::string_view in, bool final) {
    if (in.size() < 3) return final ? Decoded{2, TwoPart(AltScan('o'))} : Decoded{0, {}};
    std::size_t i = 2;
    int mod = 0;  // some terminals put the modifier here: ESC O 5 D
    while (i < in.size() && (IsDigit(in[i]) || in[i] == ';')) {
        if (IsDigit(in[i])) mod = mod * 10 + (in[i] - '0');
        if (++i > 8) return {i, {}};
    }
    if (i >= in.size()) return Unfinished(final);
    char f = in[i];
    std::size_t used = i + 1;
    int mods = ModsFrom(mod);
    if (MaybeKey k = SharedFinal(f, mods)) return {used, k};
    switch (f) {
        case 'M':
            return {used, Plain(keys::kEnter)};
        case 'a':
            return {used, NavKey(kUp, kCtrl)};  // rxvt: Ctrl+arrows
        case 'b':
            return {used, NavKey(kDown, kCtrl)};
        case 'c':
            return {used, NavKey(kRight, kCtrl)};
        case 'd':
            return {used, NavKey(kLeft, kCtrl)};
        case 'j':
            return {used, Plain('*')};
        case 'k':
            return {used, Plain('+')};
        case 'l':
            return {used, Plain(',')};
        case 'm':
            return {used, Plain('-')};
        case 'n':
            return {used, Plain('.')};
        case 'o':
            return {used, Plain('/')};
        case 'X':
            return {used, Plain('=')};
        default:
            if (f >= 'p' && f <= 'y') return {used, Plain('0' + (f - 'p'))};
            return {used, {}};
    }
}

Decoded BuiltinEscape(std::string_view in, bool final) {
    if (in.size() < 2) return Unfinished(final);
    unsigned char c = static_cast<unsigned char>(in[1]);
    if (c == '[') return Csi(in, final);
    if (c == 'O') return Ss3(in, final);
    // Alt with a key: the terminal sends Esc and what the key sends alone.
    if (AltScan(c)) return {2, TwoPart(AltScan(c))};
    if (c == kDelByte || c == kBackspaceByte) return {2, TwoPart(keys::kScanAltBackspace)};
    if (c == kEnterByte) return {2, TwoPart(keys::kScanAltEnter)};
    if (c == kTabByte) return {2, TwoPart(keys::kScanAltTab)};
    if (c == ' ') return {2, Plain(keys::kSpace)};  // the PC gives Alt+Space as a space
    return {1, Plain(keys::kEsc)};                  // Esc, then the next byte on its own
}

Decoded Escape(std::string_view in, bool final, const DecodeOptions& opt) {
    Decoded r = BuiltinEscape(in, final);
    // A cursor or function key's sequence is taken as decoded; Esc, or Alt with a key, may be
    // the start of a longer sequence of the terminal's own.
    const bool known = r.key.has_value() && r.used > 2;
    if (known || r.used == 0 || !opt.extra) return r;
    // Second chance: the terminal's own description of its keys.
    const Sequence* best = nullptr;
    bool longer = false;
    for (const Sequence& s : *opt.extra) {
        if (s.bytes.size() < 2 || s.bytes[0] != kEscByte) continue;
        if (in.starts_with(s.bytes)) {
            if (!best || s.bytes.size() > best->bytes.size()) best = &s;
        } else if (std::string_view(s.bytes).starts_with(in)) {
            longer = true;
        }
    }
    if (best && (!r.key || best->bytes.size() > r.used))
        return {best->bytes.size(), TwoPart(best->scan)};
    if (longer && !final) return {0, {}};
    return r;
}

Decoded Utf8(std::string_view in, bool final) {
    const platform::Utf8Step step = platform::NextUtf8(in);
    switch (step.kind) {
        case platform::Utf8Step::Kind::Char:
            return {step.length, Typed(step.cp)};
        case platform::Utf8Step::Kind::Cut:
            return final ? Decoded{in.size(), {}} : Decoded{0, {}};
        case platform::Utf8Step::Kind::Malformed:
            break;
    }
    return {step.length, {}};
}

// A character of the locale's charset: its PC byte, if it has one.
Decoded InCharset(std::string_view in, bool final, Charset& cs) {
    Charset::Char c = cs.Next(in, final);
    if (c.used == 0) return {0, {}};
    return {c.used, c.valid ? Typed(c.cp) : MaybeKey()};
}

}  // namespace

Charset::Charset(const char* codeset) {
    iconv_t cd = iconv_open("UTF-32LE", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    cd_ = cd;
    ok_ = true;
}

Charset::~Charset() {
    if (ok_) iconv_close(static_cast<iconv_t>(cd_));
}

Charset::Char Charset::Next(std::string_view in, bool final) {
    if (!ok_ || in.empty()) return {in.empty() ? 0u : 1u, 0, false};
    constexpr std::size_t kMaxLen = 8;  // longer than any character of a charset
    char buf[kMaxLen];
    std::size_t inLen = std::min(in.size(), kMaxLen);
    std::copy_n(in.data(), inLen, buf);
    unsigned char out[4];
    char* inPtr = buf;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = inLen, outLeft = sizeof out;
    auto cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // every key starts in the initial state
    // Room for one code point: the converter stops after the first character.
    std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    int err = r == static_cast<std::size_t>(-1) ? errno : 0;
    std::size_t used = inLen - inLeft;
    if (outLeft == 0) {
        const char32_t cp =
            out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
        return {used, cp, true};
    }
    if (used > 0) return {used, 0, false};  // a shift between character sets, no character
    if (err == EINVAL && !final) return {0, 0, false};
    return {err == EINVAL ? inLen : 1, 0, false};
}

Decoded DecodeKey(std::string_view in, bool final, const DecodeOptions& opt) {
    if (in.empty()) return {0, {}};
    unsigned char b = static_cast<unsigned char>(in[0]);
    if (b == kEscByte) return Escape(in, final, opt);
    if (b < 0x80) return {1, Ordinary(b)};
    if (opt.utf8) return Utf8(in, final);
    if (opt.charset && opt.charset->Ok()) return InCharset(in, final, *opt.charset);
    if (b < 0xA0) return {1, {}};  // C1 control codes
    return {1, Typed(b)};          // Latin-1
}

std::size_t DecodeKeys(std::string_view in, bool final, std::vector<keys::Key>& out,
                       const DecodeOptions& opt) {
    std::size_t pos = 0;
    while (pos < in.size()) {
        Decoded d = DecodeKey(in.substr(pos), final, opt);
        if (d.used == 0) break;
        if (d.key) out.push_back(*d.key);
        pos += d.used;
    }
    return pos;
}

}  // namespace con::keydecode
