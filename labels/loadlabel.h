// The load dialog.
#pragma once

#include <optional>

#include "labels/labelfile.h"

namespace labels {

// Asks for a directory, lets the user pick a .LBL file there and reads it: the label with the
// picked name as it stands in the directory. Nothing when the user left the picker, the
// directory could not be read (after telling so) or the file could not be read (after telling
// so). The directory picked in stays current.
std::optional<CurrentLabel> AskForLoad(dos::Files& files);

}  // namespace labels
