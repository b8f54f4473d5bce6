// Pictures in the terminal: a pixel buffer as a kitty graphics escape sequence or as sixel,
// and the probe that asks a terminal which of the two it shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace con::image {

enum class PixelFormat { Rgb, Rgba };

// Rows of width pixels, stride bytes apart, each pixel 3 (RGB) or 4 (RGBA) bytes.
struct PixelBuffer {
    const uint8_t* data = nullptr;
    int width = 0, height = 0;
    int stride = 0;
    PixelFormat format = PixelFormat::Rgb;
};

// The kitty graphics sequence that shows the picture at the cursor: raw pixels (f=24 or
// f=32), base64 in chunks of at most 4096 bytes, the terminal's replies turned off (q=2).
// Empty for a buffer with no pixels or a stride shorter than a row.
std::string KittyImage(const PixelBuffer& pixels);

// The picture as sixel: a palette of at most 256 colours (the picture's own, or a median cut
// of them), six-pixel bands with run lengths; pixels of alpha below 128 are left unpainted.
// Empty for a buffer with no pixels or a stride shorter than a row.
std::string SixelImage(const PixelBuffer& pixels);

// What a terminal said it shows. answered: its device attributes came back in time.
struct ImageSupport {
    bool kitty = false, sixel = false;
    bool answered = false;
    bool operator==(const ImageSupport&) const = default;
};

// The probe: a kitty graphics query, then a request for the primary device attributes, which
// every terminal answers; kitty's OK must come before them, sixel is attribute 4.
constexpr std::string_view kProbeQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

// What the bytes a terminal sent back to kProbeQuery say; other bytes (typed keys) are passed
// over, and anything after the device attributes is not looked at.
ImageSupport ParseProbeReply(std::string_view reply);

// Asks the terminal on fd (the caller opens /dev/tty) and waits up to limit for its answer,
// in raw mode, restored after. A descriptor that is no terminal gets nothing written to it.
ImageSupport ProbeImageSupport(int fd,
                               std::chrono::milliseconds limit = std::chrono::milliseconds(300));

}  // namespace con::image
