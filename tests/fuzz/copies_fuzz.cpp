// The copies conversion on any text, against a plain reading of its rule: leading spaces, an
// optional sign, decimal digits or "$" and hexadecimal digits, nothing after, within 16 bits.
#include <cctype>

#include "printing/labelprint.h"
#include "tests/fuzz/fuzzinput.h"

namespace {

// The code is 0 on success, otherwise the 1-based place where reading stopped, with number 0.
// "12x" stops at index 2 and gives code 3. Places are capped at 32767 to fit int16_t.
printing::CopiesAnswer reference(std::string_view t) {
    std::size_t i = t.find_first_not_of(' ');
    // Empty or all-blank text goes on to the missing-digits return: two spaces give code 3.
    if (i == std::string_view::npos) i = t.size();
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const bool hex = i < t.size() && t[i] == '$';
    if (hex) ++i;
    if (i == t.size()) return {0, static_cast<int16_t>(std::min<std::size_t>(i + 1, 32767))};
    long long value = 0;
    for (; i < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        const bool digit = hex ? std::isxdigit(c) != 0 : (c >= '0' && c <= '9');
        if (!digit) return {0, static_cast<int16_t>(std::min<std::size_t>(i + 1, 32767))};
        const int d = c <= '9' ? c - '0' : (std::tolower(c) - 'a' + 10);
        value = value * (hex ? 16 : 10) + d;
        // Tested after each digit, so value stays small however long the text is. "-32768" passes,
        // but "32768" fails at its fifth digit with code 5.
        if (value > (negative ? 32768 : 32767))
            return {0, static_cast<int16_t>(std::min<std::size_t>(i + 1, 32767))};
    }
    return {static_cast<int16_t>(negative ? -value : value), 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const printing::CopiesAnswer got = printing::ParseCopiesAnswer(typed), want = reference(typed);
    if (got.number != want.number || got.code != want.code) {
        // The fuzzer's bytes have no closing zero, so the length is passed to the format.
        std::fprintf(stderr, "COPIESOF(\"%.*s\") = {%d, %d}, expected {%d, %d}\n",
                     static_cast<int>(size), typed.data(), got.number, got.code, want.number,
                     want.code);
        std::abort();
    }
    return 0;
}
