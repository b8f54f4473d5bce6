// The label stock in the printer: one label across, or two side by side.
#pragma once

namespace printing {

enum class Stock { OneUp, TwoUp };

}  // namespace printing
