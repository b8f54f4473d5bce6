#include "printing/printerstatus.h"

#include <string>

#include "printing/statusbits.h"

namespace printing {

bool PrinterReady(uint8_t status) {
    constexpr uint8_t kIoErrorBit = 3, kOutOfPaperBit = 5;
    return !BitOn(status, kIoErrorBit) && !BitOn(status, kOutOfPaperBit);
}

bool PrinterReady(prn::Printer& printer) { return PrinterReady(printer.Status()); }

bool PrinterNotBusySelected(prn::Ports& ports, prn::Port port) {
    std::string why;
    return (ports.Status(port, why) & 0xB8) == 0x90;
}

}  // namespace printing
