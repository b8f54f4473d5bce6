// The alignment test: a block of X one label pitch high, printed until the user is satisfied.
#pragma once

#include "printing/labelrun.h"

namespace printing {

// On continuous stock a pitch of the pattern (side by side on 2-up); on the port's sheet or
// roll one page of label outlines with the pattern's text in each. The question after each
// printout says where a file got it, or that nothing was sent.
void PrintAlignmentTest(const PrintSetup& setup);

}  // namespace printing
