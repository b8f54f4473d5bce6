// A page drawn as PNG, scaled down to a width that a terminal shows whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/error.h"

namespace pages {

// Pixels as RGB bytes, three a pixel, row after row.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// The PNG image scaled to width pixels (its height in proportion; a narrower image keeps its
// size), or why it cannot be read.
platform::Result<Picture> ScaledPng(std::string_view png, int width);

}  // namespace pages
