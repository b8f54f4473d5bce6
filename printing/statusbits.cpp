#include "printing/statusbits.h"

namespace printing {

bool BitOn(uint8_t TESTBYTE, uint8_t POSITION) {
    // A position beyond the byte has no bit to test.
    if (POSITION > 7) return false;
    const unsigned mask = 1u << POSITION;
    return (mask & TESTBYTE) != 0;
}

}  // namespace printing
