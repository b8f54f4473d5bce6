// The load dialog.
#pragma once

void ASKFORLOAD();
