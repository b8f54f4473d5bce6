#include "printing/labelprint.h"

void PRINTLABELS() {}
