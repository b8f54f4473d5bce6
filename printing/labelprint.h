// Printing copies of the current label.
#pragma once

void PRINTLABELS();
