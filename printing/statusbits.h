// Bit test of a status byte.
#pragma once

#include <cstdint>

namespace printing {

// True when bit number position (0 = value 1 ... 7 = value 128) of byte is 1.
bool BitOn(uint8_t byte, uint8_t position);

}  // namespace printing
