#include "printing/printers.h"

#include "platform/printerdev.h"
#include "printing/bitkit.h"

namespace {
// The BIOS printer index: 0 for LPT1, 1 for LPT2; the destinations are numbered from 1.
int portOf(uint8_t ONEORTWO) { return ONEORTWO == 1 ? 1 : 2; }
}  // namespace

uint8_t PRINTERSTATUS(uint8_t ONEORTWO) { return prn::Status(portOf(ONEORTWO)); }

bool PRINTERREADY(uint8_t ONEORTWO) {
    bool ISREADY = true;
    const uint8_t status = PRINTERSTATUS(ONEORTWO);
    if (BITON(status, 3)) ISREADY = false;  // I/O error
    if (BITON(status, 5)) ISREADY = false;  // out of paper
    return ISREADY;
}

bool PRINTERNOTBUSYSELECTED(uint8_t ONEORTWO) {
    prn::ForgetStatus();
    return (PRINTERSTATUS(ONEORTWO) & 0xB8) == 0x90;
}
