// The four-line label editor.
#pragma once

#include <string_view>
#include "labels/labelfile.h"

namespace labels {

void EditLabel(Label& thelabel, std::string_view editing);

}  // namespace labels
