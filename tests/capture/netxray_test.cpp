// The NetXRay reader, file versions 1.x and 2.x, from small files written by
// support/capture_files.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session.h"
#include "support/builders.h"
#include "support/capture_files.h"
#include "support/session_fixture.h"

namespace kestle::test {
namespace {

// Each case turns a tick count after the start stamp into seconds and microseconds, using the tick
// length picked by the version text and the time unit.
TEST(NetXRayReader, TickLengthByVersionAndTimeUnit) {
  struct Case {
    const char* version;
    uint8_t unit;
    uint64_t ticks;  // after the start stamp
    uint32_t seconds, micro;
  };
  // For 002.002, unit 1 takes 1193 ticks per millisecond, so 1193000+1193 gives 1 s 1000 µs; unit
  // 2 takes 1193180 ticks per second, and one extra tick stays under a microsecond.
  const Case cases[] = {
      {"001.000", 0, 1500, 1, 500000},     // milliseconds
      {"001.100", 0, 1500000, 1, 500000},  // microseconds, as 1.1 is written
      {"001.001", 0, 1500000, 1, 500000},      {"001.002", 0, 3, 3, 0},  // seconds
      {"002.001", 0, 2000001, 2, 1},                                     // microseconds
      {"002.002", 1, 1193000 + 1193, 1, 1000}, {"002.002", 2, 1193180, 1, 0},
      {"002.002", 2, 1193180 + 1, 1, 0},  // 0.838 µs later: truncated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " unit " + std::to_string(c.unit));
    XrayOptions o;
    o.version = c.version;
    o.timeUnit = c.unit;
    // A large nonzero start stamp makes the reader subtract it, so that the first frame lands
    // exactly on startTime with 0 µs.
    o.startTicks = 0x123456789ULL;
    Loaded l(XrayFile({{o.startTicks, Frame(60), 0}, {o.startTicks + c.ticks, Frame(64), 0}}, o));
    ASSERT_TRUE(l.ok) << l.f.LastMessage();
    ASSERT_EQ(l.s().FrameCount, 2u);
    EXPECT_EQ(l.s().Arrival(1).Seconds, o.startTime);
    EXPECT_EQ(l.s().Arrival(1).Micro, 0u);
    EXPECT_EQ(l.s().Arrival(2).Seconds, o.startTime + c.seconds);
    EXPECT_EQ(l.s().Arrival(2).Micro, c.micro);
    // Relative times use the same tick length.
    EXPECT_NEAR(l.s().FrameTable[2].RelTime, c.seconds + c.micro / 1e6, 1e-6);
    // The second frame must read back from its recorded position with its 64 bytes intact.
    EXPECT_EQ(ReadHeld(l.s(), 2), 64u);
    EXPECT_EQ(HeldFrame(l.s()), Frame(64));
  }
}

// Unlike the 5View and Netmon readers, which keep whole days in CaptureDate, this one adds the
// start's time-of-day fraction to CaptureDate as well as storing it in CaptureTime.
TEST(NetXRayReader, CaptureDateIncludesTheStartTimeOfDay) {
  XrayOptions o;
  o.startTime = 1615713600;  // 2021-03-14 09:20:00
  Loaded l(XrayFile({{0, Frame(60), 0}}, o));
  ASSERT_TRUE(l.ok) << l.f.LastMessage();
  const double timeOfDay = (9 * 3600 + 20 * 60) / 86400.0;
  EXPECT_DOUBLE_EQ(l.s().Input.CaptureTime, timeOfDay);
  EXPECT_DOUBLE_EQ(l.s().Input.CaptureDate, 25569.0 + 1615713600 / 86400 + timeOfDay);
}

TEST(NetXRayReader, LoadMessages) {
  struct Case {
    const char* name;
    XrayOptions options;
    std::vector<XrayFrame> frames;
    std::string message;
  };
  const std::vector<XrayFrame> one = {{0, Frame(60), 0}};
  XrayOptions tokenRing, v3, unit3, shortText;
  tokenRing.network = 1;
  v3.version = "003.000";
  unit3.timeUnit = 3;
  // A version text of only two characters must be refused as a version rather than read past its
  // end.
  shortText.version = "00";
  const Case cases[] = {
      {"not ethernet", tokenRing, one, msg::kNotEthernet},
      {"version 3", v3, one, msg::kVersion},
      {"version text too short", shortText, one, msg::kVersion},
      {"time unit 3", unit3, one, std::string(msg::kXrayTimeUnit) + "3"},
      {"no frame", {}, {{0, {}, 0}}, msg::kEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l(XrayFile(c.frames, c.options));
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.f.LastMessage(), c.message);
    EXPECT_EQ(l.s().FrameCount, 0u);
    EXPECT_FALSE(l.s().FileOpen());
  }
}

// A record with captured length 0 ends the frame list: the frame after it is ignored, and no
// message is raised.
TEST(NetXRayReader, ACapturedLengthOf0EndsTheFrames) {
  Loaded zero(XrayFile({{0, Frame(60), 0}, {1, {}, 0}, {2, Frame(60), 0}}));
  ASSERT_TRUE(zero.ok);
  EXPECT_EQ(zero.s().FrameCount, 1u);
  EXPECT_TRUE(zero.f.notes.Messages.empty());
}

TEST(NetXRayReader, MaxPacketsFirstFrameAndCompressedFiles) {
  const Bytes file =
      XrayFile({{0, Frame(60), 0}, {1, Frame(61), 0}, {2, Frame(62), 1514}, {3, Frame(63), 0}});
  Loaded limited(file, 2);
  ASSERT_TRUE(limited.ok);
  EXPECT_EQ(limited.s().FrameCount, 2u);
  EXPECT_EQ(limited.f.LastMessage(), msg::kMaxFrames);

  // FirstFrame 3 starts at the third record, whose wire length 1514 is kept while its captured
  // length stays 62.
  Loaded skipped(file, 512000, 3);
  ASSERT_TRUE(skipped.ok);
  ASSERT_EQ(skipped.s().FrameCount, 2u);
  EXPECT_EQ(skipped.s().FrameTable[1].CapLen, 62u);
  EXPECT_EQ(skipped.s().FrameTable[1].TrueLen, 1514u);

  // Starting at record 5 of four fails with kFirstFrame.
  Loaded beyond(file, 512000, 5);
  EXPECT_FALSE(beyond.ok);
  EXPECT_EQ(beyond.f.LastMessage(), msg::kFirstFrame);

  // Compressed, all four records load, and frame 3 reads back 62 bytes.
  Loaded gz(Gzip(file));
  ASSERT_TRUE(gz.ok);
  EXPECT_EQ(gz.s().FrameCount, 4u);
  EXPECT_EQ(ReadHeld(gz.s(), 3), 62u);
}

}  // namespace
}  // namespace kestle::test
