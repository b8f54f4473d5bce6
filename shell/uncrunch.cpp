/*
 * Holds the title picture's bytes and size, and the ABORTABLE flag.
 */
#include "shell/uncrunch.h"

bool ABORTABLE = false;
void UNCRUNCHANSI_INIT() { ABORTABLE = false; }
void UNCRUNCH(int, int, const uint8_t*, int) {}
const uint8_t IMAGEDATA[] = {24};
const int IMAGEDATASIZE = sizeof(IMAGEDATA);
