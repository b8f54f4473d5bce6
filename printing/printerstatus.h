// The printer status test of a port.
#pragma once

#include <cstdint>

#include "platform/printer/printerdev.h"

namespace printing {

// The status byte of the printer on port, in the PC BIOS encoding: 08h I/O error, 10h
// selected, 20h out of paper, 80h not busy.
uint8_t PrinterStatus(prn::Port port);

// True when the printer is ready: neither the I/O error bit (3) nor the out-of-paper bit (5)
// is set, whatever the other bits say.
bool PrinterReady(prn::Port port);

// The stricter test of the documentation printout: not busy and selected, no paper or I/O
// fault (status masked with B8h equals 90h). Always asks the printer afresh.
bool PrinterNotBusySelected(prn::Port port);

}  // namespace printing
