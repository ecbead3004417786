// Streams and taps: every TCP and UDP stream numbered in the load, beside
// the frame table, whatever carries it; what the units publish to the
// listeners of a walk over frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session.h"
#include "engine/summary.h"
#include "decode/taps.h"
#include "protocols/tcp.h"
#include "protocols/udp.h"
#include "support/session_fixture.h"

namespace kestle::test {
namespace {

std::string FollowData(const std::string& name) {
  return std::string(KESTLE_TEST_DATA) + "/follow/" + name;
}

struct Recorder final : TapListener {
  std::vector<TcpSegmentTap> tcp;
  std::vector<UdpDatagramTap> udp;
  std::vector<IpFragmentTap> fragments;
  std::vector<uint32_t> frames;  // of the fragments
  void TcpSegment(const DecodeContext&, const TcpSegmentTap& t) override { tcp.push_back(t); }
  void UdpDatagram(const DecodeContext&, const UdpDatagramTap& t) override { udp.push_back(t); }
  void IpFragment(const DecodeContext& c, const IpFragmentTap& t) override {
    fragments.push_back(t);
    frames.push_back(c.FrameNo);
  }
};

// Five connections of twelve frames (802.1q, MPLS, GRE, PPPoE, IPv6), then
// two the decoders do not reach (802.1ad, IP in IP): streams 0 to 4, and
// none; sessions stop at MaxTCPSessions + 1, streams do not.
TEST(Streams, EveryConnectionInOrderOfItsFirstFrame) {
  SessionFixture f;
  f.env.settings.MaxTCPSessions = 1;
  ASSERT_TRUE(f.Open(FollowData("encap.pcap")));
  ASSERT_EQ(f.session.FrameCount, 84u);
  ASSERT_EQ(f.session.FrameStreams.size(), 85u);
  for (uint32_t n = 1; n <= 84; ++n) {
    SCOPED_TRACE(n);
    const FrameStreamRef s = f.session.StreamOf(n);
    if (n > 60) {
      EXPECT_EQ(s.Kind(), StreamKind::None);
      continue;
    }
    EXPECT_EQ(s.Kind(), StreamKind::Tcp);
    EXPECT_EQ(s.Number(), (n - 1) / 12);
  }
  // GRE's inner connection is a stream but no session (tunnelled); the
  // sessions table holds two.
  EXPECT_EQ(f.session.FrameTable[1].TcpSession, 1u);
  EXPECT_EQ(f.session.FrameTable[13].TcpSession, 2u);
  EXPECT_EQ(f.session.FrameTable[25].TcpSession, 0u);
  EXPECT_EQ(f.session.FrameTable[37].TcpSession, 0u);
  EXPECT_EQ(TcpStateOf(f.session.States).SessionCount(), 2u);
  EXPECT_EQ(TcpStateOf(f.session.States).Streams, 5u);
  // A new capture starts its streams again.
  f.session.Close();
  EXPECT_EQ(TcpStateOf(f.session.States).Streams, 0u);
  EXPECT_EQ(f.session.FrameStreams.size(), 1u);
}

// The segments of the PPPoE connection as TCP publishes them: each with its
// direction (0: from the client, which sent the first frame), its sequence
// numbers, flags and where its payload lies in the frame.
TEST(Taps, TcpPublishesEachSegmentOfAWalk) {
  SessionFixture f;
  ASSERT_TRUE(f.Open(FollowData("encap.pcap")));
  Recorder r;
  TapSet taps;
  taps.Add(&r);
  FrameWalker walker(f.session, taps);
  for (uint32_t n = 37; n <= 48; ++n) ASSERT_TRUE(walker.Walk(n));
  ASSERT_EQ(r.tcp.size(), 12u);
  const std::vector<uint8_t> directions = {0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0};
  const std::vector<uint32_t> lengths = {0, 0, 0, 17, 11, 17, 17, 6, 13, 0, 0, 0};
  for (size_t i = 0; i < r.tcp.size(); ++i) {
    SCOPED_TRACE(i);
    const TcpSegmentTap& t = r.tcp[i];
    EXPECT_EQ(t.Direction, directions[i]);
    EXPECT_EQ(t.PayloadLength, lengths[i]);
    // Ethernet, PPPoE, PPP (its protocol compressed to one byte), IPv4
    // and TCP headers before it.
    EXPECT_EQ(t.PayloadOffset, 14u + 6 + 1 + 20 + 20);
    EXPECT_EQ(t.Src.Port, directions[i] == 0 ? 52004 : 8080);
  }
  EXPECT_EQ(r.tcp[0].Flags, 0x002);
  EXPECT_EQ(r.tcp[0].Seq, 100u);
  EXPECT_EQ(r.tcp[1].Flags, 0x012);
  EXPECT_EQ(r.tcp[1].Ack, 101u);
  EXPECT_TRUE(r.udp.empty());
  EXPECT_TRUE(r.fragments.empty());
}

// IPv4 and IPv6 publish each fragment; the first fragment's UDP datagram
// has its stream (the transport is decoded as far as it goes), later ones
// none; a whole datagram is the next stream.
TEST(Taps, IpPublishesFragments) {
  SessionFixture f;
  ASSERT_TRUE(f.Open(FollowData("fragments.pcap")));
  ASSERT_EQ(f.session.FrameCount, 7u);
  Recorder r;
  TapSet taps;
  taps.Add(&r);
  FrameWalker walker(f.session, taps);
  for (uint32_t n = 1; n <= 7; ++n) ASSERT_TRUE(walker.Walk(n));
  ASSERT_EQ(r.fragments.size(), 6u);
  EXPECT_EQ(r.frames, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // IPv6 fragments of 1,000 bytes with their headers: 952 bytes of data each.
  const std::vector<uint32_t> offsets = {0, 1000, 2000, 0, 952, 1904};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const IpFragmentTap& t = r.fragments[i];
    EXPECT_EQ(t.Version, i < 3 ? 4 : 6);
    EXPECT_EQ(t.Offset, offsets[i]);
    EXPECT_EQ(t.More, i % 3 != 2);
    EXPECT_EQ(t.Id, i < 3 ? 0x1234u : 0xABCDu);
    EXPECT_EQ(t.Protocol, i < 3 ? 17 : 58);
  }
  EXPECT_EQ(r.fragments[0].PayloadOffset, 34u);
  EXPECT_EQ(r.fragments[0].PayloadLength, 1000u);
  EXPECT_EQ(r.fragments[3].PayloadOffset, 14u + 40 + 8);
  EXPECT_EQ(f.session.StreamOf(1).Kind(), StreamKind::Udp);
  EXPECT_EQ(f.session.StreamOf(1).Number(), 0u);
  for (uint32_t n : {2u, 3u, 4u, 5u, 6u}) EXPECT_EQ(f.session.StreamOf(n).Kind(), StreamKind::None);
  EXPECT_EQ(f.session.StreamOf(7).Number(), 1u);
  ASSERT_EQ(r.udp.size(), 2u);
  EXPECT_EQ(r.udp[1].PayloadLength, 5u);
  EXPECT_EQ(UdpStateOf(f.session.States).Streams.Count(), 2u);
}

}  // namespace
}  // namespace kestle::test
