// The label record and the 164-byte label file: four lines, each a length byte (0 to 40) and
// 40 character places.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/dospath.h"

namespace labels {

struct Label {
    std::string name, first, second, third;  // lines 1 to 4, each at most 40 bytes
};

// The label the program is working on and the name of its file: the full name after a save,
// the bare picked name after a load, empty for a new label.
struct CurrentLabel {
    Label label;
    std::string fileName;
};

constexpr std::size_t kLineSize = 40;
constexpr std::size_t kFileSize = 4 * (1 + kLineSize);  // 164

// The label's four lines in order.
std::array<const std::string*, 4> LinesOf(const Label& label);

// The file image of a label: each line cut to 40 bytes, zero bytes after each line's text.
std::string EncodeLabel(const Label& label);
// The label held in the first 164 bytes; nothing when there are fewer or a length byte is
// above 40. Bytes after the first record are ignored.
std::optional<Label> DecodeLabel(std::string_view bytes);

// Reads the first record of a label file into target. The name is one the program forms (a
// typed path and name, resolved through the DOS path layer); the host variant takes a host
// path. False, with target unchanged, when the file cannot be opened or read or is not a label
// file. Files are opened for reading only.
bool ReadLabelFile(const dos::Files& files, std::string_view name, Label& target);
bool ReadLabelHostFile(const dos::Files& files, const std::string& hostPath, Label& target);

// Writes the label as a file of exactly 164 bytes. An existing file is replaced only once the
// new one is safely on disk: on false it is as it was.
bool WriteLabelFile(dos::Files& files, std::string_view name, const Label& label);

}  // namespace labels
