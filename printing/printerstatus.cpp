/*
 * Tests printer status for an open run or a port; the port's reason text is discarded.
 */
#include "printing/printerstatus.h"

#include <string>

namespace printing {

bool PrinterReady(prn::Printer& printer) { return prn::IsReady(printer.Status()); }

bool PrinterNotBusySelected(prn::Ports& ports, prn::Port port) {
    std::string why;
    return prn::IsNotBusySelected(ports.Status(port, why));
}

}  // namespace printing
