#include "printing/printerstatus.h"

#include "platform/printerdev.h"
#include "printing/statusbits.h"

namespace printing {

namespace {
// The BIOS printer index: 0 for LPT1, 1 for LPT2; the destinations are numbered from 1.
int portOf(uint8_t ONEORTWO) { return ONEORTWO == 1 ? 1 : 2; }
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
