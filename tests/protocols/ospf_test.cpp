#include "protocols/ospf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using OSPF = ServiceFixture;

// A version 2 packet: the 24-byte header (Packet Length covering the body
// unless given) and the body.
Bytes Packet(uint8_t type, const Bytes& body, int length = -1, uint8_t version = 2) {
  FrameBuilder b;
  b.u8(version)
      .u8(type)
      .be16(length >= 0 ? static_cast<uint16_t>(length) : static_cast<uint16_t>(24 + body.size()))
      .ipv4("10.255.0.1")
      .ipv4("0.0.0.0")
      .be16(0xF19E)
      .be16(0)
      .raw({0, 1, 2, 3, 0xA4, 0xB5, 0xC6, 0xD7});
  return Concat({b.bytes(), body});
}

Bytes Hello(const std::vector<std::string>& neighbours) {
  FrameBuilder b;
  b.ipv4("255.255.255.0").be16(10).u8(0x02).u8(1).be32(40).ipv4("192.168.10.253").ipv4("0.0.0.0");
  for (const auto& n : neighbours) b.ipv4(n);
  return b.bytes();
}

Bytes LsaHeader(uint8_t type, uint16_t length, uint16_t age = 1, uint8_t options = 0x22) {
  return FrameBuilder()
      .be16(age)
      .u8(options)
      .u8(type)
      .ipv4("10.255.0.1")
      .ipv4("10.255.0.2")
      .be32(0x80000007)
      .be16(0x5FAF)
      .be16(length);
}

// An advertisement whose Length covers its body.
Bytes Lsa(uint8_t type, const Bytes& body) {
  return Concat({LsaHeader(type, static_cast<uint16_t>(20 + body.size())), body});
}

Bytes Update(std::initializer_list<Bytes> lsas) {
  Bytes body = FrameBuilder().be32(static_cast<uint32_t>(lsas.size()));
  for (const auto& l : lsas) body = Concat({body, l});
  return Packet(4, body);
}

Bytes RouterLink(std::string_view id, uint8_t type, uint8_t tos, uint16_t metric) {
  FrameBuilder b;
  b.ipv4(id).ipv4("255.255.255.0").u8(type).u8(tos).be16(metric);
  for (uint8_t i = 0; i < tos; ++i) b.u8(i + 1).u8(0).be16(7);
  return b.bytes();
}

Bytes RouterLsa(std::initializer_list<Bytes> links) {
  Bytes body = FrameBuilder().u8(0x01).u8(0).be16(static_cast<uint16_t>(links.size()));
  for (const auto& l : links) body = Concat({body, l});
  return Lsa(1, body);
}

TEST_F(OSPF, HelloTree) {
  const auto lines = Lines(OSPFTree, Packet(1, Hello({"10.255.0.1", "10.255.0.3"})));
  const std::vector<std::string> want = {
      "0+52 Open Shortest Path First (OSPF) - Hello",
      "  0+24 OSPF Header (24 bytes)",
      "    0+1 Version Number (1 byte) - 2",
      "    1+1 Type (1 byte) - 1 (Hello)",
      "    2+2 Packet Length (2 bytes) - 52",
      "    4+4 Router ID (4 bytes) - 10.255.0.1",
      "    8+4 Area ID (4 bytes) - 0.0.0.0",
      "    12+2 Checksum (2 bytes) - 0xF19E",
      "    14+2 Authentication type (2 bytes) - 0 (No authentication)",
      "    16+8 Authentication (8 bytes) - 0x00010203A4B5C6D7",
      "  24+28 OSPF Hello (28 bytes)",
      "    24+4 Network Mask (4 bytes) - 0xFFFFFF00",
      "    28+2 Hello Interval (2 bytes) - 10",
      "    30+1 OSPF Options (1 byte) - 0x02 (E)",
      "    31+1 Router Priority (1 byte) - 1",
      "    32+4 Router Dead Interval (4 bytes) - 40 seconds ",
      "    36+4 Designated Router (4 bytes) - 192.168.10.253",
      "    40+4 Backup Designated Router (4 bytes) - 0.0.0.0",
      "    44+8 Neighbors 10.255.0.1,10.255.0.3",
      "      44+4 Neighbor (4 bytes) - 10.255.0.1",
      "      48+4 Neighbor (4 bytes) - 10.255.0.3",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
  EXPECT_EQ(Summary(OSPFSummary, Packet(1, Hello({}))), "/OSPF/Hello");
  EXPECT_TRUE(StackHas(ProtoOSPF));
}

// The neighbours the Packet Length declares, at most 32; the Hello item
// keeps the declared length.
TEST_F(OSPF, HelloNeighbours) {
  Lines(OSPFTree, Packet(1, Hello({})));
  EXPECT_FALSE(Has("Neighbor"));
  EXPECT_EQ(ChildTexts(Find("OSPF Hello")).size(), 7u);

  std::vector<std::string> many;
  for (int i = 1; i <= 40; ++i) many.push_back("10.0.0." + std::to_string(i));
  Lines(OSPFTree, Packet(1, Hello(many)));
  const DetailNode* list = Find("Neighbors ");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Children.size(), 32u);
  EXPECT_EQ(list->Length, 128u);
  EXPECT_EQ(Find("OSPF Hello")->Length, 20u + 160u);
  EXPECT_TRUE(list->Text.ends_with(",10.0.0.32"));

  // A Packet Length that leaves out the last neighbour.
  Lines(OSPFTree, Packet(1, Hello({"10.0.0.1", "10.0.0.2"}), 48));
  EXPECT_EQ(Text("Neighbors"), "Neighbors 10.0.0.1");
  EXPECT_FALSE(c.Truncated);
}

TEST_F(OSPF, OptionTexts) {
  const std::pair<uint8_t, std::string> cases[] = {
      {0x42, "0x42 (O,E)"},
      {0x80, "0x80"},
      {0x00, "0x00"},
      {0x22, "0x22 (DC,E)"},
      {0x7F, "0x7F (O,DC,EA,NP,MC,E,DN)"},
  };
  for (const auto& [options, text] : cases) {
    Lines(OSPFTree, Packet(5, LsaHeader(1, 48, 0, options)));
    EXPECT_EQ(Text("Options"), "Options (1 byte) - " + text);
  }
  // An age of 0 has no duration text.
  EXPECT_EQ(Text("Link State Age"), "Link State Age (2 bytes) - ");
}

TEST_F(OSPF, LinkStateUpdateTree) {
  const Bytes network =
      Lsa(2, FrameBuilder().ipv4("255.255.255.0").ipv4("10.255.0.1").ipv4("10.255.0.2"));
  const Bytes external = Lsa(
      5, FrameBuilder().ipv4("255.255.0.0").be32(0x80000014).ipv4("192.168.10.1").be32(0xCAFE0001));
  const auto lines = Lines(OSPFTree, Update({RouterLsa({RouterLink("192.168.10.253", 2, 1, 10),
                                                        RouterLink("10.255.0.1", 3, 0, 1)}),
                                             network, external, Lsa(10, Bytes(8, 0xAB))}));
  const std::vector<std::string> want = {
      "0+176 Open Shortest Path First (OSPF) - Link State Update",
      "  0+24 OSPF Header (24 bytes)",
      "    0+1 Version Number (1 byte) - 2",
      "    1+1 Type (1 byte) - 4 (Link State Update)",
      "    2+2 Packet Length (2 bytes) - 176",
      "    4+4 Router ID (4 bytes) - 10.255.0.1",
      "    8+4 Area ID (4 bytes) - 0.0.0.0",
      "    12+2 Checksum (2 bytes) - 0xF19E",
      "    14+2 Authentication type (2 bytes) - 0 (No authentication)",
      "    16+8 Authentication (8 bytes) - 0x00010203A4B5C6D7",
      "  24+152 OSPF Link State Update (152 bytes)",
      "    24+4 Number of LSAs (4 bytes) - 4",
      "    28+52 LSA (Router-LSA)",
      "      28+2 Link State Age (2 bytes) - 1 second ",
      "      30+1 Options (1 byte) - 0x22 (DC,E)",
      "      31+1 Link State Type (1 byte) - 1 (Router-LSA)",
      "      32+4 Link State ID (4 bytes) - 10.255.0.1",
      "      36+4 Advertising Router ID (4 bytes) - 10.255.0.2",
      "      40+4 Link State Sequence No. (4 bytes) - 2147483655",
      "      44+2 Checksum (2 bytes) - 0x5FAF",
      "      46+2 Length (2 bytes) - 52",
      "      48+1 Flags (1 byte) - 0x01",
      "      50+2 Number of Links (2 bytes) - 2",
      "      52+16 Link 1 Transit Network (16 bytes)",
      "        52+4 Link ID (4 bytes) - 192.168.10.253",
      "        56+4 Link Data (4 bytes) - 255.255.255.0",
      "        60+1 Link Type (1 byte) - 2 (Transit Network)",
      "        61+1 Number of TOS Metrics (1 byte) - 1",
      "        62+2 TOS 0 Metric (2 bytes) - 10",
      "      68+12 Link 2 Stub Network (12 bytes)",
      "        68+4 Link ID (4 bytes) - 10.255.0.1",
      "        72+4 Link Data (4 bytes) - 255.255.255.0",
      "        76+1 Link Type (1 byte) - 3 (Stub Network)",
      "        77+1 Number of TOS Metrics (1 byte) - 0",
      "        78+2 TOS 0 Metric (2 bytes) - 1",
      "    80+32 LSA (Network-LSA)",
      "      80+2 Link State Age (2 bytes) - 1 second ",
      "      82+1 Options (1 byte) - 0x22 (DC,E)",
      "      83+1 Link State Type (1 byte) - 2 (Network-LSA)",
      "      84+4 Link State ID (4 bytes) - 10.255.0.1",
      "      88+4 Advertising Router ID (4 bytes) - 10.255.0.2",
      "      92+4 Link State Sequence No. (4 bytes) - 2147483655",
      "      96+2 Checksum (2 bytes) - 0x5FAF",
      "      98+2 Length (2 bytes) - 32",
      "      100+4 Network Mask (4 bytes) - 255.255.255.0",
      "      104+4 Attached Router ID (4 bytes) - 10.255.0.1",
      "      108+4 Attached Router ID (4 bytes) - 10.255.0.2",
      "    112+36 LSA (AS-External-LSA)",
      "      112+2 Link State Age (2 bytes) - 1 second ",
      "      114+1 Options (1 byte) - 0x22 (DC,E)",
      "      115+1 Link State Type (1 byte) - 5 (AS-External-LSA)",
      "      116+4 Link State ID (4 bytes) - 10.255.0.1",
      "      120+4 Advertising Router ID (4 bytes) - 10.255.0.2",
      "      124+4 Link State Sequence No. (4 bytes) - 2147483655",
      "      128+2 Checksum (2 bytes) - 0x5FAF",
      "      130+2 Length (2 bytes) - 36",
      "      132+4 Network Mask (4 bytes) - 255.255.0.0",
      "      136+1 External Metric Type (1 bit) - 0x80 (Type 2)",
      "      137+3 Metric (3 bytes) - 20",
      "      140+4 Forwarding Address (4 bytes) - 192.168.10.1",
      "      144+4 External Route Tag (4 bytes) - 0xCAFE0001",
      "    148+28 LSA (Opaque-LSA, Area-local scope)",
      "      148+2 Link State Age (2 bytes) - 1 second ",
      "      150+1 Options (1 byte) - 0x22 (DC,E)",
      "      151+1 Link State Type (1 byte) - 10 (Opaque-LSA, Area-local scope)",
      "      152+4 Link State ID (4 bytes) - 10.255.0.1",
      "      156+4 Advertising Router ID (4 bytes) - 10.255.0.2",
      "      160+4 Link State Sequence No. (4 bytes) - 2147483655",
      "      164+2 Checksum (2 bytes) - 0x5FAF",
      "      166+2 Length (2 bytes) - 28",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
  EXPECT_EQ(Summary(OSPFSummary, Update({})), "/OSPF/LS Update");
}

// Database descriptions and acknowledgements list headers 20 bytes apart
// whatever their Length says, without bodies.
TEST_F(OSPF, HeaderListsStepByTwenty) {
  const Bytes headers = Concat({LsaHeader(1, 48), LsaHeader(2, 32)});
  Lines(OSPFTree,
        Packet(2, Concat({FrameBuilder().be16(1500).u8(0x42).u8(0x07).be32(0xFFFFFFFE), headers})));
  EXPECT_EQ(
      ChildTexts(Find("OSPF Database Description")),
      (std::vector<std::string>{"Interface MTU (2 bytes) - 1500", "OSPF Options (1 byte) - 0x42",
                                "OSPF Flags (1 byte) - 0x07", "DD Sequence Number (4 bytes) - -2",
                                "LSA (Router-LSA)", "LSA (Network-LSA)"}));
  EXPECT_EQ(Find("LSA (Network-LSA)")->Offset - kUdpPayloadAt, 52u);
  EXPECT_EQ(Find("LSA (Router-LSA)")->Children.size(), 8u);

  Lines(OSPFTree, Packet(5, headers));
  EXPECT_EQ(ChildTexts(Find("OSPF LS Acknowledgement")),
            (std::vector<std::string>{"LSA (Router-LSA)", "LSA (Network-LSA)"}));
  EXPECT_EQ(Find("LSA (Network-LSA)")->Offset - kUdpPayloadAt, 44u);
  EXPECT_EQ(Text("Open"), "Open Shortest Path First (OSPF) - Link State Acknowledgement");
  EXPECT_FALSE(c.Truncated);
}

TEST_F(OSPF, TypeNames) {
  const struct {
    uint8_t type;
    const char* tree;
    const char* summary;
    const char* body;  // "" = no body item
  } cases[] = {
      {1, "Hello", "/OSPF/Hello", "OSPF Hello"},
      {2, "Database Description", "/OSPF/DB Description", "OSPF Database Description"},
      {3, "Link State Request", "/OSPF/LS Request", ""},
      {4, "Link State Update", "/OSPF/LS Update", "OSPF Link State Update"},
      {5, "Link State Acknowledgement", "/OSPF/LS Acknowledgement", "OSPF LS Acknowledgement"},
      {7, "Unknown", "/OSPF/Unknown", ""},
  };
  for (const auto& k : cases) {
    const Bytes packet = Packet(k.type, Bytes(20, 0));
    EXPECT_EQ(Summary(OSPFSummary, packet), k.summary);
    const auto lines = Lines(OSPFTree, packet);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "0+44 Open Shortest Path First (OSPF) - " + std::string(k.tree));
    EXPECT_EQ(Text("Type"), "Type (1 byte) - " + std::to_string(k.type) + " (" + k.tree + ")");
    const auto top = ChildTexts(tree.Roots.at(0).get());
    EXPECT_EQ(top.size(), *k.body ? 2u : 1u) << k.tree;
    if (*k.body) {
      EXPECT_TRUE(top.back().starts_with(k.body)) << top.back();
    }
  }
  // Over IPv6 the type's word alone.
  EXPECT_EQ(Summary(OSPFOverIPv6Summary, Packet(1, {})), "/Hello");
  EXPECT_TRUE(StackHas(ProtoOSPF));
  // No bytes for the type: no word.
  EXPECT_EQ(Summary(OSPFSummary, {2}), "/OSPF");
  EXPECT_FALSE(c.Truncated);
}

// Version 3 has a 16-byte header of its own; its body is not decoded.
// Other versions show the version 2 header alone.
TEST_F(OSPF, OtherVersionsShowTheHeaderOnly) {
  const Bytes v3 = FrameBuilder()
                       .u8(3)
                       .u8(1)
                       .be16(36)
                       .ipv4("1.1.1.1")
                       .ipv4("0.0.0.1")
                       .be16(0xFB86)
                       .u8(5)
                       .u8(0)
                       .be32(4)
                       .zeros(16);
  const std::vector<std::string> want = {
      "0+36 Open Shortest Path First (OSPF) - Hello",
      "  0+16 OSPF Header (16 bytes)",
      "    0+1 Version Number (1 byte) - 3",
      "    1+1 Type (1 byte) - 1 (Hello)",
      "    2+2 Packet Length (2 bytes) - 36",
      "    4+4 Router ID (4 bytes) - 1.1.1.1",
      "    8+4 Area ID (4 bytes) - 0.0.0.1",
      "    12+2 Checksum (2 bytes) - 0xFB86",
      "    14+1 Instance ID (1 byte) - 5",
      "    15+1 Reserved (1 byte)",
  };
  EXPECT_EQ(Lines(OSPFTree, v3), want);
  EXPECT_FALSE(c.Truncated);
  EXPECT_EQ(Lines(OSPFTree, Bytes(v3.begin(), v3.begin() + 20)).size(), want.size());
  EXPECT_TRUE(Lines(OSPFTree, Bytes(v3.begin(), v3.begin() + 15)).empty());

  const auto v1 = Lines(OSPFTree, Packet(1, Hello({"10.0.0.1"}), -1, 1));
  ASSERT_EQ(v1.size(), 10u);
  EXPECT_EQ(v1.back(), "    16+8 Authentication (8 bytes) - 0x00010203A4B5C6D7");
  EXPECT_TRUE(Lines(OSPFTree, Bytes(23, 2)).empty());
}

// The walks end at the Packet Length, at an advertisement whose Length
// would not move on or runs past the body, and at the bytes captured.
TEST_F(OSPF, WalksEndAtTheEnd) {
  const Bytes router = RouterLsa({RouterLink("10.0.0.1", 1, 0, 1)});  // 36 bytes
  const Bytes header = LsaHeader(2, 20);
  struct Case {
    const char* name;
    Bytes packet;
    size_t lsas;
    bool truncated;
  } cases[] = {
      {"whole", Update({router, header}), 2, false},
      {"packet length ends before the second",
       Packet(4, Concat({{0, 0, 0, 2}, router, header}), 64), 1, false},
      {"length 0 is the last", Update({Concat({LsaHeader(1, 0), Bytes(4, 0)}), header}), 1, false},
      {"length 19 is the last", Update({LsaHeader(3, 19), header}), 1, false},
      {"length past the body", Update({LsaHeader(2, 0xFFFF), header}), 1, false},
      {"link count past the advertisement",
       Update({Lsa(1, FrameBuilder().be16(0).be16(0xFFFF).raw(RouterLink("1.1.1.1", 1, 0, 1))),
               header}),
       2, false},
      {"TOS count past the advertisement",
       Update(
           {Lsa(1,
                FrameBuilder().be16(0).be16(2).ipv4("1.1.1.1").ipv4("0.0.0.0").u8(1).u8(0xFF).be16(
                    1)),
            header}),
       2, false},
      {"external cut short", Update({Lsa(5, Bytes(8, 0)), header}), 1, true},
      {"packet length past the bytes", Packet(4, Concat({{0, 0, 0, 2}, router}), 0xFFFF), 1, true},
      {"packet length 0", Packet(4, Concat({{0, 0, 0, 2}, router}), 0), 0, true},
  };
  for (const auto& k : cases) {
    Lines(OSPFTree, k.packet);
    const DetailNode* update = Find("OSPF Link State Update");
    size_t n = 0;
    if (update)
      for (const auto& line : update->Children) n += line->Text.starts_with("LSA (");
    EXPECT_EQ(n, k.lsas) << k.name;
    EXPECT_EQ(c.Truncated, k.truncated) << k.name;
  }
  // The links that fit: one of the 0xFFFF counted, none whose TOS entries
  // run past the advertisement's end.
  Lines(OSPFTree, cases[5].packet);
  EXPECT_TRUE(Has("Link 1 Point to Point"));
  EXPECT_FALSE(Has("Link 2"));
  Lines(OSPFTree, cases[6].packet);
  EXPECT_EQ(Find("Link 1")->Length, 12u);
}

TEST_F(OSPF, MalformedVariantsEndCleanly) {
  for (const Bytes& m :
       MalformedVariants(Update({RouterLsa({RouterLink("10.0.0.1", 2, 1, 10)}),
                                 Lsa(2, FrameBuilder().ipv4("255.255.255.0").ipv4("10.0.0.1")),
                                 Lsa(5, Bytes(16, 0x80))})))
    Lines(OSPFTree, m);
  for (const Bytes& m : MalformedVariants(Packet(1, Hello({"10.0.0.1", "10.0.0.2"}))))
    Lines(OSPFTree, m);
  for (const Bytes& m : MalformedVariants(Packet(2, Concat({Bytes(8, 0), LsaHeader(1, 48)}))))
    Lines(OSPFTree, m);
}

}  // namespace
}  // namespace kestle::test
