// The label file reader on any bytes: what it accepts survives writing and reading back, and
// what it refuses leaves the target label alone.
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "labels/labelfile.h"
#include "platform/files/dospath.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/tempdir.h"

namespace {

bool same(const labels::Label& a, const labels::Label& b) {
    return a.name == b.name && a.first == b.first && a.second == b.second && a.third == b.third;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static TempDir dir;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto decoded = labels::DecodeLabel(bytes).label;

    FUZZ_EXPECT(decoded.has_value() == (size >= labels::kFileSize && data[0] <= 40 &&
                                        data[41] <= 40 && data[82] <= 40 && data[123] <= 40));
    dos::Files files(dos::Rooted{dir.Path().string()});
    const std::string file = (dir / "FUZZ.LBL").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    const auto loaded = labels::ReadLabelHostFile(files, file);
    FUZZ_EXPECT(loaded.Ok() == decoded.has_value());
    if (!decoded) {
        FUZZ_EXPECT(loaded.Error().code == EINVAL);
        return 0;
    }
    const labels::Label& read = loaded.Value();
    FUZZ_EXPECT(same(read, *decoded));
    for (const std::string* line : {&read.name, &read.first, &read.second, &read.third})
        FUZZ_EXPECT(line->size() <= labels::kLineSize);

    // The file image keeps each line's text and zeroes the rest of its places.
    const std::string image = labels::EncodeLabel(*decoded);
    FUZZ_EXPECT(image.size() == labels::kFileSize);
    for (std::size_t line = 0; line < 4; ++line) {
        const std::size_t at = line * (1 + labels::kLineSize);
        const std::size_t len = data[at];
        FUZZ_EXPECT(image.compare(at, 1 + len, bytes.substr(at, 1 + len)) == 0);
        FUZZ_EXPECT(image.find_first_not_of('\0', at + 1 + len) >= at + 1 + labels::kLineSize);
    }

    // Written through the path layer and read back, the label is the same and the file 164 bytes.
    FUZZ_EXPECT(labels::WriteLabelFile(files, "/copy.lbl", *decoded));
    FUZZ_EXPECT(std::filesystem::file_size(dir / "copy.lbl") == labels::kFileSize);
    const auto again = labels::ReadLabelFile(files, "COPY.LBL");
    FUZZ_EXPECT(again && same(again.Value(), *decoded));
    return 0;
}
