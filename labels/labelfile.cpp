#include "labels/labelfile.h"

#include <algorithm>
#include <array>

#include "platform/dospath.h"

namespace {

std::array<const std::string*, 4> linesOf(const LABELTYPE& l) {
    return {&l.NAME, &l.FIRST, &l.SECOND, &l.THIRD};
}

}  // namespace

std::string ENCODELABEL(const LABELTYPE& label) {
    std::string out(LABELFILESIZE, '\0');
    std::size_t at = 0;
    for (const std::string* line : linesOf(label)) {
        std::size_t n = std::min(line->size(), LABELLINESIZE);
        out[at] = static_cast<char>(n);
        out.replace(at + 1, n, *line, 0, n);
        at += 1 + LABELLINESIZE;
    }
    return out;
}

std::optional<LABELTYPE> DECODELABEL(std::string_view bytes) {
    if (bytes.size() < LABELFILESIZE) return std::nullopt;
    LABELTYPE label;
    std::array<std::string*, 4> lines = {&label.NAME, &label.FIRST, &label.SECOND, &label.THIRD};
    std::size_t at = 0;
    for (std::string* line : lines) {
        auto n = static_cast<unsigned char>(bytes[at]);
        if (n > LABELLINESIZE) return std::nullopt;
        line->assign(bytes.substr(at + 1, n));
        at += 1 + LABELLINESIZE;
    }
    return label;
}

namespace {
bool decodeInto(const std::optional<std::string>& bytes, LABELTYPE& target) {
    if (!bytes) return false;
    auto label = DECODELABEL(*bytes);
    if (!label) return false;
    target = std::move(*label);
    return true;
}
}  // namespace

bool READLABELFILE(std::string_view name, LABELTYPE& target) {
    int err = 0;
    return decodeInto(dos::ReadFile(name, LABELFILESIZE, err), target);
}

bool READLABELHOSTFILE(const std::string& hostpath, LABELTYPE& target) {
    int err = 0;
    return decodeInto(dos::ReadHostFile(hostpath, LABELFILESIZE, err), target);
}

bool WRITELABELFILE(std::string_view name, const LABELTYPE& label) {
    int err = 0;
    return dos::ReplaceFile(name, ENCODELABEL(label), err);
}
