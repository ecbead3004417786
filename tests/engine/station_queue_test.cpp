#include "engine/station_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace kestle {
namespace {

// One station of the mix below: every kind, with and without a MAC that
// names it, new stations and ones met before.
struct Named {
  StationQueue::Kind What;
  bool NamesMac;
  std::array<uint8_t, 6> Mac;
  uint32_t IPv4;
  std::array<uint8_t, 16> Addr;
};

Named NamedAt(uint32_t i) {
  Named n{};
  const uint32_t host = (i * 7919u) % 20000u;  // each met about five times
  n.What = static_cast<StationQueue::Kind>(i % 3);
  n.NamesMac = i % 5 != 0;
  n.Mac = {0x00, 0x1B, 0x21, static_cast<uint8_t>(host >> 16), static_cast<uint8_t>(host >> 8),
           static_cast<uint8_t>(host)};
  n.IPv4 = i % 11 == 0 ? 0 : 0x0A000000u | host;
  n.Addr[0] = 0x20;
  n.Addr[1] = 0x01;
  n.Addr[14] = static_cast<uint8_t>(host >> 8);
  n.Addr[15] = static_cast<uint8_t>(host);
  return n;
}

uint32_t RegisterAtOnce(NodeRegistry& r, const Named& n, uint32_t out) {
  const uint8_t* mac = n.NamesMac ? n.Mac.data() : nullptr;
  switch (n.What) {
    case StationQueue::Kind::IPv4:
      return RegisterStation(r, mac, n.IPv4, {});
    case StationQueue::Kind::IPv6:
      return r.RegisterNodeIPv6(mac, n.Addr.data());
    case StationQueue::Kind::MacAlone:
      return out == 0 && mac ? r.RegisterNode(mac, 0, {}) : out;
  }
  return 0;
}

void ExpectSameTables(const NodeRegistry& a, const NodeRegistry& b) {
  ASSERT_EQ(a.NodeCount(), b.NodeCount());
  ASSERT_EQ(a.NodeStatCount(), b.NodeStatCount());
  for (uint32_t i = 1; i <= a.NodeCount(); ++i) {
    EXPECT_EQ(a.NodeTable[i].MacText, b.NodeTable[i].MacText) << i;
    EXPECT_EQ(a.NodeTable[i].Name, b.NodeTable[i].Name) << i;
    EXPECT_EQ(a.NodeTable[i].IPv4, b.NodeTable[i].IPv4) << i;
  }
  for (uint32_t i = 1; i <= a.NodeStatCount(); ++i) {
    EXPECT_EQ(a.NodeStatTable[i].MacNode, b.NodeStatTable[i].MacNode) << i;
    EXPECT_EQ(a.NodeStatTable[i].NetNode, b.NodeStatTable[i].NetNode) << i;
  }
}

// Registered a batch at a time, on the loading thread or on one beside
// it, stations get the numbers registering each at once gives them, and a
// settle in between leaves the registry as registering at once would.
TEST(StationQueue, NumbersAreThoseOfRegisteringAtOnce) {
  constexpr uint32_t kNamed = 100000;  // a couple of dozen batches
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside" : "at once");
    NodeRegistry queued, direct;
    std::vector<uint32_t> got(kNamed, 0), want(kNamed, 0);
    // A MAC alone leaves a number already there.
    for (uint32_t i = 0; i < kNamed; i += 13) got[i] = want[i] = 1;
    StationQueue q(queued);
    if (beside) q.Beside();
    for (uint32_t i = 0; i < kNamed; ++i) {
      const Named n = NamedAt(i);
      StationQueue::Station& s = q.Add();
      s.Out = &got[i];
      s.What = n.What;
      s.NamesMac = n.NamesMac;
      std::memcpy(s.Mac, n.Mac.data(), 6);
      s.IPv4 = n.IPv4;
      std::memcpy(s.Addr, n.Addr.data(), 16);
      want[i] = RegisterAtOnce(direct, n, want[i]);
      if (i == kNamed / 2) {
        q.Settle();
        ExpectSameTables(queued, direct);
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + i + 1, want.begin()));
      }
    }
    q.Settle();
    EXPECT_EQ(got, want);
    ExpectSameTables(queued, direct);
  }
}

}  // namespace
}  // namespace kestle
