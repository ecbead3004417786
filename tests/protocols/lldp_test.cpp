/*
 * Tests the LLDP summary and tree decoders through ServiceFixture. Helpers build TLVs whose 16-bit
 * header holds the type in its top 7 bits and the length in its low 9 bits. They also build
 * organisation TLVs (type 127), which begin with a 3-byte OUI and a subtype. The tests then read
 * back the tree's per-TLV titles and its field lines. Cases cover identifier subtypes, management
 * addresses, organisation TLVs, where the TLV walk stops on bad lengths, malformed variants and a
 * real capture.
 */
#include "protocols/lldp.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/capture_values.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using LLDP = ServiceFixture;

Bytes Tlv(uint8_t type, const Bytes& value) {
  // Type 5 with a 3-byte value gives 5 << 9 | 3 = 0x0A03 as the header.
  return FrameBuilder().be16(static_cast<uint16_t>(type << 9 | value.size())).raw(value).bytes();
}
Bytes Chars(std::string_view s) { return FrameBuilder().text(s).bytes(); }
// The OUI is written high byte first, so 0x0080C2 becomes 00 80 C2, followed by the subtype and
// the rest.
Bytes Org(uint32_t oui, uint8_t subtype, const Bytes& rest) {
  return Tlv(127, Concat({FrameBuilder()
                              .u8(static_cast<uint8_t>(oui >> 16))
                              .u8(static_cast<uint8_t>(oui >> 8))
                              .u8(static_cast<uint8_t>(oui))
                              .u8(subtype)
                              .bytes(),
                          rest}));
}
// A header with type 0 and length 0, the End of LLDPDU item.
const Bytes kEnd = {0, 0};

// The titles of the TLV items.
std::vector<std::string> Titles(const DetailTree& tree) {
  std::vector<std::string> t;
  // When nothing was decoded there is no root, so an empty list is returned rather than reading
  // Roots[0].
  if (tree.Roots.empty()) return t;
  // One title per TLV, because only the first root's direct children are read, not the fields
  // inside them.
  for (const auto& n : tree.Roots[0]->Children) t.push_back(n->Text);
  return t;
}

TEST_F(LLDP, SummaryNamesTheProtocol) {
  EXPECT_EQ(Summary(LLDPSummary, kEnd), "/LLDP");
  EXPECT_TRUE(StackHas(ProtoLLDP));
}

TEST_F(LLDP, BasicTlvTitles) {
  // The capabilities TLV holds 0x0014 for the system and 0x0004 for enabled.
  Lines(LLDPTree,
        Concat({Tlv(1, FrameBuilder().u8(4).mac("00:1e:bd:44:19:81").bytes()),
                Tlv(2, Concat({{5}, Chars("Fa0/3")})), Tlv(3, {0, 120}), Tlv(4, Chars("uplink")),
                Tlv(5, Chars("sw1")), Tlv(7, {0, 0x14, 0, 4}), kEnd}));
  const std::vector<std::string> want = {
      "TLV : Chassis ID : MAC Address : 00:1E:BD:44:19:81",
      "TLV : Port ID : Interface Name : Fa0/3",
      "TLV : Time To Live : 120 Seconds",
      "TLV : Port Description : uplink",
      "TLV : System Name : sw1",
      "TLV : System Capabilities",
      "TLV : End of LLDPDU",
  };
  EXPECT_EQ(Titles(tree), want);
  EXPECT_EQ(Text("System Name ("), "System Name (3 bytes) - sw1");
  EXPECT_EQ(Text("TLV Type - 1"), "TLV Type - 1 Chassis ID");
  const DetailNode* caps = Find("System Capabilities (");
  ASSERT_NE(caps, nullptr);
  // 0x0014 has two bits set, 0x04 and 0x10, which give the Bridge and Router lines.
  ASSERT_EQ(caps->Children.size(), 2u);
  EXPECT_EQ(caps->Children[0]->Text, ".... ....  .... .1..  = Bridge");
  EXPECT_EQ(caps->Children[1]->Text, ".... ....  ...1 ....  = Router");
}

// The first value byte of each TLV is the subtype. A MAC of 3 bytes, or a network address whose
// family byte is not 1, is shown as hex instead.
TEST_F(LLDP, IdentifierSubtypes) {
  struct Case {
    Bytes tlv;
    std::string title;
  } cases[] = {
      {Tlv(1, {5, 1, 192, 168, 10, 250}), "TLV : Chassis ID : Network Address : 192.168.10.250"},
      {Tlv(1, {7, 'a', 'b'}), "TLV : Chassis ID : Locally Assigned : ab"},
      {Tlv(1, {6, 'e', 't', 'h', '0'}), "TLV : Chassis ID : Interface Name : eth0"},
      {Tlv(2, {1, 'u', 'p'}), "TLV : Port ID : Interface Alias : up"},
      {Tlv(2, {6, 'a', 'b'}), "TLV : Port ID : Agent Circuit ID : 0x6162"},
      {Tlv(2, {3, 0, 1, 2, 3, 4, 5}), "TLV : Port ID : MAC Address : 00:01:02:03:04:05"},
      {Tlv(2, {4, 9, 1, 2}), "TLV : Port ID : Network Address : 0x0102"},
      {Tlv(1, {4, 0, 1, 2}), "TLV : Chassis ID : MAC Address : 0x000102"},
  };
  for (const auto& k : cases) {
    Lines(LLDPTree, k.tlv);
    EXPECT_EQ(Titles(tree), std::vector<std::string>{k.title});
  }
}

TEST_F(LLDP, ManagementAddress) {
  // String length 5 covers family 1 plus four IPv4 bytes. After it come numbering subtype 2, a
  // 4-byte interface number of 3, an OID length of 2 and the OID itself.
  Lines(LLDPTree, Tlv(8, {5, 1, 192, 168, 10, 250, 2, 0, 0, 0, 3, 2, 0x2B, 0x06}));
  EXPECT_EQ(Titles(tree), std::vector<std::string>{"TLV : Management Address : 192.168.10.250"});
  EXPECT_EQ(Text("Interface Numbering"), "Interface Numbering Subtype (1 byte) - 2 ifIndex");
  EXPECT_EQ(Text("Interface Number ("), "Interface Number (4 bytes) - 3");
  EXPECT_EQ(Text("Object Identifier"), "Object Identifier (2 bytes) - 0x2B06");
  // An IPv4 subtype with an address of another length is shown as bytes.
  Lines(LLDPTree, Tlv(8, {3, 1, 10, 0, 2, 0, 0, 0, 3}));
  EXPECT_EQ(Text("Management Address ("), "Management Address (2 bytes) - 0x0A00");
  // A string length of 0 holds no address: none is shown, nothing of -1
  // bytes is formatted.
  const auto lines = Lines(LLDPTree, Tlv(8, {0, 2, 0, 0, 0, 3}));
  EXPECT_EQ(Titles(tree), std::vector<std::string>{"TLV : Management Address"});
  EXPECT_FALSE(Has("Management Address ("));
  // The fields after the empty address are still read, starting right after the length byte.
  EXPECT_EQ(Text("Interface Number ("), "Interface Number (4 bytes) - 3");
}

TEST_F(LLDP, OrganisationSpecific) {
  struct Case {
    const char* name;
    Bytes tlv;
    std::string title, line;
  } cases[] = {
      {"port vlan", Org(0x0080C2, 1, {0, 10}),
       "TLV : Organizational Specific : IEEE 802.1 : Port VLAN ID", "Port VLAN ID (2 bytes) - 10"},
      {"vlan name", Org(0x0080C2, 3, {0, 20, 5, 's', 'a', 'l', 'e', 's'}),
       "TLV : Organizational Specific : IEEE 802.1 : VLAN Name", "VLAN Name (5 bytes) - sales"},
      // The identity fills the TLV to its end.
      {"protocol identity", Org(0x0080C2, 4, {2, 0x88, 0x8E}),
       "TLV : Organizational Specific : IEEE 802.1 : Protocol Identity",
       "Protocol Indentity (2 bytes) - 0x888E"},
      {"mac/phy", Org(0x00120F, 1, {3, 0x6C, 0x01, 0, 16}),
       "TLV : Organizational Specific : IEEE 802.3 : MAC/PHY Configuration Status",
       "Operational MAU Type (2 bytes) - 16"},
      {"max frame size", Org(0x00120F, 4, {0x05, 0xEE}),
       "TLV : Organizational Specific : IEEE 802.3 : Maximum Frame Size",
       "Maximum Frame Size (2 bytes) - 1518"},
      {"mac/phy too short", Org(0x00120F, 1, {}), "TLV : Organizational Specific : IEEE 802.3",
       "802.3 Subtype (1 byte) - 1 (MAC/PHY Configuration Status)"},
      // Same low 16 bits as IEEE 802.1: another organisation.
      {"all 24 bits compared", Org(0x0180C2, 1, {0, 10}), "TLV : Organizational Specific : Unknown",
       "OUI (3 bytes) - 0x0180C2 Unknown"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Lines(LLDPTree, k.tlv);
    EXPECT_EQ(Titles(tree), std::vector<std::string>{k.title});
    EXPECT_TRUE(Has(k.line)) << k.line;
  }
  // With an unknown OUI no 802.1 subtype line appears, so the subtype is read only for a whole-OUI
  // match.
  Lines(LLDPTree, Org(0x0180C2, 1, {0, 10}));
  EXPECT_FALSE(Has("802.1 Subtype"));
  Lines(LLDPTree, Org(0x00120F, 1, {3, 0x6C, 0x01, 0, 16}));
  // The support/status byte is 3, which has two bits set, and two child lines are expected.
  const DetailNode* auto_ = Find("Auto-negotiation Support/Status");
  ASSERT_NE(auto_, nullptr);
  EXPECT_EQ(auto_->Children.size(), 2u);
}

// The first case's second header is 0x0A10, which is type 5 with length 16 but only one byte left.
// That TLV gets no item, so only one System Name title appears. In the "one byte left" case, a
// single byte cannot hold a 2-byte header, so nothing follows End.
TEST_F(LLDP, WalkEnds) {
  struct Case {
    const char* name;
    Bytes pdu;
    std::vector<std::string> titles;
  } cases[] = {
      {"length past the end",
       Concat({Tlv(5, Chars("a")), {0x0A, 0x10, 'x'}}),
       {"TLV : System Name"}},
      {"length 0 shows no value",
       Concat({Tlv(5, {}), Tlv(1, {}), kEnd}),
       {"TLV : System Name", "TLV : Chassis ID", "TLV : End of LLDPDU"}},
      {"one byte left", Concat({kEnd, {0}}), {"TLV : End of LLDPDU"}},
      {"unknown type", Tlv(50, {1, 2}), {"TLV : Unknown"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Lines(LLDPTree, k.pdu);
    EXPECT_EQ(Titles(tree), k.titles);
  }
  Lines(LLDPTree, Concat({Tlv(5, {}), kEnd}));
  // A zero-length TLV shows only its type and length lines, with no value line.
  EXPECT_EQ(tree.Roots[0]->Children[0]->Children.size(), 2u);  // type and length only
}

TEST_F(LLDP, MalformedVariantsEndCleanly) {
  const Bytes good = Concat(
      {Tlv(1, {5, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}),
       Tlv(2, {5, 'x'}), Tlv(3, {0, 120}), Tlv(7, {0, 0x14, 0, 4}),
       Tlv(8, {5, 1, 10, 0, 0, 1, 2, 0, 0, 0, 3, 2, 1, 2}), Org(0x0080C2, 3, {0, 20, 1, 'a'}),
       Org(0x0080C2, 4, {1, 1}), Org(0x0080C2, 2, {1, 0, 5}), Org(0x00120F, 2, {7, 1, 2}),
       Org(0x00120F, 3, {3, 0, 0, 0, 9}), kEnd});
  // No results are checked: each variant of the well-formed PDU goes through both decoders, and
  // the test passes as long as both return.
  for (const auto& m : MalformedVariants(good)) {
    Summary(LLDPSummary, m);
    Lines(LLDPTree, m);
  }
}

// Identifiers of the text subtypes are text.
TEST(LldpCapture, TextIdentifiers) {
  // Frame 3's port ID "24" is shown as text because its subtype is a text one.
  CheckValueCapture(
      "lldp.pcap",
      {{1,
        "Ethernet II/LLDP",
        "LLDP",
        {"Chassis ID (9 bytes) - sw-core-1", "Port ID (21 bytes) - GigabitEthernet1/0/24"}},
       {2, "Ethernet II/LLDP", "LLDP", {"Port ID (14 bytes) - uplink to core"}},
       {3, "Ethernet II/LLDP", "LLDP", {"Chassis ID (4 bytes) - eth0", "Port ID (2 bytes) - 24"}}},
      3);
}

}  // namespace
}  // namespace kestle::test
