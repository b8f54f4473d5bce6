/*
 * Chooses between two monotonic clocks by the resolution the kernel reports.
 */
#include "platform/process/cheapclock.h"

namespace platform {

clockid_t ChooseCheapClock() {
    constexpr long kCoarseEnoughNs = 4'000'000;
    timespec res{};
    // A tick of 4,000,000 ns passes; 10,000,000 ns or a failed query selects the precise clock.
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) == 0 && res.tv_sec == 0 &&
        res.tv_nsec <= kCoarseEnoughNs)
        return CLOCK_MONOTONIC_COARSE;
    return CLOCK_MONOTONIC;
}

}  // namespace platform
