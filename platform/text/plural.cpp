/*
 * Joins a count to its noun; the comparison with 1 is exact, so 0, -1 and 1.5 all take the plural.
 */
#include "platform/text/plural.h"

namespace platform {

std::string NounFor(double count, std::string_view one, std::string_view many) {
    if (count == 1) return std::string(one);
    return many.empty() ? std::string(one) + "s" : std::string(many);
}

std::string Counted(long long count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + NounFor(static_cast<double>(count), one, many);
}

}  // namespace platform
