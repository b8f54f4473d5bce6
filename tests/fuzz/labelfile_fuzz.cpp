// The label file reader on any bytes: what it accepts survives writing and reading back, and
// what it refuses leaves the target label alone.
#include <filesystem>
#include <fstream>

#include "labels/labelfile.h"
#include "platform/dospath.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/tempdir.h"

namespace {

bool same(const LABELTYPE& a, const LABELTYPE& b) {
    return a.NAME == b.NAME && a.FIRST == b.FIRST && a.SECOND == b.SECOND && a.THIRD == b.THIRD;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static TempDir dir;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto decoded = DECODELABEL(bytes);

    FUZZ_EXPECT(decoded.has_value() == (size >= LABELFILESIZE && data[0] <= 40 && data[41] <= 40 &&
                                        data[82] <= 40 && data[123] <= 40));
    const std::string file = (dir / "FUZZ.LBL").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    const LABELTYPE marker{"marker", "", "", ""};
    LABELTYPE read = marker;
    const bool ok = READLABELHOSTFILE(file, read);
    FUZZ_EXPECT(ok == decoded.has_value());
    if (!decoded) {
        FUZZ_EXPECT(same(read, marker));
        return 0;
    }
    FUZZ_EXPECT(same(read, *decoded));
    for (const std::string* line : {&read.NAME, &read.FIRST, &read.SECOND, &read.THIRD})
        FUZZ_EXPECT(line->size() <= LABELLINESIZE);

    // The file image keeps each line's text and zeroes the rest of its places.
    const std::string image = ENCODELABEL(*decoded);
    FUZZ_EXPECT(image.size() == LABELFILESIZE);
    for (std::size_t line = 0; line < 4; ++line) {
        const std::size_t at = line * (1 + LABELLINESIZE);
        const std::size_t len = data[at];
        FUZZ_EXPECT(image.compare(at, 1 + len, bytes.substr(at, 1 + len)) == 0);
        FUZZ_EXPECT(image.find_first_not_of('\0', at + 1 + len) >= at + 1 + LABELLINESIZE);
    }

    // Written through the path layer and read back, the label is the same and the file 164 bytes.
    dos::RootScope root(dir.path().string());
    FUZZ_EXPECT(WRITELABELFILE("/copy.lbl", *decoded));
    FUZZ_EXPECT(std::filesystem::file_size(dir / "copy.lbl") == LABELFILESIZE);
    LABELTYPE again;
    FUZZ_EXPECT(READLABELFILE("COPY.LBL", again) && same(again, *decoded));
    return 0;
}
