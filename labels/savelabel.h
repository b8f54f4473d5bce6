// The save dialog.
#pragma once

void ASKFORSAVE();
