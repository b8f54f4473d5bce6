// The four-line label editor.
#pragma once

#include <optional>

#include "labels/labelfile.h"

namespace labels {

// Lets the user edit the four lines of start on the form and review them; returns the lines
// (each cut to 40 bytes) on "Continue", nothing on "Abort".
std::optional<Label> EditLabel(const Label& start);

}  // namespace labels
