// The label record: four lines of up to 40 characters.
#pragma once

#include <string>

struct LABELTYPE {
    std::string NAME, FIRST, SECOND, THIRD;  // lines 1 to 4, each at most 40 bytes
};
