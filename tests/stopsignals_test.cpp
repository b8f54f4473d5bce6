// The stop signals of a command: the first one is noted with its time, and one made inside
// another (a part of the command that may stop) leaves the outer one as it was.
#include "platform/process/stopsignals.h"

#include <signal.h>

#include <chrono>

#include <gtest/gtest.h>

namespace {

using platform::StopSignals;
using namespace std::chrono_literals;

TEST(StopSignals, TheFirstIsNotedAndAnInnerOneChangesNothing) {
    StopSignals outer;
    EXPECT_EQ(StopSignals::Caught(), 0);
    EXPECT_FALSE(StopSignals::CaughtFor(0ms));
    raise(SIGTERM);
    {
        StopSignals inner;
        EXPECT_EQ(StopSignals::Caught(), SIGTERM) << "the inner one forgot the outer's signal";
        raise(SIGHUP);
    }
    // The outer one's handlers are still there: a further signal is noted, not the end.
    raise(SIGINT);
    EXPECT_EQ(StopSignals::Caught(), SIGTERM);
    EXPECT_TRUE(StopSignals::CaughtFor(0ms));
    EXPECT_FALSE(StopSignals::CaughtFor(1h));
}

}  // namespace
