// A monotonic clock cheap enough to read on every step of a busy loop (a print run tests for
// keys and asks the printer's status between every two writes).
#pragma once

namespace platform {

// Nanoseconds on the kernel's coarse monotonic clock, which costs a fraction of the precise one,
// where it ticks at least every 4 ms; otherwise on the precise monotonic clock.
long long CheapClockNs();

}  // namespace platform
