/*
 * Reads a monotonic clock in nanoseconds, choosing between the coarse and the precise one by the
 * resolution the kernel reports.
 */
#include "platform/cheapclock.h"

#include <time.h>

namespace platform {
namespace {

constexpr long kCoarseEnoughNs = 4'000'000;

clockid_t CheapClock() {
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) == 0 && res.tv_sec == 0 &&
        res.tv_nsec <= kCoarseEnoughNs)
        return CLOCK_MONOTONIC_COARSE;
    return CLOCK_MONOTONIC;
}

}  // namespace

long long CheapClockNs() {
    // Chosen once, on the first call; later reads skip the resolution query.
    static const clockid_t clock = CheapClock();
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace platform
