// Draws a picture stored in the crunched-screen code, and the stored title screen.
#pragma once

#include <cstdint>

extern bool ABORTABLE;
void UNCRUNCHANSI_INIT();
void UNCRUNCH(int posx, int posy, const uint8_t* screen, int size);
extern const uint8_t IMAGEDATA[];
extern const int IMAGEDATASIZE;
