// The printer status tests of the printing dialogs.
#pragma once

#include "platform/printer/printerdev.h"

namespace printing {

// True when the status of an open run is ready or busy (prn::PrinterStatus::Ready).
bool PrinterReady(prn::Printer& printer);

// True when the port is ready and not busy: the stricter test of the documentation printout.
// Always asks the printer afresh.
bool PrinterNotBusySelected(prn::Ports& ports, prn::Port port);

}  // namespace printing
