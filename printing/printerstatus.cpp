#include "printing/printerstatus.h"

#include "platform/printerdev.h"
#include "printing/statusbits.h"

namespace printing {

namespace {
// Printer 1 is LPT1, any other number LPT2.
prn::Port portOf(uint8_t ONEORTWO) { return ONEORTWO == 1 ? prn::Port::Lpt1 : prn::Port::Lpt2; }
}  // namespace

uint8_t PrinterStatus(uint8_t ONEORTWO) { return prn::Status(portOf(ONEORTWO)); }

bool PrinterReady(uint8_t ONEORTWO) {
    bool ISREADY = true;
    const uint8_t status = PrinterStatus(ONEORTWO);
    if (BitOn(status, 3)) ISREADY = false;  // I/O error
    if (BitOn(status, 5)) ISREADY = false;  // out of paper
    return ISREADY;
}

bool PrinterNotBusySelected(uint8_t ONEORTWO) {
    prn::ForgetStatus();
    return (PrinterStatus(ONEORTWO) & 0xB8) == 0x90;
}

}  // namespace printing
