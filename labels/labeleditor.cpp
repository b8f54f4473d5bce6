#include "labels/labeleditor.h"

void INPUTLABEL(LABELTYPE&, std::string_view) {}
