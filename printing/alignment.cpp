#include "printing/alignment.h"

void ALIGNMENT() {}
