// The terminal's key decoder on any bytes: every byte is taken once the input is final, a mouse
// key is one of the mouse's six and only a button has a place, and bytes that arrive in pieces
// decode as they do whole.
#include "platform/terminal/keydecode.h"
#include "tests/fuzz/fuzzinput.h"

using con::keydecode::DecodeKeys;
using con::keydecode::DecodeOptions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBytes in(data, size);
    DecodeOptions opt;
    opt.utf8 = in.Flag();
    const std::vector<con::keydecode::Sequence> learnt = {{"\x1b[25~", 68}, {"\x1bOq", 79}};
    if (in.Flag()) opt.extra = &learnt;
    const uint8_t cuts = in.Byte();  // bit n: a read ends after byte n + 1
    const std::string_view bytes = in.Rest();

    std::vector<keys::Key> whole;
    FUZZ_EXPECT(DecodeKeys(bytes, true, whole, opt) == bytes.size());
    for (keys::Key k : whole) {
        const keys::Key bare = keys::Unplaced(k);
        FUZZ_EXPECT(!keys::IsMouse(k) || keys::ValueOf(k) <= keys::ValueOf(keys::kMouseLeftButton));
        FUZZ_EXPECT(!keys::PlaceOf(k) || bare == keys::kMouseLeftButton ||
                    bare == keys::kMouseRightButton);
    }

    // The same bytes in reads of a few bytes each.
    std::string pending;
    std::vector<keys::Key> pieces;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        pending += bytes[i];
        if (i < 8 && !(cuts & (1u << i))) continue;
        pending.erase(0, DecodeKeys(pending, false, pieces, opt));
    }
    pending.erase(0, DecodeKeys(pending, true, pieces, opt));
    FUZZ_EXPECT(pending.empty());
    FUZZ_EXPECT(pieces == whole);
    return 0;
}
