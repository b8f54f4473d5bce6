#include "labels/savelabel.h"

void ASKFORSAVE() {}
