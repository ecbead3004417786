/*
 * Builds EIGRP packets byte by byte and checks the decoder's summaries and its "offset+length
 * text" tree lines through the service fixture. Packet writes the fixed header, Tlv wraps each
 * value in a type and a length, and Metric and InternalRoute assemble route values. The tests
 * cover the fields, how a route's prefix length picks its destination bytes, the opcode names,
 * where the TLV walk stops, and malformed variants.
 */
#include "protocols/eigrp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using EIGRP = ServiceFixture;

// The header fields, in order, are version 2, opcode, checksum 0xEE6C, flags 0, sequence 12, ack
// 0xFFFFFFFF and autonomous system 100. That is 20 bytes, so the first TLV always starts at offset
// 20.
Bytes Packet(uint8_t opcode, std::initializer_list<Bytes> tlvs) {
  Bytes p =
      FrameBuilder().u8(2).u8(opcode).be16(0xEE6C).be32(0).be32(12).be32(0xFFFFFFFF).be32(100);
  for (const auto& t : tlvs) p = Concat({p, t});
  return p;
}

// A TLV whose Length covers the value unless given.
Bytes Tlv(uint16_t type, const Bytes& value, int length = -1) {
  // Without an explicit length the TLV header counts itself, so an 8-byte value gets Length 12. An
  // explicit length lets a test write one that disagrees with the bytes.
  return Concat(
      {FrameBuilder().be16(type).be16(length >= 0 ? static_cast<uint16_t>(length)
                                                  : static_cast<uint16_t>(4 + value.size())),
       value});
}

// Sixteen bytes: delay, bandwidth, a three-byte MTU written as a zero byte then 1500, hop count 1,
// reliability 255, load 1 and two reserved bytes.
Bytes Metric(uint32_t delay, uint32_t bandwidth) {
  return FrameBuilder().be32(delay).be32(bandwidth).u8(0).be16(1500).u8(1).u8(255).u8(1).be16(0);
}

// Next hop (4), metric (16) and prefix length (1) come before the destination. Two destination
// bytes therefore give a 23-byte value and a Length of 27.
Bytes InternalRoute(uint8_t bits, const Bytes& destination) {
  return Tlv(0x0102, Concat({FrameBuilder().ipv4("192.168.10.1"), Metric(2560, 25600),
                             FrameBuilder().u8(bits), destination}));
}

// The 40 bytes are the 20-byte header, the 12-byte parameters TLV and the 8-byte version TLV. The
// ack 0xFFFFFFFF reads as signed -1, and the version bytes 12,3 and 1,2 show as 12.3 and 1.2.
TEST_F(EIGRP, HelloTree) {
  const auto lines = Lines(
      EIGRPTree, Packet(5, {Tlv(0x0001, {1, 0, 1, 0, 0, 0, 0, 15}), Tlv(0x0004, {12, 3, 1, 2})}));
  const std::vector<std::string> want = {
      "0+40 Enhanced Interior Gateway Routing Protocol (EIGRP)",
      "  0+1 Version (1 byte) - 2",
      "  1+1 OpCode (1 byte) - 5 Hello",
      "  2+2 Checksum (2 bytes) - 0xEE6C",
      "  4+4 Flags (4 bytes) - 0x00000000",
      "  8+4 Sequence (4 bytes) - 12",
      "  12+4 Ack (4 bytes) - -1",
      "  16+4 Autonomous System (4 bytes) - 100",
      "  20+12 EIGRP Parameters",
      "    20+2 Type (2 bytes) - 0x0001 (EIGRP Parameters)",
      "    22+2 Length (2 bytes) - 12",
      "    24+1 K1 (1 byte) - 1",
      "    25+1 K2 (1 byte) - 0",
      "    26+1 K3 (1 byte) - 1",
      "    27+1 K4 (1 byte) - 0",
      "    28+1 K5 (1 byte) - 0",
      "    29+1 Reserved (1 byte)",
      "    30+2 Hold Time (2 bytes) - 15",
      "  32+8 Software Version IOS=12.3 EIGRP=1.2",
      "    32+2 Type (2 bytes) - 0x0004 (Software Version)",
      "    34+2 Length (2 bytes) - 8",
      "    36+2 IOS Software Version (2 bytes) - 12.3",
      "    38+2 EIGRP Release (2 bytes) - 1.2",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
  EXPECT_EQ(Find("Flags")->Image, TreeImage::Flags);
}

TEST_F(EIGRP, RouteTrees) {
  // Starting at index 8 skips the root line and the seven header field lines, leaving only the
  // route TLV's branch.
  const auto internal = Lines(EIGRPTree, Packet(1, {InternalRoute(16, {10, 1})}));
  const std::vector<std::string> want = {
      "  20+27 IP Internal Route 10.1.0.0/16",
      "    20+2 Type (2 bytes) - 0x0102 (IP Internal Route)",
      "    22+2 Length (2 bytes) - 27",
      "    24+4 Next Hop (4 bytes) - 192.168.10.1",
      "    28+4 Delay (4 bytes) - 2560",
      "    32+4 Bandwidth (4 bytes) - 25600",
      "    36+3 MTU (3 bytes) - 1500",
      "    39+1 Hop Count (1 byte) - 1",
      "    40+1 Reliability (1 byte) - 255",
      "    41+1 Load (1 byte) - 1",
      "    42+2 Reserved (2 bytes)",
      "    44+1 Prefix Length (1 byte) - 16",
      "    45+2 Destination (2 bytes) - 10.1.0.0/16",
  };
  EXPECT_EQ(std::vector<std::string>(internal.begin() + 8, internal.end()), want);

  // The 24 bytes of fixed fields, the 16-byte metric, the prefix length and three destination
  // bytes make a 44-byte value, so Length is 48. The external metric 0x80000000 shows as signed,
  // while the delay 0xFFFFFFFF shows as unsigned.
  const Bytes external = Tlv(0x0103, Concat({FrameBuilder()
                                                 .ipv4("0.0.0.0")
                                                 .ipv4("10.255.0.9")
                                                 .be32(65001)
                                                 .be32(7)
                                                 .be32(0x80000000)
                                                 .be16(0)
                                                 .u8(6)
                                                 .u8(0x40),
                                             Metric(0xFFFFFFFF, 1),
                                             {24, 172, 20, 5}}));
  // The returned lines are not needed; the call rebuilds the tree that Find and Text search.
  Lines(EIGRPTree, Packet(1, {external}));
  EXPECT_EQ(ChildTexts(Find("IP External Route")),
            (std::vector<std::string>{
                "Type (2 bytes) - 0x0103 (IP External Route)",
                "Length (2 bytes) - 48",
                "Next Hop (4 bytes) - 0.0.0.0",
                "Originating Router (4 bytes) - 10.255.0.9",
                "Originating AS (4 bytes) - 65001",
                "Arbitrary Tag (4 bytes) - 7",
                "External Protocol Metric (4 bytes) - -2147483648",
                "Reserved (2 bytes)",
                "External Protocol (1 byte) - 6(OSPF)",
                "Flags (1 byte) - 0x40",
                "Delay (4 bytes) - 4294967295",
                "Bandwidth (4 bytes) - 1",
                "MTU (3 bytes) - 1500",
                "Hop Count (1 byte) - 1",
                "Reliability (1 byte) - 255",
                "Load (1 byte) - 1",
                "Reserved (2 bytes)",
                "Prefix Length (1 byte) - 24",
                "Destination (3 bytes) - 172.20.5.0/24",
            }));
  EXPECT_EQ(Text("IP External"), "IP External Route 172.20.5.0/24");
  EXPECT_FALSE(c.Truncated);
}

// The destination takes the prefix's leading bytes; a prefix longer than
// an IPv4 address is invalid and shows no destination.
TEST_F(EIGRP, Destinations) {
  // The destination takes the prefix length rounded up to whole bytes: /0 takes none, /8 one, /25
  // and /32 four. Above 32 no destination line appears, even when enough bytes follow.
  const struct {
    uint8_t bits;
    Bytes bytes;
    const char* item;
    const char* line;  // "" = no destination line
    size_t length;
  } cases[] = {
      {0, {}, "IP Internal Route 0.0.0.0/0", "Destination (0 bytes) - 0.0.0.0/0", 0},
      {8, {10}, "IP Internal Route 10.0.0.0/8", "Destination (1 byte) - 10.0.0.0/8", 1},
      {25,
       {10, 1, 2, 128},
       "IP Internal Route 10.1.2.128/25",
       "Destination (4 bytes) - 10.1.2.128/25",
       4},
      {32,
       {10, 1, 2, 3},
       "IP Internal Route 10.1.2.3/32",
       "Destination (4 bytes) - 10.1.2.3/32",
       4},
      {33, {10, 1, 2, 3, 4}, "IP Internal Route", "", 0},
      {128, Bytes(16, 0xFE), "IP Internal Route", "", 0},
      {255, Bytes(32, 0xFE), "IP Internal Route", "", 0},
  };
  for (const auto& k : cases) {
    Lines(EIGRPTree, Packet(1, {InternalRoute(k.bits, k.bytes)}));
    EXPECT_EQ(Text("IP Internal"), k.item) << int{k.bits};
    EXPECT_EQ(Text("Prefix Length"), "Prefix Length (1 byte) - " + std::to_string(k.bits) +
                                         (k.bits > 32 ? " (invalid)" : ""));
    if (*k.line) {
      ASSERT_TRUE(Has("Destination")) << int{k.bits};
      EXPECT_EQ(Text("Destination"), k.line);
      EXPECT_EQ(Find("Destination")->Length, k.length);
    } else {
      EXPECT_FALSE(Has("Destination")) << int{k.bits};
    }
    EXPECT_FALSE(c.Truncated) << int{k.bits};
  }
  // A destination cut short by the TLV's end is not shown.
  Lines(EIGRPTree, Packet(1, {InternalRoute(24, {10, 1}), Tlv(5, {0, 0, 0, 9})}));
  // Prefix 24 needs three bytes but the TLV holds two, so the item text carries no destination.
  // The Next Multicast Sequence TLV after it is missing too, so the cut field also ended the walk.
  EXPECT_EQ(Text("IP Internal"), "IP Internal Route");
  EXPECT_FALSE(Has("Destination"));
  EXPECT_FALSE(Has("Next Multicast"));
}

TEST_F(EIGRP, OtherTlvs) {
  Lines(EIGRPTree, Packet(5, {Tlv(0x0002, {0, 2, 0, 0, 0xAB}), Tlv(0x0003, {4, 10, 0, 0, 1}),
                              Tlv(0x0003, {16, 0xFE, 0x80}), Tlv(0x0005, {0xFF, 0xFF, 0xFF, 0xFE}),
                              Tlv(0x0402, {1, 2, 3})}));
  // The root's children are the seven header fields and then one per TLV, 12 in all.
  const auto root = ChildTexts(tree.Roots.at(0).get());
  ASSERT_EQ(root.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(root.begin() + 7, root.end()),
            (std::vector<std::string>{"Authentication Data", "Sequence", "Sequence",
                                      "Next Multicast Sequence", "Unknown Value"}));
  // The authentication TLV's last child spans all five value bytes.
  EXPECT_EQ(tree.Roots.at(0)->Children.at(7)->Children.back()->Length, 5u);
  EXPECT_EQ(Text("IP Address"), "IP Address (4 bytes) - 10.0.0.1");
  // This sequence claims a 16-byte address but holds only two bytes, so no address line follows
  // the address length.
  EXPECT_EQ(ChildTexts(tree.Roots.at(0)->Children.at(9).get()),
            (std::vector<std::string>{"Type (2 bytes) - 0x0003 (Sequence)", "Length (2 bytes) - 7",
                                      "Address Length (1 byte) - 16"}));
  // The "(" selects the field line rather than the TLV's branch line; 0xFFFFFFFE reads as signed
  // -2.
  EXPECT_EQ(Text("Next Multicast Sequence ("), "Next Multicast Sequence (4 bytes) - -2");
  EXPECT_EQ(ChildTexts(tree.Roots.at(0)->Children.at(11).get()).size(), 2u);
  EXPECT_FALSE(c.Truncated);
}

// Opcode 6 is IPX/SAP in the tree but IPX-SAP in the summary. Unknown opcode 9 adds nothing after
// /EIGRP, though its tree says Unknown.
TEST_F(EIGRP, Opcodes) {
  const struct {
    uint8_t opcode;
    const char* tree;
    const char* summary;
  } cases[] = {
      {1, "Update", "/EIGRP/Update"}, {2, "Request", "/EIGRP/Request"},
      {3, "Query", "/EIGRP/Query"},   {4, "Reply", "/EIGRP/Reply"},
      {5, "Hello", "/EIGRP/Hello"},   {6, "IPX/SAP Update", "/EIGRP/IPX-SAP Update"},
      {9, "Unknown", "/EIGRP"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Summary(EIGRPSummary, Packet(k.opcode, {})), k.summary);
    EXPECT_TRUE(StackHas(ProtoEIGRP));
    Lines(EIGRPTree, Packet(k.opcode, {}));
    EXPECT_EQ(Text("OpCode"), "OpCode (1 byte) - " + std::to_string(k.opcode) + " " + k.tree);
  }
  // The IPv6 summary leaves out the /EIGRP layer and gives an empty string for an unknown opcode.
  EXPECT_EQ(Summary(EIGRPOverIPv6Summary, Packet(6, {})), "/IPX-SAP Update");
  EXPECT_EQ(Summary(EIGRPOverIPv6Summary, Packet(9, {})), "");
  // A single byte still names the layer in the summary. Nineteen bytes, one short of the fixed
  // header, give no tree lines at all.
  EXPECT_EQ(Summary(EIGRPSummary, {2}), "/EIGRP");
  EXPECT_TRUE(Lines(EIGRPTree, Bytes(19, 2)).empty());
  EXPECT_FALSE(c.Truncated);
}

// The walk stops at a TLV shorter than its own header or longer than the
// bytes left; the TLVs before it stay.
TEST_F(EIGRP, TlvWalkEnds) {
  // Each case counts TLV children after the seven header fields. Lengths 0 and 3 are under the
  // 4-byte header, 9 claims more than the 8 bytes left, and 0xFFFF stops the walk before any TLV.
  // A trailing bare header with Length 4 adds no child, and a 10-byte route TLV followed by a
  // sequence leaves just one.
  const Bytes sequence = Tlv(0x0005, {0, 0, 0, 1});
  struct Case {
    const char* name;
    Bytes packet;
    size_t tlvs;
  } cases[] = {
      {"both", Packet(1, {sequence, sequence}), 2},
      {"length 0", Packet(1, {sequence, Tlv(5, {0, 0, 0, 1}, 0), sequence}), 1},
      {"length 3", Packet(1, {sequence, Tlv(5, {0, 0, 0, 1}, 3), sequence}), 1},
      {"length past the end", Packet(1, {sequence, Tlv(5, {0, 0, 0, 1}, 9)}), 1},
      {"length 0xFFFF", Packet(1, {Tlv(5, {0, 0, 0, 1}, 0xFFFF)}), 0},
      {"four bytes left", Packet(1, {sequence, {0, 5, 0, 4}}), 1},
      // A field past the TLV's end ends the branch.
      {"route shorter than its fields", Packet(1, {Tlv(0x0102, Bytes(10, 1)), sequence}), 1},
  };
  for (const auto& k : cases) {
    Lines(EIGRPTree, k.packet);
    EXPECT_EQ(tree.Roots.at(0)->Children.size(), 7 + k.tlvs) << k.name;
  }
}

// Variants of a packet holding parameters, both route kinds, a software version and a sequence are
// each decoded. There are no expectations, so the test rests on every decode ending without a
// fault.
TEST_F(EIGRP, MalformedVariantsEndCleanly) {
  const Bytes external = Tlv(0x0103, Concat({Bytes(24, 1), Metric(1, 2), {16, 172, 20}}));
  for (const Bytes& m : MalformedVariants(
           Packet(1, {Tlv(0x0001, {1, 0, 1, 0, 0, 0, 0, 15}), InternalRoute(24, {10, 40, 1}),
                      external, Tlv(0x0004, {12, 3, 1, 2}), Tlv(0x0003, {4, 10, 0, 0, 1})})))
    Lines(EIGRPTree, m);
}

}  // namespace
}  // namespace kestle::test
