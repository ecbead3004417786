#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "decode/frame_table.h"

namespace kestle {
namespace {

struct TimedFrame {
  double rel;
  uint32_t seconds;
  uint32_t micro;
};

// Sets the frames 1..n in order and reads every one back, before and after
// all of them are set.
void ExpectKept(const std::vector<TimedFrame>& frames) {
  FrameTimes times;
  std::vector<FrameTabRec> table(frames.size() + 1);
  for (uint32_t n = 1; n <= frames.size(); ++n) {
    const TimedFrame& f = frames[n - 1];
    table[n].RelTime = f.rel;
    times.Set(n, table[n], f.seconds, f.micro);
    EXPECT_EQ(times.Get(n, table[n]), (FrameArrival{f.seconds, f.micro})) << "frame " << n;
  }
  for (uint32_t n = 1; n <= frames.size(); ++n) {
    const TimedFrame& f = frames[n - 1];
    EXPECT_EQ(times.Get(n, table[n]), (FrameArrival{f.seconds, f.micro})) << "frame " << n;
  }
}

// Whatever the relative times and arrivals, each frame's arrival comes back
// as it was set: the rounding between clocks, the zone's offset changing,
// a clock set back, microseconds past a second, relative times no clock
// gives, and the extremes of both.
TEST(FrameTimes, EveryArrivalComesBackExactly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<TimedFrame>> cases = {
      // Microsecond ticks, and ticks that are not whole microseconds.
      {{0, 1000, 0}, {0.5, 1000, 500000}, {1.0000004, 1001, 0}, {1.0000006, 1001, 1}},
      // Summer time ends: the wall clock goes back an hour, the capture on.
      {{0, 7200, 999999}, {0.000001, 3600, 0}, {1, 3601, 0}, {3601, 7201, 0}},
      // Differences at the edge of what an entry holds, and just past it.
      {{0, 500, 0}, {0, 500, 511}, {0, 499, 999488}, {0, 500, 512}, {0, 499, 999487}},
      // A frame before the first, frames out of order, equal times.
      {{0, 100, 0}, {-5, 95, 0}, {10, 90, 0}, {10, 90, 0}, {2, 102, 0}},
      // Microseconds of a second and more, and relative times no clock gives.
      {{0, 1, 1000000}, {nan, 2, 7}, {inf, 3, 8}, {-inf, 4, 9}, {1e300, 5, 10}, {4e12, 6, 11}},
      // The first and last seconds a frame can have.
      {{0, 0, 0}, {4294967295.999999, UINT32_MAX, 999999}, {-1, 0, 0}, {0, UINT32_MAX, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    ExpectKept(cases[i]);
  }
}

TEST(FrameTimes, SetAgainOutOfOrderAndCleared) {
  FrameTimes times;
  std::vector<FrameTabRec> t(4);
  t[1].RelTime = 0;
  t[2].RelTime = 1;
  t[3].RelTime = 2;
  times.Set(1, t[1], 100, 0);
  times.Set(3, t[3], 102, 5);
  // Frame 2 comes after frame 3 and far from its base: kept apart.
  times.Set(2, t[2], 5000, 1);
  EXPECT_EQ(times.Get(2, t[2]), (FrameArrival{5000, 1}));
  // Set again, it fits the base and leaves the frames around it alone.
  times.Set(2, t[2], 101, 0);
  EXPECT_EQ(times.Get(2, t[2]), (FrameArrival{101, 0}));
  EXPECT_EQ(t[2].TimeApart, 0u);
  EXPECT_EQ(times.Get(1, t[1]), (FrameArrival{100, 0}));
  EXPECT_EQ(times.Get(3, t[3]), (FrameArrival{102, 5}));
  // An entry never set reads as no time once the bases are gone.
  times.Clear();
  EXPECT_EQ(times.Get(1, t[1]), FrameArrival{});
  EXPECT_EQ(times.Get(2, FrameTabRec{}), FrameArrival{});
}

// A capture whose arrivals follow its relative times keeps one base, so
// that a million frames cost nothing beyond their entries.
TEST(FrameTimes, SteadyClockKeepsNothingApart) {
  FrameTimes times;
  std::vector<FrameTabRec> t(1001);
  for (uint32_t n = 1; n <= 1000; ++n) {
    t[n].RelTime = (n - 1) * 0.001234567;  // not whole microseconds
    const int64_t us = 1600000000LL * 1000000 + std::llround(t[n].RelTime * 1e6) + (n % 3) - 1;
    times.Set(n, t[n], static_cast<uint32_t>(us / 1000000), static_cast<uint32_t>(us % 1000000));
    EXPECT_EQ(t[n].TimeApart, 0u);
  }
  EXPECT_EQ(times.Get(1000, t[1000]).Seconds, 1600000001u);
}

}  // namespace
}  // namespace kestle
