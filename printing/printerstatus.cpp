/*
 * Reduces a printer's status to yes or no.
 */
#include "printing/printerstatus.h"

#include <string>

namespace printing {

// The answer may be a remembered one until the printer's ForgetStatus is called.
bool PrinterReady(prn::Printer& printer) { return printer.Status().Ready(); }

bool PrinterNotBusySelected(prn::Ports& ports, prn::Port port) {
    return ports.Status(port).state == prn::PrinterState::Ready;
}

}  // namespace printing
