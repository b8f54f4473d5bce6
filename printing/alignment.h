// The alignment test: a block of X one label pitch high, printed until the user is satisfied.
#pragma once

namespace printing {

void PrintAlignmentTest();

}  // namespace printing
