// The four-line label editor.
#pragma once

#include <string_view>
#include "labels/labelfile.h"

void INPUTLABEL(LABELTYPE& thelabel, std::string_view editing);
