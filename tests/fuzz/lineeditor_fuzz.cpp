// EditLine with any field, options and start text, and any key stream.
#include <iterator>

#include "tests/fuzz/fuzzinput.h"
#include "ui/lineeditor.h"

namespace {

// The third argument of CharRange adds another set, so the third entry holds both cases of letters
// and the space.
constexpr ui::CharSet kSets[] = {
    ui::kAlphanumeric,
    ui::kNumeric,
    ui::CharRange('a', 'z', ui::CharRange('A', 'Z', ui::CharRange(' ', ' '))),
    ui::CharRange('A', 'Z'),
    ui::CharRange('a', 'z'),
    ui::CharRange(0, 255)};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    ui::LineOptions opts;
    opts.charSet = kSets[in.Range(0, static_cast<int>(std::size(kSets)) - 1)];
    opts.allCaps = in.Flag();
    opts.allowEsc = in.Flag();
    const int x = in.Range(1, 80), y = in.Range(1, 25);
    // Zero and negative lengths are tried on purpose; the answer must then be empty.
    const int len = in.Range(-2, 260);
    const int fore = in.Range(0, 31), back = in.Range(0, 7);
    const std::string start = in.Text(255);

    con::ScriptBackend script;
    AddKeys(script, in.Rest());
    ui::LineAnswer answer;
    const bool returned = RunOnKeys(script, [&] {
        // RunOnKeys resets the console first, so the cursor has to be placed in here. EditLine is
        // given no position of its own.
        con::GotoXY(x, y);
        answer = ui::EditLine(opts, start, len, fore, back);
    });
    const std::string& s = answer.text;
    if (!returned) return 0;

    FUZZ_EXPECT(static_cast<int>(s.size()) <= std::max(len, 0));
    FUZZ_EXPECT(s.empty() || s.back() != ' ');
    // Every character came from the start text or was typed and allowed.
    for (unsigned char c : s) {
        // With allCaps a typed a to z may not appear as it is, even if the set has it. The start
        // text is exempt: its characters may stay although typing them would be refused.
        const bool typedOk =
            c >= 32 && opts.charSet.Has(c) && !(opts.allCaps && c >= 'a' && c <= 'z');
        FUZZ_EXPECT(typedOk || c == ' ' || start.find(static_cast<char>(c)) != std::string::npos);
    }
    FUZZ_EXPECT(!answer.escaped || opts.allowEsc);
    return 0;
}
