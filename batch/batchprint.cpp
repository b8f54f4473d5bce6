#include "batch/batchprint.h"

void BATCHPRINT() {}
