// A monotonic clock cheap enough to read on every step of a busy loop (a print run tests for
// keys and asks the printer's status between every two writes).
#pragma once

#include <time.h>

namespace platform {

// The kernel's coarse monotonic clock, which costs a fraction of the precise one, where it
// ticks at least every 4 ms; otherwise the precise monotonic clock.
clockid_t ChooseCheapClock();

// Nanoseconds on that clock.
inline long long CheapClockNs() {
    static const clockid_t clock = ChooseCheapClock();
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace platform
