// What the full-screen program keeps between the main menu's choices.
#pragma once

#include "labels/labelfile.h"
#include "platform/printer/printerdev.h"
#include "printing/across.h"
#include "printing/pagejob.h"

namespace app {

struct ProgramState {
    labels::CurrentLabel current;  // the label being worked on and its file name
    prn::Port port = prn::Port::Lpt1;
    printing::Across across = printing::Across::One;  // continuous stock: 1-up or 2-up
    printing::PortStocks pageStocks;                  // what each port prints on
};

}  // namespace app
