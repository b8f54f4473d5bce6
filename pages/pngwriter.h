// Pictures of pages written as PNG, quickly: a page of labels is mostly white and all grey, so
// one sample a pixel, no row filter and deflate's fastest level keep the files small at a
// fraction of a general encoder's time.
#pragma once

#include <cstdint>

#include "platform/files/bytesink.h"
#include "platform/process/error.h"

namespace pages {

// Pixels as cairo's RGB24 image surface holds them: rows of 32-bit words 0x00RRGGBB in the
// machine's byte order, stride bytes apart.
struct RgbPixels {
    const unsigned char* data = nullptr;
    int width = 0, height = 0, stride = 0;
};

// The picture as one PNG file into sink, written with libpng (8-bit grey when every pixel is a
// grey, else 8-bit RGB), or the sink's error ("cannot write the pages: ..." for libpng's own).
platform::Result<void> WritePng(const RgbPixels& pixels, platform::ByteSink& sink);

}  // namespace pages
