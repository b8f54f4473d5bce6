// The alignment test: a block of X one label pitch high, printed until the user is satisfied.
#pragma once

#include "platform/printer/printerdev.h"
#include "printing/stock.h"

namespace printing {

void PrintAlignmentTest(prn::Ports& ports, prn::Port port, Stock stock);

}  // namespace printing
