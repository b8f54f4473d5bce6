// The alignment test pattern.
#pragma once

void ALIGNMENT();
