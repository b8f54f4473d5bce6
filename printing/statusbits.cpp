#include "printing/statusbits.h"

namespace printing {

bool BitOn(uint8_t byte, uint8_t position) {
    // A position beyond the byte has no bit to test.
    if (position > 7) return false;
    const unsigned mask = 1u << position;
    return (mask & byte) != 0;
}

}  // namespace printing
