/*
 * Checks the CDP summary and detail-tree decoders against packets built in place: a four-byte
 * header, then type-length-value items whose length counts their own four header bytes. The
 * helpers below compose these packets with FrameBuilder. Each test hands a packet to Summary or
 * Lines from ServiceFixture, then reads the result through Text, Find or tree.Walk. The cases
 * cover exact line texts and offsets, value alignment in the shown tree, address lists bounded by
 * their own TLV, and how zero, short, overlong and malformed lengths end the walk.
 */
#include "protocols/cdp.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using CDP = ServiceFixture;

// Type and length are big-endian, and the length adds the 4 header bytes to the value. For
// example, Tlv(1, Chars("switch1")) gets length 4 + 7 = 11, the "Length (2 bytes) - 11" line
// HeaderAndTextTlvs expects.
Bytes Tlv(uint16_t type, const Bytes& value) {
  return FrameBuilder().be16(type).be16(static_cast<uint16_t>(4 + value.size())).raw(value);
}
// Adds no terminator, so the value is exactly s.size() bytes. "switch1" gives the 7-byte Device ID
// value in the tree.
Bytes Chars(std::string_view s) { return FrameBuilder().text(s).bytes(); }
// Packet({}) is the bare 4-byte header; TLVs follow it in the order given, back to back.
Bytes Packet(std::initializer_list<Bytes> tlvs) {
  // Version 2, TTL 180 and checksum 0xB52E, the three header lines HeaderAndTextTlvs expects at
  // offsets 0, 1 and 2.
  Bytes p = {2, 180, 0xB5, 0x2E};
  for (const auto& t : tlvs) p.insert(p.end(), t.begin(), t.end());
  return p;
}
// An address entry: NLPID IP with a 4-byte address.
Bytes IpAddress(std::string_view a) {
  // The be16(4) is the address length the decoder checks against the TLV's end. The last
  // AddressesEndWithTheirTlv case sets it to 200 in place of this helper.
  return FrameBuilder().u8(1).u8(1).u8(0xCC).be16(4).ipv4(a).bytes();
}
// The count is written independently of the entries passed, so a packet can claim more addresses
// than it holds.
Bytes Addresses(uint32_t count, std::initializer_list<Bytes> entries) {
  FrameBuilder b;
  b.be32(count);
  for (const auto& e : entries) b.raw(e);
  return Tlv(2, b.bytes());
}

// A header-only packet still names the protocol in the summary and pushes the CDP id onto the
// stack.
TEST_F(CDP, SummaryNamesTheProtocol) {
  EXPECT_EQ(Summary(CDPSummary, Packet({})), "/CDP");
  EXPECT_TRUE(StackHas(ProtoCDP));
}

TEST_F(CDP, HeaderAndTextTlvs) {
  // Each line reads "offset+length", and each item spans its whole TLV. The root covers 4 + 11 + 9
  // + 6 + 5 = 35 bytes; Port ID starts at 4 + 11 = 15.
  const auto lines = Lines(CDPTree, Packet({Tlv(1, Chars("switch1")), Tlv(3, Chars("Fa0/3")),
                                            Tlv(10, {0, 10}), Tlv(11, {1})}));
  const std::vector<std::string> want = {
      "0+35 Cisco Discovery Protocol (CDP)",
      "  0+1 Version (1 byte) - 2",
      "  1+1 Time to Live (1 byte) - 180",
      "  2+2 Checksum (2 bytes) - 0xB52E",
      "  4+11 Device ID: switch1",
      "    4+2 Type (2 bytes) - 0x0001 (Device ID)",
      "    6+2 Length (2 bytes) - 11",
      "    8+7 Device ID (7 bytes) - switch1",
      "  15+9 Port ID: Fa0/3",
      "    15+2 Type (2 bytes) - 0x0003 (Port ID)",
      "    17+2 Length (2 bytes) - 9",
      "    19+5 Port ID (5 bytes) - Fa0/3",
      "  24+6 Native VLAN: 10",
      "    24+2 Type (2 bytes) - 0x000A (Native VLAN)",
      "    26+2 Length (2 bytes) - 6",
      "    28+2 Native VLAN (2 bytes) - 10",
      "  30+5 Duplex Mode: Full",
      "    30+2 Type (2 bytes) - 0x000B (Duplex Mode)",
      "    32+2 Length (2 bytes) - 5",
      "    34+1 Duplex Mode (1 byte) - Full",
  };
  EXPECT_EQ(lines, want);
}

// In the shown tree the value stands at column 50 after the label and its
// length.
TEST_F(CDP, ValuesAlignedInTheShownTree) {
  // A non-print tree is swapped in for one CDPTree call to get the shown layout. c.Tree is reset
  // afterwards so the context stops pointing at a local that dies with the test.
  AtMessage(Packet({Tlv(1, Chars("switch1"))}));
  DetailTree shown(false);
  c.Tree = &shown;
  CDPTree(c, nullptr);
  c.Tree = nullptr;
  ASSERT_EQ(shown.Roots.size(), 1u);
  const DetailNode& item = *shown.Roots[0]->Children.back();
  EXPECT_EQ(item.Text, "Device ID: switch1");
  // "Device ID (7 bytes)" is 19 characters, and 31 spaces bring the value to column 50.
  EXPECT_EQ(item.Children.back()->Text, "Device ID (7 bytes)" + std::string(31, ' ') + "switch1");
}

TEST_F(CDP, TwoAddressesTitleTheirTlv) {
  Lines(CDPTree, Packet({Addresses(2, {IpAddress("192.168.10.250"), IpAddress("10.0.0.1")})}));
  // The Addresses title joins every address with a comma and no space. Each entry gets its own "IP
  // Adddress:" item, picked out here by a longer prefix.
  EXPECT_EQ(Text("Addresses"), "Addresses: 192.168.10.250,10.0.0.1");
  EXPECT_EQ(Text("IP Adddress: 10"), "IP Adddress: 10.0.0.1");
  EXPECT_EQ(Text("IP Address"), "IP Address (4 bytes) - 192.168.10.250");
}

// The count and every length are bounded by the TLV, not by the packet.
TEST_F(CDP, AddressesEndWithTheirTlv) {
  // Every case expects the address loop to stop at the Addresses TLV's end, whatever the count
  // says.
  struct Case {
    const char* name;
    Bytes packet;
    int addresses;  // "IP Adddress" items shown
  } cases[] = {
      {"count larger than the entries", Packet({Addresses(1000, {IpAddress("10.0.0.1")})}), 1},
      {"count 0xFFFFFFFF", Packet({Addresses(0xFFFFFFFF, {IpAddress("10.0.0.1")})}), 1},
      // The second entry lies in the next TLV's bytes: not read as an address.
      {"entry past its TLV",
       Packet({Addresses(2, {IpAddress("10.0.0.1")}), Tlv(1, IpAddress("10.0.0.2"))}), 1},
      {"address length past the TLV",
       Packet({Addresses(1, {FrameBuilder().u8(1).u8(1).u8(0xCC).be16(200).ipv4("10.0.0.1")})}), 0},
  };
  // Lines rebuilds the tree for each case, so the count covers only that case's packet.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Lines(CDPTree, k.packet);
    int n = 0;
    tree.Walk([&](const DetailNode& d, int) { n += d.Text.starts_with("IP Adddress"); });
    EXPECT_EQ(n, k.addresses);
  }
}

TEST_F(CDP, CapabilityLines) {
  // 0x29 is binary 101001, so bits 0, 3 and 5 are set. That gives the "1" marks in children 0, 3
  // and 5 and the "0" in child 6, with one child per bit 0 to 6.
  Lines(CDPTree, Packet({Tlv(4, {0, 0, 0, 0x29})}));
  const DetailNode* caps = Find("Capabilities (4 bytes)");
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(caps->Text, "Capabilities (4 bytes) - 0x00000029");
  ASSERT_EQ(caps->Children.size(), 7u);
  EXPECT_EQ(caps->Children[0]->Text,
            "  .... .... .... .... .... .... .... ...1 Performs level 3 routing");
  EXPECT_EQ(caps->Children[3]->Text,
            "  .... .... .... .... .... .... .... 1... Performs level 2 switching");
  EXPECT_EQ(caps->Children[5]->Text,
            "  .... .... .... .... .... .... ..1. .... Does not forward IGMP report packets");
  EXPECT_EQ(caps->Children[6]->Text,
            "  .... .... .... .... .... .... .0.. .... Does not provide level 1 functionality");
}

TEST_F(CDP, SoftwareVersionLines) {
  Lines(CDPTree, Packet({Tlv(5, Chars("Cisco IOS Software, C2960 Software, Version 15.0(2)SE11\n"
                                      "Technical Support\nCopyright (c) 1986-2017"))}));
  // The title takes the version text after ", Version " up to the end of the first line.
  EXPECT_EQ(Text("Software Version:"), "Software Version:  15.0(2)SE11");
  const DetailNode* item = Find("Software Version:");
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->Children.size(), 5u);
  // Each later line of the value gets its own child, prefixed with " - ", in the order the lines
  // appear.
  EXPECT_EQ(item->Children[3]->Text, " - Technical Support");
  EXPECT_EQ(item->Children[4]->Text, " - Copyright (c) 1986-2017");
}

TEST_F(CDP, OtherValueTlvs) {
  Lines(CDPTree, Packet({Tlv(8, {0, 0, 0x0C, 0x01, 0x12, 0, 0}), Tlv(14, {1, 0, 100}),
                         Tlv(16, {0x1F, 0x40}), Tlv(0x99, {1, 2})}));
  // The OUI is printed as 3 bytes, the ID as 2, and the power as 0x1F40 = 8000. Type 0x99 has no
  // entry and falls to an "Unknown" item.
  EXPECT_EQ(Text("Protocol Hello:"), "Protocol Hello: OUI=0x00000C,ID=0x0112");
  EXPECT_EQ(Text("Appliance ID:"), "Appliance ID: VLAN 100");
  EXPECT_EQ(Text("Power Consumption:"), "Power Consumption: 8000");
  const DetailNode* unknown = Find("Unknown");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->Children.size(), 2u);
}

TEST_F(CDP, TlvWalkEnds) {
  struct Case {
    const char* name;
    Bytes packet;
    std::vector<std::string> titles;  // the TLV items shown
  } cases[] = {
      {"length past the end",
       Concat({Packet({Tlv(1, Chars("a"))}), {0, 6, 0, 40, 'x'}}),
       {"Device ID: a"}},
      {"length 0", Concat({Packet({}), {0, 1, 0, 0, 'x'}, Tlv(1, Chars("a"))}), {}},
      // Shorter than its own header: shown without a value, the walk ends.
      {"length 2", Concat({Packet({}), {0, 1, 0, 2}, Tlv(1, Chars("a"))}), {"Device ID"}},
      {"type 0 is passed over", Packet({Tlv(0, {1, 2}), Tlv(1, Chars("a"))}), {"Device ID: a"}},
      {"empty value at the end",
       Packet({Tlv(1, Chars("a")), Tlv(6, {})}),
       {"Device ID: a", "Platform"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Lines(CDPTree, k.packet);
    std::vector<std::string> titles;
    // Only children with sub-lines count as TLV items, which skips the leaf Version, TTL and
    // Checksum lines.
    for (const auto& child : tree.Roots[0]->Children)
      if (child->HasChildren()) titles.push_back(child->Text);
    EXPECT_EQ(titles, k.titles);
  }
}

TEST_F(CDP, MalformedVariantsEndCleanly) {
  const Bytes good =
      Packet({Tlv(1, Chars("sw1")), Addresses(2, {IpAddress("10.0.0.1"), IpAddress("10.0.0.2")}),
              Tlv(4, {0, 0, 0, 0x29}), Tlv(5, Chars("a, Version 1\nb")), Tlv(8, {0, 0, 0x0C, 1, 2}),
              Tlv(14, {1, 0, 100}), Tlv(16, {0, 1})});
  // Each variant the helper derives from the well-formed packet runs through both passes. The test
  // adds no expectations of its own.
  for (const auto& m : MalformedVariants(good)) {
    Summary(CDPSummary, m);
    Lines(CDPTree, m);
  }
}

}  // namespace
}  // namespace kestle::test
