// How many labels continuous stock holds across: one, or two side by side.
#pragma once

namespace printing {

enum class Across { One, Two };

}  // namespace printing
