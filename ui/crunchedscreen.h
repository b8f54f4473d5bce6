// Draws a picture stored in the crunched-screen code, and the stored title screen.
//
// The code, one byte at a time: 0-15 set the foreground (blinking off), 16-23 set the background
// (byte - 16), 24 is a line break to the origin column of the next row, 25 n writes n + 1
// spaces, 26 n ch writes ch n + 1 times, 27 sets the last foreground again, blinking; 32-255 are
// characters written at the cursor.
#pragma once

#include <cstdint>

namespace ui {

// The most bytes one crunched screen holds; a longer size is cut to it.
constexpr int kCrunchMax = 1500;

// Decodes size bytes of screen, drawing from column x, row y. With stopOnKey a key waiting
// before a byte stops the drawing with a red "^C" at the cursor; the key stays in the queue.
void DrawCrunched(int x, int y, const uint8_t* screen, int size, bool stopOnKey = false);

// The title screen.
extern const uint8_t kTitleScreen[];
extern const int kTitleScreenSize;

}  // namespace ui
