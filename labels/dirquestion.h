// The directory question that the load and the save dialog ask alike.
#pragma once

#include <cstddef>

namespace labels {

// The answer begins after "(Press [ENTER] for " (column 3), the shown directory and "): ", and
// its 30 columns must end before column 80 so the cursor can stand after them: the room left
// for the directory.
constexpr std::size_t kShownDirMax = 80 - 3 - 19 - 3 - 30;

}  // namespace labels
