/*
 * Resets the dialogs' shared variables one by one, so one added to the header needs its line here.
 */
#include "app/globals.h"

void RESETGLOBALS() {
    THELABEL = {};
    LABELNAME.clear();
    THEPATH.clear();
    PORT = "LPT1";
    TWOUP = ABORT = DIFFERENT = BUMMED = ASKABORT = false;
    DUMMYCHOICE = DUMMYCODE = NUMBER = CODE = X = 0;
    NUMBER2.clear();
    THELINE.clear();
    CH.clear();
    ANUM = DUMMYYN = 0;
    ANYKEY = READIT = 0;
}
