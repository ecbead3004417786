/*
 * Tests RIP and RIPng decoding through ServiceFixture. Header and Entry build the 4-byte header
 * and 20-byte route entries. Summary checks the one-line description and the stack entry, and
 * Lines renders the tree as "offset+length text" lines. The cases cover version 2 against version
 * 1's reserved fields, whole-table and authentication entries, trailing partial entries, RIPng's
 * 20-byte prefix entries, a capture with two kinds of authentication, and malformed variants that
 * are only run.
 */
#include "protocols/rip.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/capture_values.h"
#include "protocols/ripng.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using RIP = ServiceFixture;
using RIPng = ServiceFixture;

// Command, version, then two bytes that the tree calls Routing Domain in version 2 and Reserved in
// version 1.
Bytes Header(uint8_t command, uint8_t version) { return {command, version, 0, 0}; }
// Family, route tag, address, mask, next hop, metric: 2 + 2 + 4 + 4 + 4 + 4 = 20 bytes per entry.
Bytes Entry(uint16_t family, std::string_view address, std::string_view mask,
            std::string_view nextHop, uint32_t metric, uint16_t tag = 0) {
  return FrameBuilder().be16(family).be16(tag).ipv4(address).ipv4(mask).ipv4(nextHop).be32(metric);
}
// Family 2 is IP, with route tag 7 and metric 1.
const Bytes kRoute = Entry(2, "10.40.1.0", "255.255.255.0", "192.168.10.254", 1, 7);
// Family 0 with metric 16: shown as a request for the whole table when it is the single entry of a
// request.
const Bytes kWholeTable = Entry(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", 16);

TEST_F(RIP, Summary) {
  // Command 2 is Response, 5 is Vendor Specific, and 9 is Unknown. Three bytes, short of the
  // 4-byte header, give just "/RIP".
  EXPECT_EQ(Summary(RIPSummary, Concat({Header(2, 2), kRoute})), "/RIP Response");
  EXPECT_TRUE(StackHas(ProtoRIP));
  EXPECT_EQ(Summary(RIPSummary, Header(5, 1)), "/RIP Vendor Specific");
  EXPECT_EQ(Summary(RIPSummary, Header(9, 2)), "/RIP Unknown");
  EXPECT_EQ(Summary(RIPSummary, {2, 2, 0}), "/RIP");
}

TEST_F(RIP, Version2Response) {
  // One header of 4 bytes plus one 20-byte entry makes 24 bytes.
  const auto lines = Lines(RIPTree, Concat({Header(2, 2), kRoute}));
  const std::vector<std::string> want = {
      "0+24 Routing Information Protocol (RIP)",
      "  0+1 Command (1 byte) - 2 Response",
      "  1+1 Version (1 byte) - 2 RIPv2",
      "  2+2 Routing Domain (2 bytes) - 0",
      "  4+20 IP Address 10.40.1.0 metric 1",
      "    4+2 Address Family ID (2 bytes) - 2 IP",
      "    6+2 Route Tag (2 bytes) - 7",
      "    8+4 IP Address (4 bytes) - 10.40.1.0",
      "    12+4 Address Mask (4 bytes) - 255.255.255.0",
      "    16+4 Next Hop (4 bytes) - 192.168.10.254",
      "    20+4 Metric (4 bytes) - 1",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(RIP, Version1HasReservedFields) {
  const auto lines = Lines(RIPTree, Concat({Header(2, 1), kRoute}));
  EXPECT_EQ(lines[2], "  1+1 Version (1 byte) - 1 RIPv1");
  EXPECT_EQ(lines[3], "  2+2 Reserved (2 bytes) - 0");
  EXPECT_EQ(lines[8], "    12+4 Reserved (4 bytes)");
  EXPECT_EQ(lines[9], "    16+4 Reserved (4 bytes)");
  EXPECT_EQ(lines[10], "    20+4 Metric (4 bytes) - 1");
}

// A single entry may stand for the whole table (a request); an entry of
// address family 0xFFFF is version 2's authentication wherever it stands
// (version 1 has none).
TEST_F(RIP, SpecialEntries) {
  // The route tag defaults to 0 and sits where the authentication type is read, which gives "0
  // (Unknown)" below.
  const Bytes auth = Entry(0xFFFF, "1.2.3.4", "0.0.0.0", "0.0.0.0", 0);
  // Case notes: the whole-table entry in a response (command 2) is shown as an ordinary route.
  // Family 0xFFFF is shown as a route under version 1. A metric of 0xFFFFFFFF prints as -1.
  struct Case {
    Bytes message;
    std::string line;  // the line after the header
  } cases[] = {
      {Concat({Header(1, 1), kWholeTable}), "  4+20 Send Entire Route Table"},
      {Concat({Header(1, 2), kWholeTable}), "  4+20 Send Entire Route Table"},
      {Concat({Header(2, 2), auth}), "  4+20 Authentication"},
      {Concat({Header(2, 2), auth, kRoute}), "  4+20 Authentication"},
      {Concat({Header(2, 1), auth, kRoute}), "  4+20 IP Address 1.2.3.4 metric 0"},
      {Concat({Header(2, 2), kWholeTable}), "  4+20 IP Address 0.0.0.0 metric 16"},
      {Concat({Header(2, 2), Entry(2, "10.0.0.0", "255.0.0.0", "0.0.0.0", 0xFFFFFFFF)}),
       "  4+20 IP Address 10.0.0.0 metric -1"},
  };
  for (const auto& k : cases) {
    const auto lines = Lines(RIPTree, k.message);
    // Guards lines[4] so a short tree fails the case instead of reading past the end.
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[4], k.line);
  }
  Lines(RIPTree, Concat({Header(2, 2), auth, kRoute}));
  // The route after the authentication entry is still decoded as its own entry.
  EXPECT_EQ(Text("Address Family"), "Address Family ID (2 bytes) - 65535 Authentication");
  EXPECT_EQ(Text("Authentication Type"), "Authentication Type (2 bytes) - 0 (Unknown)");
  EXPECT_EQ(Text("IP Address 10.40.1.0"), "IP Address 10.40.1.0 metric 1");
}

// Authentication as routers send it; the values are those the independent
// decoder reads.
TEST(RipCapture, Authentication) {
  // Route lines expected in both captured frames after their authentication lines.
  const std::vector<std::string> routes = {
      "IP Address 172.20.0.0 metric 3", "Address Mask (4 bytes) - 255.255.0.0",
      "IP Address 10.70.0.0 metric 1", "Next Hop (4 bytes) - 192.168.10.254",
      "Route Tag (2 bytes) - 7"};
  // Appends the shared route lines to a frame's authentication lines.
  auto with = [&](std::vector<std::string> lines) {
    lines.insert(lines.end(), routes.begin(), routes.end());
    return lines;
  };
  // Frame 1 uses simple password authentication. Frame 2 uses a keyed digest with offset 64, key
  // 1, data length 20 and sequence 12345, then a trailer entry of type 1 holding 16 bytes of
  // authentication data.
  CheckValueCapture(
      "rip.pcap",
      {{1,
        "Ethernet II/IPV4/UDP/RIP Response",
        "RIP",
        with({"Authentication", "Authentication Type (2 bytes) - 2 (Simple Password)",
              "Password (16 bytes) - kestle-rip"}),
        {"65535.", "metric -"}},
       {2,
        "Ethernet II/IPV4/UDP/RIP Response",
        "RIP",
        with({"Authentication", "Authentication Type (2 bytes) - 3 (Keyed Message Digest)",
              "Digest Offset (2 bytes) - 64", "Key ID (1 byte) - 1",
              "Auth Data Length (1 byte) - 20", "Sequence Number (4 bytes) - 12345",
              "Zero Padding (8 bytes)", "Authentication Data Trailer",
              "Authentication Type (2 bytes) - 1 (Authentication Data)",
              "Authentication Data (16 bytes) - 0xA0A1A2A3A4A5A6A7A8A9AAABACADAEAF"}),
        {"metric -"}}},
      2);
}

TEST_F(RIP, PartialEntryIsNotShown) {
  // The 10 extra bytes cannot form an entry. The root spans all 34 bytes, but only the header's 4
  // lines and one entry's 6 lines are added below it.
  const auto lines = Lines(RIPTree, Concat({Header(2, 2), kRoute, Bytes(10, 0xAA)}));
  EXPECT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.front(), "0+34 Routing Information Protocol (RIP)");
  // Three bytes are short of the 4-byte header, so there is no tree.
  EXPECT_TRUE(Lines(RIPTree, {2, 2, 0}).empty());
}

TEST_F(RIPng, SummaryAndTwoRoutes) {
  // RIPng entries are a 16-byte prefix, 2-byte tag, prefix length and metric: 20 bytes each, so 4
  // + 40 = 44.
  const Bytes message = Concat({{2, 1, 0, 0},
                                IPv6Address("2001:db8:40::"),
                                FrameBuilder().be16(0x12).u8(48).u8(1),
                                IPv6Address("2001:db8:41:10::"),
                                FrameBuilder().be16(0).u8(64).u8(2)});
  // Unlike RIP, the RIPng summary puts the command name after its own slash.
  EXPECT_EQ(Summary(RIPngSummary, message), "/RIPng/Response");
  EXPECT_TRUE(StackHas(ProtoRIPng));
  const auto lines = Lines(RIPngTree, message);
  const std::vector<std::string> want = {
      "0+44 RIPng",
      "  0+1 Command (1 byte) - 2 (Response)",
      "  1+1 Version (1 byte) - 1",
      "  2+2 Reserved (2 bytes)",
      "  4+20 Route Table Entry 1: Prefix=2001:DB8:40::/48 Metric=1",
      "    4+16 IPv6 Prefix (16 bytes) - 2001:DB8:40::",
      "    20+2 Route Tag (2 bytes) - 0x0012",
      "    22+1 Prefix Length (1 byte) - 48",
      "    23+1 Metric (1 byte) - 1",
      "  24+20 Route Table Entry 2: Prefix=2001:DB8:41:10::/64 Metric=2",
      "    24+16 IPv6 Prefix (16 bytes) - 2001:DB8:41:10::",
      "    40+2 Route Tag (2 bytes) - 0x0000",
      "    42+1 Prefix Length (1 byte) - 64",
      "    43+1 Metric (1 byte) - 2",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(RIPng, OtherVersionsAndShortMessages) {
  // One byte is enough to name the command. The empty input gets only "/RIPng".
  EXPECT_EQ(Summary(RIPngSummary, {1}), "/RIPng/Request");
  EXPECT_EQ(Summary(RIPngSummary, {7}), "/RIPng/Unknown");
  EXPECT_EQ(Summary(RIPngSummary, {}), "/RIPng");
  // Version 2: the header only.
  EXPECT_EQ(Lines(RIPngTree, Concat({{2, 2, 0, 0}, Bytes(20, 0)})).size(), 4u);
  // A partial entry after a whole one.
  EXPECT_EQ(Lines(RIPngTree, Concat({{2, 1, 0, 0}, Bytes(39, 0)})).size(), 9u);
  EXPECT_TRUE(Lines(RIPngTree, {2, 1, 0}).empty());
}

TEST_F(RIP, MalformedVariantsEndCleanly) {
  // rip holds a route and a whole-table entry, and ripng holds two entries filled with 1s and 2s,
  // as the bases for the variants.
  const Bytes rip = Concat({Header(2, 2), kRoute, kWholeTable});
  const Bytes ripng = Concat({{2, 1, 0, 0}, Bytes(20, 1), Bytes(20, 2)});
  for (const Bytes& m : MalformedVariants(rip)) {
    Summary(RIPSummary, m);
    Lines(RIPTree, m);
  }
  for (const Bytes& m : MalformedVariants(ripng)) {
    Summary(RIPngSummary, m);
    Lines(RIPngTree, m);
  }
}

}  // namespace
}  // namespace kestle::test
