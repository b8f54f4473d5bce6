// Batch printing.
#pragma once

void BATCHPRINT();
