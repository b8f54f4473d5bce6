#include "printing/printerstatus.h"

#include "printing/statusbits.h"

namespace printing {

uint8_t PrinterStatus(prn::Port port) { return prn::Status(port); }

bool PrinterReady(prn::Port port) {
    const uint8_t status = PrinterStatus(port);
    constexpr uint8_t kIoErrorBit = 3, kOutOfPaperBit = 5;
    return !BitOn(status, kIoErrorBit) && !BitOn(status, kOutOfPaperBit);
}

bool PrinterNotBusySelected(prn::Port port) {
    prn::ForgetStatus();
    return (PrinterStatus(port) & 0xB8) == 0x90;
}

}  // namespace printing
