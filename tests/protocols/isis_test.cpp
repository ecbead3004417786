/*
 * Tests the IS-IS decoder, reached through 802.3 and LLC, on hand-built PDUs. Builders assemble
 * the common 8-byte header, then each PDU type's fixed part, then TLVs of code, length and value.
 * The size of each fixed part gives the offset where the TLVs start. Tests check summaries by PDU
 * type, full or tail tree lines of hellos, LSPs and sequence-number PDUs, and system ID texts.
 * They also check that walks over inner lengths stop within their TLV and the packet.
 */
#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/iso.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

// An IS-IS PDU behind 802.3 and LLC (SAPs FE FE).
constexpr size_t kLlcPayloadAt = kEthernetLength + 3;
// The 802.3 length field counts the 3 LLC bytes plus the PDU; kLlcPayloadAt tells the fixture
// where the PDU starts.
Bytes LlcFrame(const Bytes& pdu) {
  const Bytes body = Concat({{0xFE, 0xFE, 0x03}, pdu});
  return FrameBuilder()
      .ether("01:80:c2:00:00:14", "00:1f:6c:11:00:01", static_cast<uint16_t>(body.size()))
      .raw(body);
}

struct ISIS : ServiceFixture {
  // The fixture builds frames with LlcFrame and reads the PDU from kLlcPayloadAt.
  ISIS() : ServiceFixture(LlcFrame, kLlcPayloadAt) {}
};

const Bytes kSystem = {0x19, 0x21, 0x68, 0x01, 0x02, 0x53};  // 1921.6801.0253

enum : uint8_t { kL1Hello = 15, kP2PHello = 17, kL1Lsp = 18, kL1Csnp = 24, kL2Psnp = 27 };

// The common header: PDU type, system ID length (0 stands for 6).
Bytes Header(uint8_t type, uint8_t idLength = 0, uint8_t indicator = 27) {
  // Discriminator 0x83, length indicator, protocol ID 1, system ID length, PDU type, version 1,
  // reserved, maximum area addresses.
  return {0x83, indicator, 1, idLength, type, 1, 0, 0};
}
Bytes Tlv(uint8_t code, const Bytes& value) {
  // The length byte is value.size() cast to 8 bits, so values must stay under 256 bytes.
  return Concat({{code, static_cast<uint8_t>(value.size())}, value});
}
// A 7-byte ID, the system plus one byte, used for neighbor IDs and, with a further byte, for LSP
// IDs.
Bytes WithId(uint8_t extra) { return Concat({kSystem, {extra}}); }

Bytes LanHello(const Bytes& tlvs) {
  // The fixed part is 27 bytes: 8 header bytes, circuit type, 6-byte system, holding timer, PDU
  // length, priority and 7-byte designated IS. PDU Length is therefore 27 plus the TLVs; the 21
  // bytes of kHelloTlvs give 48.
  return Concat({Header(kL1Hello),
                 {1},
                 kSystem,
                 FrameBuilder().be16(30).be16(static_cast<uint16_t>(27 + tlvs.size())).u8(64),
                 WithId(1),
                 tlvs});
}
Bytes P2PHello(const Bytes& tlvs) {
  // A 20-byte fixed part: header, circuit type 3, system, holding timer 27, PDU length 0 and local
  // circuit ID 5.
  return Concat(
      {Header(kP2PHello, 0, 20), {3}, kSystem, FrameBuilder().be16(27).be16(0).u8(5), tlvs});
}
Bytes Lsp(const Bytes& tlvs) {
  // A 27-byte fixed part: header, PDU length 0, lifetime 1199, 8-byte LSP ID, sequence 0x1D,
  // checksum and one more byte of 3, so TLVs start at 27.
  return Concat({Header(kL1Lsp),
                 FrameBuilder().be16(0).be16(1199),
                 WithId(0),
                 {0},
                 FrameBuilder().be32(0x1D).be16(0x7A67).u8(3),
                 tlvs});
}
// An LSP entry: lifetime, LSP ID (the system, pseudonode 0, LSP number),
// sequence, checksum.
Bytes LspEntry(uint16_t lifetime, uint8_t number, uint32_t seq, uint16_t checksum) {
  // 16 bytes per entry: 2 of lifetime, 8 of LSP ID, 4 of sequence and 2 of checksum.
  return Concat({FrameBuilder().be16(lifetime),
                 WithId(0),
                 {number},
                 FrameBuilder().be32(seq).be16(checksum)});
}
Bytes Csnp(const Bytes& tlvs) {
  // A 33-byte fixed part: header, PDU length, 7-byte source ID, a start LSP ID of zeros and an end
  // LSP ID of 0xFF bytes.
  return Concat({Header(kL1Csnp, 0, 33), FrameBuilder().be16(0), WithId(0), Bytes(8, 0),
                 Bytes(8, 0xFF), tlvs});
}
Bytes Psnp(const Bytes& tlvs) {
  // A 17-byte fixed part: header, PDU length and the 7-byte source ID.
  return Concat({Header(kL2Psnp, 0, 17), FrameBuilder().be16(0), WithId(0), tlvs});
}

// 21 bytes of TLVs: area addresses (6), protocols supported (4), interface address (6) and padding
// (5).
const Bytes kHelloTlvs = Concat({Tlv(1, {3, 0x49, 0x00, 0x01}), Tlv(129, {0xCC, 0x8E}),
                                 Tlv(132, {10, 90, 0, 1}), Tlv(8, {0, 0, 0})});

TEST_F(ISIS, Summaries) {
  struct Case {
    Bytes pdu;
    std::string summary;
    bool recorded;
  } cases[] = {
      {LanHello({}), "/IS-IS L1-Hello", true},
      {Lsp({}), "/IS-IS L1-LSP", true},
      {Psnp({}), "/IS-IS L2-PSNP", true},
      {Header(0xE0 | kL1Csnp), "/IS-IS L1-CSNP", true},  // the type is the low 5 bits
      {Header(31), "/IS-IS Unknown", true},
      {{0x83, 27, 1, 0}, "/IS-IS", true},  // no PDU type in the packet
      {{}, "/ISO NL", false},
      {{0x81, 27, 1, 0, 15}, "", false},  // another network layer protocol
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.summary);
    // A 4-byte header without its type still puts IS-IS on the stack. An empty PDU or another
    // discriminator doesn't.
    EXPECT_EQ(Summary(ISISSummary, k.pdu), k.summary);
    EXPECT_EQ(StackHas(ProtoISIS), k.recorded);
  }
  // Another network layer protocol has no IS-IS branch.
  EXPECT_TRUE(Lines(ISISTree, {0x81, 27, 1, 0, 15, 1, 0, 0}).empty());
  EXPECT_TRUE(Lines(ISISTree, {}).empty());
}

TEST_F(ISIS, LanHelloTree) {
  const auto lines = Lines(ISISTree, LanHello(kHelloTlvs));
  const std::vector<std::string> want = {
      "0+48 Intra Domain Routeing Protocol (IS-IS)",
      "  0+1 Intra Domain Routeing Discriminator (1 byte) - IS-IS (0x83)",
      "  1+1 Length Indicator (1 byte) - 27",
      "  2+1 Protocol ID (1 byte) - 1",
      "  3+1 System ID Length (1 byte) - 0",
      "  4+1 PDU Type (1 byte) - L1-Hello (15)",
      "  5+1 Version (1 byte) - 1",
      "  6+1 Reserved (1 byte) - 0",
      "  7+1 Maximum Area Addresses (1 byte) - 0",
      "  8+40 L1-Hello",
      "    8+1 Circuit Type (1 byte) - Level 1 only (1)",
      "    9+6 System ID (6 bytes) - 1921.6801.0253",
      "    15+2 Holding Timer (2 bytes) - 30",
      "    17+2 PDU Length (2 bytes) - 48",
      "    19+1 Priority (1 byte) - 64",
      "    20+7 Designated IS (7 bytes) - 1921.6801.0253.01",
      "    27+6 Area Addresses",
      "      27+1 Type (1 byte) - Area Addresses (1)",
      "      28+1 Length (1 byte) - 4",
      "      29+1 Area Address Length (1 byte) - 3",
      "      30+3 Area Address (3 bytes) - 49.0001",
      "    33+4 Protocols Supported",
      "      33+1 Type (1 byte) - Protocols Supported (129)",
      "      34+1 Length (1 byte) - 2",
      "      35+2 Protocols Supported (2 bytes) - IP (0xCC),IPv6 (0x8E)",
      "    37+6 IP Interface Address",
      "      37+1 Type (1 byte) - IP Interface Address (132)",
      "      38+1 Length (1 byte) - 4",
      "      39+4 IP Address (4 bytes) - 10.90.0.1",
      "    43+5 Padding",
      "      43+1 Type (1 byte) - Padding (8)",
      "      44+1 Length (1 byte) - 3",
      "      45+3 Value (3 bytes) - 0x000000",
  };
  // Offsets follow the 27-byte fixed part, each TLV adding 2 header bytes to its value: 27+6,
  // 33+4, 37+6 and 43+5 end at 48.
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
}

// A point-to-point hello has a local circuit ID where a LAN hello has its
// priority and designated IS: its TLVs start at 20.
TEST_F(ISIS, PointToPointHelloHasItsOwnLayout) {
  const auto lines = Lines(ISISTree, P2PHello(Tlv(129, {0xCC})));
  const std::vector<std::string> want = {
      "  8+15 P2P-Hello",
      "    8+1 Circuit Type (1 byte) - Level 1 and 2 (3)",
      "    9+6 System ID (6 bytes) - 1921.6801.0253",
      "    15+2 Holding Timer (2 bytes) - 27",
      "    17+2 PDU Length (2 bytes) - 0",
      "    19+1 Local Circuit ID (1 byte) - 5",
      "    20+3 Protocols Supported",
      "      20+1 Type (1 byte) - Protocols Supported (129)",
      "      21+1 Length (1 byte) - 1",
      "      22+1 Protocols Supported (1 byte) - IP (0xCC)",
  };
  ASSERT_GE(lines.size(), want.size());
  // Only the tail is compared, from the hello node on, skipping the common header lines.
  EXPECT_EQ(std::vector<std::string>(lines.end() - want.size(), lines.end()), want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(ISIS, LspWithReachability) {
  // A virtual flag byte, then two 11-byte neighbors of 4 metric bytes and a 7-byte ID, 23 bytes in
  // all. A metric byte with 0x80 set shows Unsupported. In the default metric, 0x40 marks External
  // and the low bits give the value, so 0x40 | 20 reads 20 External.
  const Bytes isReach =
      Concat({{0}, {10, 0x80, 0x80, 0x80}, WithId(1), {0x40 | 20, 5, 0x80, 0x80}, WithId(0)});
  const Bytes ipReach = Concat({{10, 0x80, 0x80, 0x80, 10, 90, 0, 0, 255, 255, 255, 0},
                                {0x40 | 3, 0x80, 0x80, 0x80, 172, 16, 0, 0, 255, 240, 0, 0}});
  const auto lines = Lines(ISISTree, Lsp(Concat({Tlv(2, isReach), Tlv(128, ipReach)})));
  const std::vector<std::string> want = {
      "  8+70 L1-LSP",
      "    8+2 PDU Length (2 bytes) - 0",
      "    10+2 Remaining Lifetime (2 bytes) - 1199s",
      "    12+8 LSP ID (8 bytes) - 1921.6801.0253.00-00",
      "    20+4 Sequence Number (4 bytes) - 0x0000001D",
      "    27+25 IS Reachability",
      "      27+1 Type (1 byte) - IS Reachability (2)",
      "      28+1 Length (1 byte) - 23",
      "      29+1 Virtual Path Flag (1 byte) - 0",
      "      30+11 IS Neighbor: 1921.6801.0253.01",
      "        30+1 Default Metric (1 byte) - 10 Internal",
      "        31+1 Delay Metric (1 byte) - Unsupported",
      "        32+1 Expense Metric (1 byte) - Unsupported",
      "        33+1 Error Metric (1 byte) - Unsupported",
      "        34+7 IS Neighbor (7 bytes) - 1921.6801.0253.01",
      "      41+11 IS Neighbor: 1921.6801.0253.00",
      "        41+1 Default Metric (1 byte) - 20 External",
      "        42+1 Delay Metric (1 byte) - 5",
      "        43+1 Expense Metric (1 byte) - Unsupported",
      "        44+1 Error Metric (1 byte) - Unsupported",
      "        45+7 IS Neighbor (7 bytes) - 1921.6801.0253.00",
      "    52+26 IP Internal Reachability",
      "      52+1 Type (1 byte) - IP Internal Reachability (128)",
      "      53+1 Length (1 byte) - 24",
      "      54+12 IPv4 Prefix: 10.90.0.0/24",
      "        54+1 Default Metric (1 byte) - 10 Internal",
      "        55+1 Delay Metric (1 byte) - Unsupported",
      "        56+1 Expense Metric (1 byte) - Unsupported",
      "        57+1 Error Metric (1 byte) - Unsupported",
      "        58+4 IP Address (4 bytes) - 10.90.0.0",
      "        62+4 IP Mask (4 bytes) - 255.255.255.0",
      "      66+12 IPv4 Prefix: 172.16.0.0/12",
      "        66+1 Default Metric (1 byte) - 3 External",
      "        67+1 Delay Metric (1 byte) - Unsupported",
      "        68+1 Expense Metric (1 byte) - Unsupported",
      "        69+1 Error Metric (1 byte) - Unsupported",
      "        70+4 IP Address (4 bytes) - 172.16.0.0",
      "        74+4 IP Mask (4 bytes) - 255.240.0.0",
  };
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - want.size(), lines.end()), want);
  EXPECT_FALSE(c.Truncated);
}

// Sequence-number PDUs: TLVs after the fixed part, the LSP entries of each
// LSP Entries TLV within its own length, and the TLVs after it.
TEST_F(ISIS, CsnpEntriesWithinTheirTlv) {
  // Two 16-byte entries plus 2 stray bytes make a TLV of length 34. The stray bytes form no entry,
  // and the next TLV still starts at 33 + 2 + 34 = 69.
  const Bytes entries =
      Concat({LspEntry(1199, 0, 0x1D, 0x7A67), LspEntry(845, 1, 0x102, 0x1234), {0xAA, 0xBB}});
  const auto lines = Lines(ISISTree, Csnp(Concat({Tlv(9, entries), Tlv(10, {1, 2})})));
  // The entry heading right-aligns the lifetime in six characters: 1199 gets two spaces before it
  // and 845 three.
  const std::vector<std::string> want = {
      "  8+65 L1-CSNP",
      "    8+2 PDU Length (2 bytes) - 0",
      "    10+7 Source ID (7 bytes) - 1921.6801.0253.00",
      "    17+8 Start LSP ID (8 bytes) - 0000.0000.0000.00-00",
      "    25+8 End LSP ID (8 bytes) - FFFF.FFFF.FFFF.FF-FF",
      "    33+36 LSP Entries",
      "      33+1 Type (1 byte) - LSP Entries (9)",
      "      34+1 Length (1 byte) - 34",
      "      35+16 LSP Lifetime=  1199s ID= 1921.6801.0253.00-00 Seq= 0x0000001D Checksum= 0x7A67",
      "        35+2 Lifetime (2 bytes) - 1199",
      "        37+8 LSP ID (8 bytes) - 1921.6801.0253.00-00",
      "        45+4 Sequence (4 bytes) - 0x0000001D",
      "        49+2 Checksum (2 bytes) - 0x7A67",
      "      51+16 LSP Lifetime=   845s ID= 1921.6801.0253.00-01 Seq= 0x00000102 Checksum= 0x1234",
      "        51+2 Lifetime (2 bytes) - 845",
      "        53+8 LSP ID (8 bytes) - 1921.6801.0253.00-01",
      "        61+4 Sequence (4 bytes) - 0x00000102",
      "        65+2 Checksum (2 bytes) - 0x1234",
      "    69+4 Authentication",
      "      69+1 Type (1 byte) - Authentication (10)",
      "      70+1 Length (1 byte) - 2",
  };
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - want.size(), lines.end()), want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(ISIS, PsnpEntries) {
  // The 17-byte fixed part, then one 18-byte TLV holding a single entry.
  const auto lines = Lines(ISISTree, Psnp(Tlv(9, LspEntry(0, 1, 7, 0xBEEF))));
  const std::vector<std::string> want = {
      "  8+27 L2-PSNP",
      "    8+2 PDU Length (2 bytes) - 0",
      "    10+7 Source ID (7 bytes) - 1921.6801.0253.00",
      "    17+18 LSP Entries",
      "      17+1 Type (1 byte) - LSP Entries (9)",
      "      18+1 Length (1 byte) - 16",
      "      19+16 LSP Lifetime=     0s ID= 1921.6801.0253.00-01 Seq= 0x00000007 Checksum= 0xBEEF",
      "        19+2 Lifetime (2 bytes) - 0",
      "        21+8 LSP ID (8 bytes) - 1921.6801.0253.00-01",
      "        29+4 Sequence (4 bytes) - 0x00000007",
      "        33+2 Checksum (2 bytes) - 0xBEEF",
  };
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - want.size(), lines.end()), want);
}

TEST_F(ISIS, SystemIdLength) {
  // 7 bytes: the layout moves with it and the IDs show the seventh byte.
  Bytes hello = Concat({Header(kL1Hello, 7),
                        {1},
                        WithId(0x11),
                        FrameBuilder().be16(30).be16(0).u8(64),
                        WithId(0x11),
                        {2}});
  // Length 7 puts a 7-byte system ID at 9 and the holding timer at 16. The 8-byte designated IS
  // shows its eighth byte after a dash.
  Lines(ISISTree, hello);
  EXPECT_EQ(Text("System ID Length"), "System ID Length (1 byte) - 7");
  EXPECT_EQ(Text("System ID ("), "System ID (7 bytes) - 1921.6801.0253.11");
  EXPECT_EQ(Text("Holding"), "Holding Timer (2 bytes) - 30");
  EXPECT_EQ(Text("Designated"), "Designated IS (8 bytes) - 1921.6801.0253.11-02");
  // Above 8 the decode stops after the length.
  const auto lines = Lines(ISISTree, Concat({Header(kL1Hello, 9), Bytes(30, 0)}));
  // Five lines: the root and the four header fields up to System ID Length.
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines.back(), "  3+1 System ID Length (1 byte) - 9");
}

TEST_F(ISIS, SystemIdTexts) {
  AtMessage({0x00, 0x00, 0x0C, 0x12, 0x34, 0x56, 0x01, 0x00});
  // AtMessage puts these 8 bytes where ISISSystemId reads them. 6 bytes give three dotted groups,
  // 7 add ".01" and 8 add "-00".
  EXPECT_EQ(ISISSystemId(c, 0, 6), "0000.0C12.3456");
  EXPECT_EQ(ISISSystemId(c, 0, 7), "0000.0C12.3456.01");
  EXPECT_EQ(ISISSystemId(c, 0, 8), "0000.0C12.3456.01-00");
  // Lengths outside 6 to 8 give an empty text.
  EXPECT_EQ(ISISSystemId(c, 0, 5), "");
  EXPECT_EQ(ISISSystemId(c, 0, 9), "");
  EXPECT_EQ(ISISSystemId(c, 1, 8), "");  // past the end
}

// Lengths inside the TLVs that run past their TLV or the packet: the walks
// stop at the end, and no line lies outside its parent (the fixture checks).
TEST_F(ISIS, WalksStopAtTheEnd) {
  // An area address longer than its TLV.
  Lines(ISISTree, LanHello(Tlv(1, {5, 0x49, 0x00, 0x01})));
  // Area address length 5 claims more than the 3 bytes left in the 4-byte TLV, so no Area Address
  // Length line appears.
  EXPECT_TRUE(Has("Area Addresses"));
  EXPECT_FALSE(Has("Area Address Length"));
  // A TLV longer than the rest of the PDU: its header, no value.
  Lines(ISISTree, LanHello({8, 200, 0, 0, 0}));
  // Length 200 against the 3 bytes left in the PDU.
  EXPECT_EQ(Text("Length (1 byte) - 200"), "Length (1 byte) - 200");
  EXPECT_FALSE(Has("Value"));
  // LSP entries cut short by the end of the packet: the whole ones only.
  Bytes cut = Csnp(Tlv(9, Concat({LspEntry(1, 0, 1, 1), LspEntry(2, 0, 2, 2)})));
  // Cutting 3 bytes leaves the second 16-byte entry only 13, so only the first entry is shown.
  cut.resize(cut.size() - 3);
  Lines(ISISTree, cut);
  EXPECT_TRUE(Has("LSP Lifetime=     1s"));
  EXPECT_FALSE(Has("LSP Lifetime=     2s"));
}

TEST_F(ISIS, ShortPduShowsItsHeaderToTheLastWholeField) {
  Bytes hello = LanHello({});
  hello.resize(16);  // the holding timer is cut
  const auto lines = Lines(ISISTree, hello);
  // At 16 bytes, the System ID (bytes 9 to 14) is the last whole field; the holding timer would
  // need bytes 15 and 16.
  EXPECT_EQ(lines.back(), "    9+6 System ID (6 bytes) - 1921.6801.0253");
}

TEST_F(ISIS, MalformedVariantsEndCleanly) {
  const Bytes pdus[] = {LanHello(kHelloTlvs), P2PHello(kHelloTlvs),
                        Lsp(Concat({Tlv(2, Concat({{0}, {10, 0x80, 0x80, 0x80}, WithId(1)})),
                                    Tlv(128, Bytes(12, 1))})),
                        Csnp(Tlv(9, LspEntry(1, 0, 1, 1))), Psnp(Tlv(9, LspEntry(1, 0, 1, 1)))};
  // Every PDU kind, including a P2P hello carrying the LAN hello TLVs, must pass every malformed
  // variant through both decoders.
  for (const Bytes& pdu : pdus)
    for (const Bytes& m : MalformedVariants(pdu)) {
      Summary(ISISSummary, m);
      Lines(ISISTree, m);
    }
}

}  // namespace
}  // namespace kestle::test
