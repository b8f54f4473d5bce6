// The alignment test: a block of X one label pitch high, printed until the user is satisfied.
#pragma once

#include "platform/files/dospath.h"
#include "platform/printer/printerdev.h"
#include "printing/pagejob.h"
#include "printing/stock.h"

namespace printing {

// On the port's sheet or roll: one page of label outlines with the pattern's text in each.
// The question after each printout says where a file got it, or that nothing was sent.
void PrintAlignmentTest(prn::Ports& ports, prn::Port port, Stock stock,
                        const PortStocks& pageStocks, dos::Files& files);

}  // namespace printing
