/*
 * Builds BGP segments byte by byte and checks the tree, summary and truncation flag that the BGP
 * decoder produces for them. Message, Attribute and UpdateBody compose a marker-headed message, a
 * path attribute and an UPDATE body, so each test spells out only the bytes it varies. The
 * fixture's Lines decodes a segment, and Find, Text, Has and ChildTexts then read the tree from
 * the latest Lines call, so each lookup refers to the segment decoded just before it. A capture
 * test checks that the OPENs in a load set the AS number size of later UPDATEs. The last tests
 * cover where the message walk stops on bad lengths.
 */
#include "protocols/bgp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/protocol_ids.h"
#include "protocols/capture_values.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using BGP = ServiceFixture;

// A message whose Length covers its body unless given.
Bytes Message(uint8_t type, const Bytes& body = {}, int length = -1) {
  // The 16 0xFF bytes are the marker that the walk looks for. The default Length is the 19-byte
  // header plus the body, so an empty body gives 19, a whole Keepalive. A given `length` is
  // written as it stands even when it disagrees with the bytes, which is how WalksEnd builds
  // lengths of 0, 18 and 0xFFFF.
  return Concat({Bytes(16, 0xFF),
                 FrameBuilder()
                     .be16(length >= 0 ? static_cast<uint16_t>(length)
                                       : static_cast<uint16_t>(19 + body.size()))
                     .u8(type),
                 body});
}

// Flags bit 0x10 selects a two-byte Length, otherwise one byte. For example, flags 0xF0 with a
// four-byte value gives 1+1+2+4 = 8 bytes, the node length that AttributeHeaders expects.
Bytes Attribute(uint8_t flags, uint8_t type, const Bytes& value) {
  FrameBuilder b;
  b.u8(flags).u8(type);
  if (flags & 0x10)
    b.be16(static_cast<uint16_t>(value.size()));
  else
    b.u8(static_cast<uint8_t>(value.size()));
  return Concat({b.bytes(), value});
}

// Each of the two lists is preceded by its two-byte length, and the NLRI takes whatever follows.
// With nothing withdrawn, UpdateTree's body is 2+0+2+20+4 = 28 bytes, so Message writes Length 47.
Bytes UpdateBody(const Bytes& withdrawn, const Bytes& attributes, const Bytes& nlri) {
  return Concat({FrameBuilder().be16(static_cast<uint16_t>(withdrawn.size())), withdrawn,
                 FrameBuilder().be16(static_cast<uint16_t>(attributes.size())), attributes, nlri});
}

// These are the three attributes that UpdateTree chains: 4, 9 and 7 bytes, hence a Total Path
// Attribute Length of 20. The AS_PATH value is one AS_SEQUENCE (type 2) of two ASes, 0xFDE9 and
// 0xFDEA, read as 65001 and 65002.
const Bytes kOrigin = Attribute(0x40, 1, {0});
const Bytes kAsPath = Attribute(0x40, 2, {2, 2, 0xFD, 0xE9, 0xFD, 0xEA});
const Bytes kNextHop = Attribute(0x40, 3, {192, 168, 10, 254});

TEST_F(BGP, UpdateTree) {
  const auto lines = Lines(
      BGPTree, Message(2, UpdateBody({}, Concat({kOrigin, kAsPath, kNextHop}), {24, 192, 168, 1})));
  const std::vector<std::string> want = {
      "0+47 Border Gateway Protocol (BGP)",
      "  0+47 Update",
      "    0+16 Marker (16 bytes) - 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
      "    16+2 Length (2 bytes) - 47",
      "    18+1 Type (1 byte) - 2 (Update)",
      "    19+2 Unfeasable Routes Length (2 bytes) - 0",
      "    21+2 Total Path Attribute Length (2 bytes) - 20",
      "    23+20 Path Attributes",
      "      23+4 ORIGIN",
      "        23+1 Flags (1 byte) - 0x40 (WellKnown,transitive,complete)",
      "        24+1 Type Code (1 byte) - 1 (ORIGIN)",
      "        25+1 Length (1 byte) - 1",
      "        26+1 ORIGIN (1 byte) - 0 (IGP)",
      "      27+9 AS_PATH",
      "        27+1 Flags (1 byte) - 0x40 (WellKnown,transitive,complete)",
      "        28+1 Type Code (1 byte) - 2 (AS_PATH)",
      "        29+1 Length (1 byte) - 6",
      "        30+6 AS_SEQUENCE (6 bytes)",
      "          30+1 Path Segment Type (1 byte) - 2 (AS_SEQUENCE)",
      "          31+1 Path Segment Length (1 byte) - 2",
      "          32+4 Path Segment Value (4 bytes) - 65001 65002",
      "      36+7 NEXT_HOP",
      "        36+1 Flags (1 byte) - 0x40 (WellKnown,transitive,complete)",
      "        37+1 Type Code (1 byte) - 3 (NEXT_HOP)",
      "        38+1 Length (1 byte) - 4",
      "        39+4 NEXT_HOP (4 bytes) - 192.168.10.254",
      "    43+4 Network Layer Reachability Information (4 bytes)",
      "      43+4 192.168.1.0/24",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
  // An empty Keepalive (type 4) summarises to the protocol name alone.
  EXPECT_EQ(Summary(BGPSummary, Message(4)), "/BGP");
  EXPECT_TRUE(StackHas(ProtoBGP));
}

TEST_F(BGP, SeveralMessagesPerSegment) {
  // The body is 10 bytes: version 4, AS 65002, hold time 180, the identifier and no optional
  // parameters. With the header it is 29 bytes, so the three messages span 19+29+19 = 67.
  const Bytes open =
      Message(1, FrameBuilder().u8(4).be16(65002).be16(180).ipv4("10.255.0.2").u8(0));
  const auto lines = Lines(BGPTree, Concat({Message(4), open, Message(4)}));
  const std::vector<std::string> want = {
      "0+67 Border Gateway Protocol (BGP)",
      "  0+19 Keepalive",
      "    0+16 Marker (16 bytes) - 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
      "    16+2 Length (2 bytes) - 19",
      "    18+1 Type (1 byte) - 4 (Keepalive)",
      "  19+29 Open",
      "    19+16 Marker (16 bytes) - 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
      "    35+2 Length (2 bytes) - 29",
      "    37+1 Type (1 byte) - 1 (Open)",
      "    38+1 Version (1 byte) - 4",
      "    39+2 My Autonomous System (2 bytes) - 65002",
      "    41+2 Hold Time (2 bytes) - 180",
      "    43+4 BGP Identifier (4 bytes) - 10.255.0.2",
      "    47+1 Optional Parameter Length (1 byte) - 0",
      "  48+19 Keepalive",
      "    48+16 Marker (16 bytes) - 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
      "    64+2 Length (2 bytes) - 19",
      "    66+1 Type (1 byte) - 4 (Keepalive)",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
  // Eighteen marker bytes are one short of a header, so no BGP branch is built at all.
  EXPECT_TRUE(Lines(BGPTree, Bytes(18, 0xFF)).empty());
}

// Each attribute's value lines, by its type code.
TEST_F(BGP, AttributeValues) {
  // The bytes run 0..39, so the hex of a cut value shows which bytes were kept.
  Bytes long40(40);
  for (size_t i = 0; i < long40.size(); ++i) long40[i] = static_cast<uint8_t>(i);
  // From these cases, a 6-byte AGGREGATOR is read with a two-byte AS and an 8-byte one with a
  // four-byte AS, while 5 bytes give no value lines. MED 0xFFFFFFEC reads signed as -20. A 31-byte
  // value shows whole, while one of 32 bytes or more shows its first 32 bytes followed by "...".
  const struct {
    Bytes attribute;
    std::vector<std::string> values;
  } cases[] = {
      {Attribute(0x40, 1, {2}), {"ORIGIN (1 byte) - 2 (Incomplete)"}},
      {Attribute(0x40, 1, {9}), {"ORIGIN (1 byte) - 9 (Unknown)"}},
      {Attribute(0x80, 4, {0xFF, 0xFF, 0xFF, 0xEC}), {"MULTI_EXIT_DISC (4 bytes) - -20"}},
      {Attribute(0x40, 5, {0, 0, 0, 100}), {"LOCAL_PREF (4 bytes) - 100"}},
      {Attribute(0x40, 6, {}), {}},
      {Attribute(0xC0, 7, {0xFD, 0xE8, 10, 0, 0, 1}),
       {"Aggregator AS (2 bytes) - 65000", "Aggregator IP (4 bytes) - 10.0.0.1"}},
      {Attribute(0xC0, 7, {0, 0, 0xFD, 0xE8, 10, 0, 0, 1}),
       {"Aggregator AS (4 bytes) - 65000", "Aggregator IP (4 bytes) - 10.0.0.1"}},
      {Attribute(0xC0, 7, {0, 0, 0xFD, 0xE8, 10}), {}},
      {Attribute(0xC0, 18, {0, 1, 0, 0, 10, 0, 0, 1}),
       {"Aggregator AS (4 bytes) - 65536", "Aggregator IP (4 bytes) - 10.0.0.1"}},
      {Attribute(0xC0, 17, {2, 1, 0, 1, 0, 0}), {"AS_SEQUENCE (6 bytes)"}},
      {Attribute(0xC0, 32, {0, 0, 0xFD, 0xE8, 0, 0, 0, 1, 0, 0, 0, 2}),
       {"LARGE_COMMUNITY (12 bytes) - 0x0000FDE80000000100000002"}},
      {Attribute(0xC0, 8, {0xFD, 0xE8, 0, 1, 0xFF, 0xFF, 0xFF, 0x01}),
       {"Community  (4 bytes) - 65000:1", "Community  (4 bytes) - 65535:65281"}},
      {Attribute(0xC0, 8, {1, 2}), {}},
      {Attribute(0x80, 10, {10, 0, 0, 1, 10, 0, 0, 2}),
       {"Cluster Identifier (4 bytes) - 10.0.0.1", "Cluster Identifier (4 bytes) - 10.0.0.2"}},
      {Attribute(0x80, 9, {10, 0, 0, 9}), {"ORIGINATOR_ID (4 bytes) - 0x0A000009"}},
      {Attribute(0x90, 19, {1, 2, 3}), {"Unknown (3 bytes) - 0x010203"}},
      {Attribute(0x90, 14, long40),
       {"MP_REACH_NLRI (40 bytes) - 0x" +
        std::string("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F") + "..."}},
      {Attribute(0x80, 16, Bytes(32, 0xEE)),
       {"EXTENDED_COMMUNITIES (32 bytes) - 0x" + std::string(64, 'E') + "..."}},
      {Attribute(0x80, 16, Bytes(31, 0xEE)),
       {"EXTENDED_COMMUNITIES (31 bytes) - 0x" + std::string(62, 'E')}},
  };
  // Each case is the only attribute of its UPDATE, so Path Attributes must have exactly one child.
  // That child's first three lines are Flags, Type Code and Length, so only the lines after them
  // are compared. On failure the Type Code line is printed to name the case.
  for (const auto& k : cases) {
    Lines(BGPTree, Message(2, UpdateBody({}, k.attribute, {})));
    const DetailNode* list = Find("Path Attributes");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Children.size(), 1u);
    const auto lines = ChildTexts(list->Children[0].get());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), k.values) << lines[1];
    EXPECT_FALSE(c.Truncated) << lines[1];
  }
}

TEST_F(BGP, AttributeHeaders) {
  // Flags 0xF0 sets optional, transitive and partial plus the extended-length bit, so Length takes
  // two bytes. The four 0x01 bytes make one community, 0x0101:0x0101, shown as 257:257.
  Lines(BGPTree, Message(2, UpdateBody({}, Attribute(0xF0, 8, Bytes(4, 1)), {})));
  EXPECT_EQ(ChildTexts(Find("COMMUNITIES")),
            (std::vector<std::string>{"Flags (1 byte) - 0xF0 (Optional,transitive,partial)",
                                      "Type Code (1 byte) - 8 (COMMUNITIES)",
                                      "Length (2 bytes) - 4", "Community  (4 bytes) - 257:257"}));
  // The node covers 1 flags byte + 1 type byte + 2 length bytes + 4 value bytes.
  EXPECT_EQ(Find("COMMUNITIES")->Length, 8u);
  // Flags 0 and an unassigned type code still get a full header, naming each bit's clear state and
  // Unknown.
  Lines(BGPTree, Message(2, UpdateBody({}, Attribute(0x00, 99, {}), {})));
  EXPECT_EQ(Text("Flags"), "Flags (1 byte) - 0x00 (WellKnown,non-transitive,complete)");
  EXPECT_EQ(Text("Type Code"), "Type Code (1 byte) - 99 (Unknown)");
}

TEST_F(BGP, WithdrawnRoutes) {
  // Each prefix is its length byte followed by only the bytes that length needs: /16 takes two, /0
  // none, /17 three and /32 four, 13 bytes in all.
  Lines(BGPTree, Message(2, UpdateBody({16, 10, 30, 0, 17, 10, 31, 128, 32, 1, 2, 3, 4}, {}, {})));
  EXPECT_EQ(
      ChildTexts(Find("Withdrawn Routes")),
      (std::vector<std::string>{"10.30.0.0/16", "0.0.0.0/0", "10.31.128.0/17", "1.2.3.4/32"}));
  // The node covers the length byte and the three address bytes.
  EXPECT_EQ(Find("10.31.128.0/17")->Length, 4u);
  EXPECT_EQ(Text("Withdrawn"), "Withdrawn Routes (13 bytes)");
  // Empty attribute and NLRI lists add no branch of their own.
  EXPECT_FALSE(Has("Path Attributes"));
  EXPECT_FALSE(Has("Network Layer"));
  // A prefix longer than an address, or past its list, ends the list.
  Lines(BGPTree, Message(2, UpdateBody({}, {}, {8, 10, 33, 1, 2, 3, 4, 5, 8, 11})));
  EXPECT_EQ(ChildTexts(Find("Network Layer")), std::vector<std::string>{"10.0.0.0/8"});
  // A /24 needs three bytes but only two remain, so again only the first prefix is listed, and no
  // truncation is flagged.
  Lines(BGPTree, Message(2, UpdateBody({}, {}, {8, 10, 24, 11, 12})));
  EXPECT_EQ(ChildTexts(Find("Network Layer")), std::vector<std::string>{"10.0.0.0/8"});
  EXPECT_FALSE(c.Truncated);
}

// Without the session's OPENs, an AS_PATH's own lengths tell the size of
// its AS numbers: two bytes when the path reads whole in them and names no
// AS 0, else four when it reads whole in those.
TEST_F(BGP, AsNumberSizeFromThePath) {
  // Traced: {2,2,0,1,0,0,...} read in two bytes gives ASes 1 and 0, so four bytes win and give
  // 65536 and 200. In the fifth case the two-byte reading is 0, 65000 plus a segment holding AS 7,
  // which is whole but names AS 0, so it reads 0x0000FDE8 and 0x02010007. The last case reads
  // whole in two bytes as 23456 followed by an AS_SET (type 1) of AS 200.
  const struct {
    Bytes path;
    std::string value;
  } cases[] = {
      {{2, 2, 0xFD, 0xE9, 0xFD, 0xEA}, "Path Segment Value (4 bytes) - 65001 65002"},
      {{2, 2, 0, 1, 0, 0, 0, 0, 0, 200}, "Path Segment Value (8 bytes) - 65536 200"},
      {{2, 1, 0, 0, 0, 200}, "Path Segment Value (4 bytes) - 200"},
      {{2, 1, 0xFA, 0x56, 0xEA, 0x01}, "Path Segment Value (4 bytes) - 4200000001"},
      // Both read whole, the two-byte reading names AS 0.
      {{2, 2, 0, 0, 0xFD, 0xE8, 2, 1, 0, 7}, "Path Segment Value (8 bytes) - 65000 33619975"},
      {{2, 1, 0x5B, 0xA0, 1, 1, 0, 200}, "Path Segment Value (2 bytes) - 23456"},
  };
  // In the last case the path holds two segments, and the expected text is the first one's.
  for (const auto& k : cases) {
    Lines(BGPTree, Message(2, UpdateBody({}, Attribute(0x40, 2, k.path), {})));
    EXPECT_EQ(Text("Path Segment Value"), k.value);
    EXPECT_FALSE(c.Truncated);
  }
}

// An OPEN's optional parameters and the capabilities in them.
TEST_F(BGP, OpenCapabilities) {
  // Six capabilities in 31 bytes: Multiprotocol (code 1) IPv6 Unicast; Route Refresh (code 2,
  // empty); four-octet AS (code 65) 65536; Graceful Restart (code 64), whose 0x8078 carries
  // restart time 120, for IPv4 Unicast with flag 0x80; ADD-PATH (code 69) IPv4 Unicast mode 3; and
  // code 200 with one value byte.
  const Bytes capabilities = {1,    4,    0, 2, 0, 1,    2,  0, 65, 4, 0, 1, 0,   0, 64,  6,
                              0x80, 0x78, 0, 1, 1, 0x80, 69, 4, 0,  1, 1, 3, 200, 1, 0xAB};
  // Optional Parameter Length counts the parameter's own type and length bytes plus the 31
  // capability bytes, 33 in all. AS 23456 is shown as AS_TRANS.
  const Bytes open = Message(1, Concat({FrameBuilder()
                                            .u8(4)
                                            .be16(23456)
                                            .be16(90)
                                            .ipv4("10.255.0.1")
                                            .u8(static_cast<uint8_t>(2 + capabilities.size()))
                                            .u8(2)
                                            .u8(static_cast<uint8_t>(capabilities.size())),
                                        capabilities}));
  Lines(BGPTree, open);
  EXPECT_EQ(Text("My Autonomous System"), "My Autonomous System (2 bytes) - 23456 (AS_TRANS)");
  EXPECT_EQ(Text("Parameter Type"), "Parameter Type (1 byte) - 2 (Capability)");
  const DetailNode* parameter = Find("Optional Parameter: Capability");
  ASSERT_NE(parameter, nullptr);
  std::vector<std::string> titles;
  for (const auto& k : parameter->Children) titles.push_back(k->Text);
  EXPECT_EQ(titles,
            (std::vector<std::string>{
                "Parameter Type (1 byte) - 2 (Capability)", "Parameter Length (1 byte) - 31",
                "Multiprotocol Extensions Capability", "Route Refresh Capability",
                "Four-octet AS Number Capability", "Graceful Restart Capability",
                "ADD-PATH Capability", "Unknown Capability"}));
  EXPECT_EQ(ChildTexts(Find("Multiprotocol Extensions Capability")),
            (std::vector<std::string>{"Capability Code (1 byte) - 1 (Multiprotocol Extensions)",
                                      "Capability Length (1 byte) - 4", "AFI (2 bytes) - 2 (IPv6)",
                                      "Reserved (1 byte) - 0", "SAFI (1 byte) - 1 (Unicast)"}));
  EXPECT_EQ(Text("AS Number"), "AS Number (4 bytes) - 65536");
  EXPECT_EQ(Text("Restart Time"), "Restart Time (2 bytes) - 120 seconds");
  EXPECT_EQ(Text("AFI/SAFI"), "AFI/SAFI (4 bytes) - IPv4 Unicast, Forwarding State preserved");
  EXPECT_EQ(ChildTexts(Find("ADD-PATH Capability")).back(),
            "AFI/SAFI (4 bytes) - IPv4 Unicast, Receive and Send");
  EXPECT_EQ(Text("Capability Value"), "Capability Value (1 byte) - 0xAB");
  EXPECT_FALSE(c.Truncated);
  // A capability longer than its parameter is the last, shown to its header.
  Bytes cut = open;
  // Offset 32 is the first capability's length: 19 header bytes, 10 fixed OPEN bytes, then the
  // parameter's type and length. A value of 40 runs past the 31-byte parameter.
  cut[19 + 10 + 2 + 1] = 40;
  Lines(BGPTree, cut);
  // Only Capability Code and Capability Length remain under that capability.
  EXPECT_EQ(ChildTexts(Find("Multiprotocol Extensions Capability")).size(), 2u);
}

// The OPENs seen in the load tell the size of AS numbers in the session's
// UPDATEs; the values are those the independent decoder reads.
TEST(BgpCapture, FourOctetAsNumbers) {
  // Frames 1 and 2 are OPENs advertising the four-octet AS capability, and frames 3 and 4 then
  // read AS_PATH in four bytes. Frame 5 reads a two-byte AS_PATH holding 23456 next to an AS4_PATH
  // that carries 65536.
  CheckValueCapture(
      "bgp.pcap",
      {{1,
        "Ethernet II/IPV4/TCP (ACK PSH)/BGP",
        "BGP",
        {"My Autonomous System (2 bytes) - 23456 (AS_TRANS)",
         "Optional Parameter Length (1 byte) - 16", "AFI (2 bytes) - 1 (IPv4)",
         "SAFI (1 byte) - 1 (Unicast)", "Route Refresh Capability", "AS Number (4 bytes) - 65536"}},
       {2,
        "Ethernet II/IPV4/TCP (ACK PSH)/BGP",
        "BGP",
        {"My Autonomous System (2 bytes) - 200", "Restart Time (2 bytes) - 120 seconds",
         "AFI/SAFI (4 bytes) - IPv4 Unicast, Forwarding State preserved",
         "AS Number (4 bytes) - 200"}},
       {3,
        "Ethernet II/IPV4/TCP (ACK PSH)/BGP",
        "BGP",
        {"10.31.128.0/17", "Path Segment Value (8 bytes) - 65536 200",
         "Aggregator AS (4 bytes) - 65536", "Aggregator IP (4 bytes) - 10.255.0.1", "10.30.0.0/16",
         "172.16.4.0/22"}},
       {4,
        "Ethernet II/IPV4/TCP (ACK PSH)/BGP",
        "BGP",
        {"Path Segment Value (8 bytes) - 4200000001 200", "10.40.0.0/24"}},
       {5,
        "Ethernet II/IPV4/TCP (ACK PSH)/BGP",
        "BGP",
        {"Path Segment Value (4 bytes) - 23456 200", "AS4_PATH",
         "Path Segment Value (8 bytes) - 65536 200", "10.41.0.0/16"}}},
      5);
}

TEST_F(BGP, Notifications) {
  // Lines from the fourth on are compared, which skips Marker, Length and Type. Codes and subcodes
  // with no name show Unknown, except that subcode 0 shows Unspecific. Any bytes after the subcode
  // become Error Data.
  const struct {
    Bytes body;
    std::vector<std::string> lines;
  } cases[] = {
      {{6, 0}, {"Error Code (1 byte) - 6 (Cease)", "Error Subcode (1 byte) - 0 (Unspecific)"}},
      {{4, 1},
       {"Error Code (1 byte) - 4 (Hold Timer Expired)", "Error Subcode (1 byte) - 1 (Unknown)"}},
      {{1, 2},
       {"Error Code (1 byte) - 1 (Message Header Error)",
        "Error Subcode (1 byte) - 2 (Bad Message Length)"}},
      {{2, 7, 0xAB, 0xCD},
       {"Error Code (1 byte) - 2 (Open Message Error)",
        "Error Subcode (1 byte) - 7 (Unsupported Capability)", "Error Data (2 bytes) - 0xABCD"}},
      {{3, 11},
       {"Error Code (1 byte) - 3 (Update Message Error)",
        "Error Subcode (1 byte) - 11 (Malformed AS_PATH)"}},
      {{3, 12},
       {"Error Code (1 byte) - 3 (Update Message Error)", "Error Subcode (1 byte) - 12 (Unknown)"}},
      {{9, 0}, {"Error Code (1 byte) - 9 (Unknown)", "Error Subcode (1 byte) - 0 (Unspecific)"}},
      // A message too short for its fields shows those it holds.
      {{6}, {"Error Code (1 byte) - 6 (Cease)"}},
      {{}, {}},
  };
  for (const auto& k : cases) {
    // A keepalive after it: the walk goes on.
    Lines(BGPTree, Concat({Message(3, k.body), Message(4)}));
    const auto lines = ChildTexts(Find("Notification"));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), k.lines);
    EXPECT_TRUE(Has("Keepalive"));
    EXPECT_FALSE(c.Truncated);
  }
}

// The message walk ends at a segment that does not start with a marker, a
// Length below the header's or past the segment; an UPDATE's lengths are
// checked against the message before they are used.
TEST_F(BGP, WalksEnd) {
  // Only the marker's last byte differs, which is enough for the walk to find no marker and list
  // no message.
  Bytes noMarker = Message(4);
  noMarker[15] = 0xFE;
  // Lengths of 0 and 18 fall below the 19-byte header, and 0xFFFF runs past the segment. In each,
  // that message is listed but nothing after it. Bad lengths inside an UPDATE end only that
  // message, so the Keepalive after it is still reached.
  struct Case {
    const char* name;
    Bytes segment;
    std::vector<std::string> messages;
  } cases[] = {
      {"no marker", Concat({noMarker, Message(4)}), {}},
      {"length 0", Concat({Message(4, {}, 0), Message(4)}), {"Keepalive"}},
      {"length 18", Concat({Message(4, {}, 18), Message(4)}), {"Keepalive"}},
      {"length past the segment",
       Concat({Message(4), Message(2, Bytes(8, 0), 0xFFFF)}),
       {"Keepalive", "Update"}},
      {"withdrawn past the message",
       Concat({Message(2, {0xFF, 0xFF, 0, 0}), Message(4)}),
       {"Update", "Keepalive"}},
      {"attributes past the message",
       Concat({Message(2, {0, 0, 0xFF, 0xFF}), Message(4)}),
       {"Update", "Keepalive"}},
      {"attribute past the list",
       Concat({Message(2, UpdateBody({}, {0x40, 1, 9, 0}, {})), Message(4)}),
       {"Update", "Keepalive"}},
      {"empty AS path segment",
       Concat({Message(2, UpdateBody({}, Attribute(0x40, 2, {2, 0, 2, 1, 0, 7}), {})), Message(4)}),
       {"Update", "Keepalive"}},
      {"segment past the attribute",
       Concat({Message(2, UpdateBody({}, Attribute(0x40, 2, {2, 9, 0, 7}), {})), Message(4)}),
       {"Update", "Keepalive"}},
  };
  for (const auto& k : cases) {
    const auto lines = Lines(BGPTree, k.segment);
    ASSERT_FALSE(lines.empty()) << k.name;
    // The BGP root is still built, and its children are the messages the walk reached, in order.
    EXPECT_EQ(ChildTexts(tree.Roots.at(0).get()), k.messages) << k.name;
    EXPECT_FALSE(c.Truncated) << k.name;
  }
  // A message shorter than its header shows the header, and ends the walk.
  Lines(BGPTree, cases[1].segment);
  // The header-short Keepalive still lists Marker, Length and Type, and it covers 19 bytes rather
  // than the 0 it claims.
  EXPECT_EQ(ChildTexts(Find("Keepalive")).size(), 3u);
  EXPECT_EQ(Find("Keepalive")->Length, 19u);
  // The attribute that runs past its list shows its header only.
  Lines(BGPTree, cases[6].segment);
  // ORIGIN claims 9 value bytes in a 4-byte list, so only its header lines appear, over the list's
  // four bytes.
  EXPECT_EQ(ChildTexts(Find("ORIGIN")).size(), 3u);
  EXPECT_EQ(Find("ORIGIN")->Length, 4u);
  Lines(BGPTree, cases[7].segment);
  // A segment of zero ASes shows as its 2-byte header, and the walk goes on to the next segment.
  EXPECT_EQ(ChildTexts(Find("AS_PATH")),
            (std::vector<std::string>{"Flags (1 byte) - 0x40 (WellKnown,transitive,complete)",
                                      "Type Code (1 byte) - 2 (AS_PATH)", "Length (1 byte) - 6",
                                      "AS_SEQUENCE (2 bytes)", "AS_SEQUENCE (4 bytes)"}));
  Lines(BGPTree, cases[8].segment);
  // Nine ASes cannot fit in the 2 bytes left, so no segment line is shown.
  EXPECT_EQ(ChildTexts(Find("AS_PATH")).size(), 3u);
}

TEST_F(BGP, MalformedVariantsEndCleanly) {
  // This is the valid input that MalformedVariants derives its variants from. It holds an OPEN; an
  // UPDATE with a withdrawn /8, eight bytes of communities and an extended-length AGGREGATOR; a
  // Cease NOTIFICATION with data; and a Keepalive.
  const Bytes update =
      Message(2, UpdateBody({8, 10},
                            Concat({kOrigin, kAsPath, kNextHop, Attribute(0xC0, 8, Bytes(8, 1)),
                                    Attribute(0xD0, 7, {0xFD, 0xE8, 10, 0, 0, 1})}),
                            {24, 192, 168, 1}));
  const Bytes open = Message(1, FrameBuilder().u8(4).be16(65002).be16(180).ipv4("10.0.0.2").u8(0));
  // Nothing is asserted here: the test passes when decoding each variant returns.
  for (const Bytes& m :
       MalformedVariants(Concat({open, update, Message(3, {6, 2, 1}), Message(4)})))
    Lines(BGPTree, m);
}

}  // namespace
}  // namespace kestle::test
