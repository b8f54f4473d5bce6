// The printer status test (unit PRINTERSET).
#pragma once

#include <cstdint>

namespace printing {

// The status byte of printer ONEORTWO (1 for LPT1, anything else LPT2), in the PC BIOS
// encoding: 08h I/O error, 10h selected, 20h out of paper, 80h not busy.
uint8_t PrinterStatus(uint8_t ONEORTWO);

// True when the printer is ready: neither the I/O error bit (3) nor the out-of-paper bit (5)
// is set, whatever the other bits say.
bool PrinterReady(uint8_t ONEORTWO);

// The stricter test of the documentation printout: not busy and selected, no paper or I/O
// fault (status masked with B8h equals 90h). Always asks the printer afresh.
bool PrinterNotBusySelected(uint8_t ONEORTWO);

}  // namespace printing
