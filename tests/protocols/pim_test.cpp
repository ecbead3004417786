#include "protocols/pim.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "decode/protocol_ids.h"
#include "protocols/capture_values.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

// A PIM message in IPv4 (protocol 103).
struct PIM : ServiceFixture {
  PIM() : ServiceFixture(IpFrame<103>, kIpPayloadAt) {}
  // Whether a line's text contains `part`.
  bool Shows(const std::vector<std::string>& lines, std::string_view part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

Bytes Header(uint8_t type) { return {static_cast<uint8_t>(0x20 | type), 0, 0x12, 0x34}; }
Bytes Option(uint16_t type, const Bytes& value) {
  return FrameBuilder().be16(type).be16(static_cast<uint16_t>(value.size())).raw(value);
}
// Encoded addresses: unicast (family, encoding, address), group or source
// (family, encoding, flags, mask length, address).
Bytes Unicast(std::string_view address) { return FrameBuilder().u8(1).u8(0).ipv4(address); }
Bytes Group(std::string_view address, uint8_t flags = 0) {
  return FrameBuilder().u8(1).u8(0).u8(flags).u8(32).ipv4(address);
}

const Bytes kHello = Concat(
    {Header(0), Option(1, FrameBuilder().be16(105)), Option(20, FrameBuilder().be32(0x2F4A1B3C))});
const Bytes kJoin =
    Concat({Header(3), Unicast("192.168.10.254"), FrameBuilder().u8(0).u8(1).be16(210),
            Group("239.1.2.3"), FrameBuilder().be16(1).be16(0), Group("198.51.100.10", 4)});

TEST_F(PIM, Summaries) {
  struct Case {
    Bytes message;
    std::string overIPv4, overIPv6;
  } cases[] = {
      {kHello, "/PIM/Hello", "/Hello"},
      {Header(3), "/PIM/Join-Prune", "/Join-Prune"},
      {{0x13, 0, 0, 0}, "/PIM/Join-Prune", "/Join-Prune"},  // version 1: named all the same
      {Header(8), "/PIM/Candidate-RP-Advertisement", "/Candidate-RP-Advertisement"},
      {Header(9), "/PIM/Unknown", "/Unknown"},
      {{0x20, 0, 0}, "/PIM", "/Hello"},
      {{}, "/PIM", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.overIPv4);
    EXPECT_EQ(Summary(PIMSummary, k.message), k.overIPv4);
    EXPECT_TRUE(StackHas(ProtoPIM));
    EXPECT_EQ(Summary(PIMOverIPv6Summary, k.message), k.overIPv6);
    EXPECT_TRUE(StackHas(ProtoPIM));
  }
}

TEST_F(PIM, HelloTree) {
  const auto lines = Lines(PIMTree, kHello);
  const std::vector<std::string> want = {
      "0+18 Protocol Independent Multicast (PIM)",
      "  0+4 PIM Header",
      "    0+1 Version (1 byte) - 2",
      "    0+1 Type (1 byte) - Hello (0)",
      "    2+2 Checksum (2 bytes) - 0x1234",
      "  4+14 Hello",
      "    4+6 Option: Hold Time (105)",
      "      4+2 Option Type (2 bytes) - 1 Hold Time",
      "      6+2 Option Length (2 bytes) - 2",
      "      8+2 Hold Time (2 bytes) - 105",
      "    10+8 Option: Generation ID (0x2F4A1B3C)",
      "      10+2 Option Type (2 bytes) - 20 Generation ID",
      "      12+2 Option Length (2 bytes) - 4",
      "      14+4 Generation ID (4 bytes) - 0x2F4A1B3C",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(PIM, HelloOptionValues) {
  struct Case {
    Bytes option;
    std::string item;
  } cases[] = {
      {Option(2, FrameBuilder().be16(0x8000 | 500).be16(2500)),
       "Option: LAN Prune Delay (500,2500)"},
      {Option(21, {1, 60, 0, 0}), "Option: State refresh capable (Interval=60)"},
      {Option(19, FrameBuilder().be32(1)), "Option: DR Priority (1)"},
      {Option(19, FrameBuilder().be16(1)), "Option: DR Priority ()"},  // too short
      {Option(99, {1, 2}), "Option: Unknown ()"},
      {Option(1, {105}), "Option: Hold Time ()"},  // too short for its value
  };
  for (const auto& k : cases) {
    Lines(PIMTree, Concat({Header(0), k.option}));
    EXPECT_EQ(Text("Option:"), k.item);
  }
}

// An option of length 0 is its 4-byte header: the options after it are
// still shown, the last one too.
TEST_F(PIM, ZeroLengthOptionDoesNotEndTheWalk) {
  const auto lines = Lines(PIMTree, Concat({Header(0), Option(19, {}),
                                            Option(1, FrameBuilder().be16(105)), Option(21, {})}));
  const std::vector<std::string> want = {
      "  4+14 Hello",
      "    4+4 Option: DR Priority ()",
      "      4+2 Option Type (2 bytes) - 19 DR Priority",
      "      6+2 Option Length (2 bytes) - 0",
      "    8+6 Option: Hold Time (105)",
      "      8+2 Option Type (2 bytes) - 1 Hold Time",
      "      10+2 Option Length (2 bytes) - 2",
      "      12+2 Hold Time (2 bytes) - 105",
      "    14+4 Option: State refresh capable ()",
      "      14+2 Option Type (2 bytes) - 21 State refresh capable",
      "      16+2 Option Length (2 bytes) - 0",
  };
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - want.size(), lines.end()), want);
}

TEST_F(PIM, OptionPastTheEndEndsTheWalk) {
  const auto lines =
      Lines(PIMTree, Concat({Header(0), FrameBuilder().be16(1).be16(0xFFFF).be16(105)}));
  EXPECT_EQ(lines.back(), "      6+2 Option Length (2 bytes) - 65535");
  EXPECT_FALSE(Shows(lines, "Hold Time (2 bytes)"));
}

TEST_F(PIM, JoinPruneTree) {
  const auto lines = Lines(PIMTree, kJoin);
  const std::vector<std::string> want = {
      "  4+30 Join-Prune",
      "    4+6 Upstream Neighbor 192.168.10.254",
      "      4+1 Addr Family (1 byte) - 1 (IPv4)",
      "      5+1 Encoding Type (1 byte) - 0",
      "      6+4 Upstream Neighbor (4 bytes) - 192.168.10.254",
      "    10+1 Reserved (1 byte)",
      "    11+1 Number of Groups (1 byte) - 1",
      "    12+2 Holdtime (2 bytes) - 210",
      "    14+8 Group 1 239.1.2.3",
      "      14+1 Addr Family (1 byte) - 1 (IPv4)",
      "      15+1 Encoding Type (1 byte) - 0",
      "      16+1 Reserved",
      "      17+1 Mask Length (1 byte) - 32",
      "      18+4 Group 1 (4 bytes) - 239.1.2.3",
      "    22+2 Number of Joined Sources (2 bytes) - 1",
      "    24+2 Number of Pruned Sources (2 bytes) - 0",
      "    26+8 Join 1 198.51.100.10",
      "      26+1 Addr Family (1 byte) - 1 (IPv4)",
      "      27+1 Encoding Type (1 byte) - 0",
      "      28+1 Reserved",
      "      29+1 Mask Length (1 byte) - 32",
      "      30+4 Join 1 (4 bytes) - 198.51.100.10",
  };
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - want.size(), lines.end()), want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(PIM, JoinPruneCountsLargerThanThePacket) {
  // 255 groups and 65535 joins announced, one of each present, then a
  // prune count of its own.
  Bytes m = kJoin;
  m[11] = 255;
  m[22] = m[23] = 0xFF;
  auto lines = Lines(PIMTree, m);
  EXPECT_TRUE(Shows(lines, "Join 1 198.51.100.10"));
  EXPECT_FALSE(Shows(lines, "Join 2"));
  EXPECT_FALSE(Shows(lines, "Group 2"));
  // Prunes after the joins; an unknown family stops the walk.
  m = Concat({kJoin, Group("198.51.100.11", 5)});
  m[25] = 2;
  lines = Lines(PIMTree, Concat({m, {7, 0, 0, 32, 1, 2, 3, 4}}));
  EXPECT_TRUE(Shows(lines, "Prune 1 198.51.100.11"));
  EXPECT_FALSE(Shows(lines, "Prune 2"));
}

TEST_F(PIM, RegisterAndRegisterStop) {
  auto lines = Lines(PIMTree, Concat({Header(1), {0x40, 0, 0, 0}, Bytes(20, 0x45)}));
  EXPECT_EQ(Text("Flags"), "Flags (1 byte) - 0x40");
  EXPECT_TRUE(Shows(lines, "= Not Border"));
  EXPECT_TRUE(Shows(lines, "= Null-Register"));
  EXPECT_EQ(lines.back(), "    5+3 Reserved (3 bytes)");

  lines = Lines(PIMTree, Concat({Header(2), Group("239.1.2.3"), Unicast("198.51.100.10")}));
  EXPECT_TRUE(Shows(lines, "  4+8 Group 239.1.2.3"));
  EXPECT_EQ(lines.back(), "      14+4 Unicast (4 bytes) - 198.51.100.10");
  // An IPv6 group shows its lines with an empty address.
  lines = Lines(PIMTree, Concat({Header(2),
                                 {2, 0, 0, 128},
                                 IPv6Address("ff02::d"),
                                 FrameBuilder().u8(2).u8(0),
                                 IPv6Address("2001:db8::1")}));
  EXPECT_TRUE(Shows(lines, "    4+20 Group "));
  EXPECT_TRUE(Shows(lines, "Addr Family (1 byte) - 2 (IPv6)"));
  EXPECT_TRUE(Shows(lines, "      8+16 Group (16 bytes) - "));
  EXPECT_TRUE(Shows(lines, "    24+18 Unicast "));
}

TEST_F(PIM, OnlyVersion2HasATree) {
  EXPECT_TRUE(Lines(PIMTree, {0x13, 0, 0, 0, 1, 0, 0, 0}).empty());
  EXPECT_TRUE(Lines(PIMTree, {0x20, 0, 0}).empty());
  // Assert, Graft, Graft-Ack: the body item only; type 9 and above none. A
  // Bootstrap whose BSR has no known address family ends after its fields.
  EXPECT_EQ(Lines(PIMTree, Concat({Header(5), Bytes(8, 0)})).back(), "  4+8 Assert");
  EXPECT_EQ(Lines(PIMTree, Concat({Header(4), Bytes(8, 0)})).back(),
            "    7+1 BSR Priority (1 byte) - 0");
  EXPECT_EQ(Lines(PIMTree, Concat({Header(9), Bytes(8, 0)})).size(), 5u);
}

TEST_F(PIM, MalformedVariantsEndCleanly) {
  const Bytes messages[] = {kHello, Concat({kJoin, Group("198.51.100.11")}),
                            Concat({Header(2), Group("239.1.2.3"), Unicast("198.51.100.10")}),
                            Concat({Header(1), {0x80, 0, 0, 0}})};
  for (const Bytes& message : messages)
    for (const Bytes& m : MalformedVariants(message)) {
      Summary(PIMSummary, m);
      Lines(PIMTree, m);
    }
}

// The values the independent decoder reads: a Hello's DR Priority, IPv6
// addresses, Bootstrap and Candidate-RP-Advertisement bodies, and version 1
// in IGMP.
TEST(PimCapture, TodaysMessages) {
  CheckValueCapture(
      "pim.pcap",
      {{1,
        "Ethernet II/IPV4/PIM/Hello",
        "PIM",
        {"Option: Hold Time (105)", "Option: DR Priority (200)", "DR Priority (4 bytes) - 200",
         "Generation ID (4 bytes) - 0x1A2B3C4D"}},
       {2,
        "Ethernet II/IPV6/Hello",
        "PIM",
        {"DR Priority (4 bytes) - 1", "Option: Address List (2001:DB8:10::253)"}},
       {3,
        "Ethernet II/IPV6/Join-Prune",
        "PIM",
        {"Upstream Neighbor FE80::21F:6CFF:FE11:2 (Link-Local Unicast)",
         "Addr Family (1 byte) - 2 (IPv6)", "Group 1 FF3E::8000:1 (Multicast)",
         "Mask Length (1 byte) - 128", "Join 1 2001:DB8:20::5",
         "Join 1 (16 bytes) - 2001:DB8:20::5", "Holdtime (2 bytes) - 210"}},
       {4,
        "Ethernet II/IPV4/PIM/Bootstrap",
        "PIM",
        {"Fragment Tag (2 bytes) - 0x1234", "Hash Mask Length (1 byte) - 30",
         "BSR Priority (1 byte) - 64", "BSR 10.255.0.1", "Group 1 224.0.0.0",
         "Mask Length (1 byte) - 4", "RP Count (1 byte) - 1", "Frag RP Count (1 byte) - 1",
         "RP 1 10.255.0.2", "Holdtime (2 bytes) - 150", "Priority (1 byte) - 10"}},
       {5,
        "Ethernet II/IPV4/PIM/Candidate-RP-Advertisement",
        "PIM",
        {"Prefix Count (1 byte) - 2", "Priority (1 byte) - 192", "Holdtime (2 bytes) - 150",
         "RP 10.255.0.2", "Group 1 239.1.0.0", "Group 2 239.2.0.0", "Mask Length (1 byte) - 16"}},
       {6,
        "Ethernet II/IPV4/IGMP/PIMv1/Query",
        "PIM",
        {"Protocol Independent Multicast (PIM) Version 1", "IGMP Type (1 byte) - 0x14 (PIMv1)",
         "Type (1 byte) - Query (0)", "Checksum (2 bytes) - 0xCB96", "Version (1 byte) - 1",
         "Mode (1 byte) - 1 (Sparse)", "Holdtime (2 bytes) - 105"}},
       {7,
        "Ethernet II/IPV4/IGMP/PIMv1/RP-Reachable",
        "PIM",
        {"Type (1 byte) - RP-Reachable (4)", "Group Address (4 bytes) - 239.1.2.3",
         "Group Mask (4 bytes) - 255.255.255.255", "RP Address (4 bytes) - 10.255.0.2",
         "Holdtime (2 bytes) - 270"}}},
      7);
}

}  // namespace
}  // namespace kestle::test
