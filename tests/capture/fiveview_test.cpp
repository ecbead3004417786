// The 5View reader, from small files written by support/capture_files.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session.h"
#include "support/builders.h"
#include "support/capture_files.h"
#include "support/session_fixture.h"

namespace kestle::test {
namespace {

// A whole-second time, used as the first frame's seconds in the records below.
constexpr uint32_t kStart = 1615713600;  // 2021-03-14 09:20:00

TEST(FiveViewReader, FramesWithTheirOwnTimesOtherRecordsSkipped) {
  // The middle record is not a frame, so it must be stepped over without counting: the two frames
  // around it become frames 1 and 2.
  Loaded l(FiveViewFile({FiveViewFrame(kStart, 274646000, Frame(60)),
                         {1, Bytes(8, 0xEE), 0, 0, -1},
                         FiveViewFrame(kStart + 86400, 999999999, Frame(70, 0x22))}));
  ASSERT_TRUE(l.ok) << l.f.LastMessage();
  const CaptureSession& s = l.s();
  ASSERT_EQ(s.FrameCount, 2u);
  EXPECT_EQ(s.Arrival(1).Seconds, kStart);
  // The second argument goes in at a finer unit and comes out as microseconds by truncation:
  // 274646000 gives 274646, and 999999999 gives 999999, not a carry into the next second.
  EXPECT_EQ(s.Arrival(1).Micro, 274646u);
  EXPECT_EQ(s.Arrival(2).Seconds, kStart + 86400);
  EXPECT_EQ(s.Arrival(2).Micro, 999999u);
  EXPECT_EQ(s.FrameTable[2].CapLen, 70u);
  EXPECT_EQ(s.FrameTable[2].TrueLen, 70u);
  // RelTime counts from the first frame: 86400 s later, plus 0.999999 minus 0.274646.
  EXPECT_NEAR(s.FrameTable[2].RelTime, 86400 + 0.999999 - 0.274646, 1e-6);
  // CaptureDate takes only the whole days of kStart (integer division), and the time of day goes
  // separately into CaptureTime.
  EXPECT_DOUBLE_EQ(s.Input.CaptureDate, 25569.0 + kStart / 86400);
  EXPECT_DOUBLE_EQ(s.Input.CaptureTime, (kStart % 86400) / 86400.0);
  // ReadHeld reads frame 2 again from the file and returns its length; HeldFrame then checks that
  // the bytes read back match the ones written.
  EXPECT_EQ(ReadHeld(l.s(), 2), 70u);
  EXPECT_EQ(HeldFrame(s), Frame(70, 0x22));
}

// The second file's date must replace the first's: 3 days plus 43200 s gives day offset 3 and half
// a day.
TEST(FiveViewReader, CaptureDateComesFromThisFile) {
  SessionFixture f;
  TempFile first(FiveViewFile({FiveViewFrame(kStart, 0, Frame(60))}), ".5vw");
  TempFile second(FiveViewFile({FiveViewFrame(86400 * 3 + 43200, 0, Frame(60))}), ".5vw");
  ASSERT_TRUE(f.Open(first.path()));
  ASSERT_TRUE(f.Open(second.path()));
  EXPECT_DOUBLE_EQ(f.session.Input.CaptureDate, 25569.0 + 3);
  EXPECT_DOUBLE_EQ(f.session.Input.CaptureTime, 0.5);
}

TEST(FiveViewReader, LoadMessages) {
  struct Case {
    const char* name;
    Bytes file;
    std::string message;
  };
  const auto one = FiveViewFrame(kStart, 0, Frame(60));
  const Case cases[] = {
      {"version 2", FiveViewFile({one}, 0x00020000), msg::kVersion},
      {"not ethernet", FiveViewFile({one}, 0x00010000, 0x18002000), msg::kNotEthernet},
      // Would otherwise be read again and again.
      {"zero-length record", FiveViewFile({one, {1, {}, 0, 0, 0}, one}), msg::kNotSupported},
      {"record shorter than its header", FiveViewFile({one, {1, {}, 0, 0, 35}}),
       msg::kNotSupported},
      {"no frame", FiveViewFile({{1, Bytes(4, 0), 0, 0, -1}}), msg::kEmpty},
  };
  // Every failed load must leave no frames and no open file behind, whichever check refused it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded l(c.file);
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.f.LastMessage(), c.message);
    EXPECT_EQ(l.s().FrameCount, 0u);
    EXPECT_FALSE(l.s().FileOpen());
  }
}

TEST(FiveViewReader, MaxPacketsFirstFrameAndCompressedFiles) {
  const Bytes file = FiveViewFile({FiveViewFrame(kStart, 0, Frame(60)),
                                   {1, {}, 0, 0, 36},
                                   FiveViewFrame(kStart, 1000, Frame(61)),
                                   FiveViewFrame(kStart, 2000, Frame(62))});
  // A limit of 2 frames with records still to come keeps two frames and reports kMaxFrames.
  Loaded limited(file, 2);
  ASSERT_TRUE(limited.ok);
  EXPECT_EQ(limited.s().FrameCount, 2u);
  EXPECT_EQ(limited.f.LastMessage(), msg::kMaxFrames);

  // Every record counts when skipping, whatever its kind.
  Loaded skipped(file, 512000, 3);
  ASSERT_TRUE(skipped.ok);
  ASSERT_EQ(skipped.s().FrameCount, 2u);
  // FirstFrame 3 counts the non-frame record as record 2, so loading starts at the 61-byte frame
  // and leaves 61 and 62.
  EXPECT_EQ(skipped.s().FrameTable[1].CapLen, 61u);

  // Only four records exist, so starting at the sixth finds nothing and reports kFirstFrame.
  Loaded beyond(file, 512000, 6);
  EXPECT_FALSE(beyond.ok);
  EXPECT_EQ(beyond.f.LastMessage(), msg::kFirstFrame);

  // The limit is checked before every record: reached with records still
  // to come, even ones that hold no frame, it is announced.
  Loaded trailing(FiveViewFile({FiveViewFrame(kStart, 0, Frame(60)),
                                FiveViewFrame(kStart, 1000, Frame(61)),
                                {1, {}, 0, 0, 36}}),
                  2);
  ASSERT_TRUE(trailing.ok);
  EXPECT_EQ(trailing.s().FrameCount, 2u);
  EXPECT_EQ(trailing.f.LastMessage(), msg::kMaxFrames);

  // The limit is met by the last record itself, so nothing was cut off and no message is raised.
  Loaded exact(
      FiveViewFile({FiveViewFrame(kStart, 0, Frame(60)), FiveViewFrame(kStart, 1000, Frame(61))}),
      2);
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(exact.s().FrameCount, 2u);
  EXPECT_TRUE(exact.f.notes.Messages.empty());

  // The same records, gzip-compressed, load as three frames, and the third can be read again from
  // the compressed file.
  Loaded gz(Gzip(file));
  ASSERT_TRUE(gz.ok);
  EXPECT_EQ(gz.s().FrameCount, 3u);
  EXPECT_EQ(ReadHeld(gz.s(), 3), 62u);
}

}  // namespace
}  // namespace kestle::test
