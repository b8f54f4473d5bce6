// The printer status tests of the printing dialogs.
#pragma once

#include <cstdint>

#include "platform/printer/printerdev.h"

namespace printing {

// True when a status byte (PC BIOS encoding: 08h I/O error, 10h selected, 20h out of paper,
// 80h not busy) says ready: neither the I/O error bit (3) nor the out-of-paper bit (5) is set,
// whatever the other bits say.
bool PrinterReady(uint8_t status);
// The same for the status of an open run.
bool PrinterReady(prn::Printer& printer);

// The stricter test of the documentation printout: not busy and selected, no paper or I/O
// fault (status masked with B8h equals 90h). Always asks the printer afresh.
bool PrinterNotBusySelected(prn::Ports& ports, prn::Port port);

}  // namespace printing
