// Bit test of a status byte (unit BITKIT).
#pragma once

#include <cstdint>

namespace printing {

// True when bit number POSITION (0 = value 1 ... 7 = value 128) of TESTBYTE is 1.
bool BitOn(uint8_t TESTBYTE, uint8_t POSITION);

}  // namespace printing
