#include "labels/loadlabel.h"

void ASKFORLOAD() {}
