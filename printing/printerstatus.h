// The printer status tests of the printing dialogs.
#pragma once

#include "platform/printer/printerdev.h"

namespace printing {

// True when the status of an open run is ready (prn::IsReady).
bool PrinterReady(prn::Printer& printer);

// True when the port is not busy and selected, with no paper or I/O fault
// (prn::IsNotBusySelected): the test of the documentation printout. Always asks the printer
// afresh.
bool PrinterNotBusySelected(prn::Ports& ports, prn::Port port);

}  // namespace printing
