/*
 * Checks the STP and GVRP decoders' summaries and trees for BPDUs given as the bytes after the
 * link layer, where the destination MAC decides which decoder applies. The BPDU fixture's At
 * places the message and writes that MAC into the context. SummaryTo or LinesTo then runs the
 * summary or tree builder, and Text and StackHas read what that last call left. Cases cover
 * configuration, rapid and topology-change BPDUs, timer formatting, GVRP attribute lists, and
 * where each decoder stops on bad input.
 */
#include "protocols/bpdu.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/link_protocol_packets.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

// Every helper goes through At, so the context holds both the message and its destination MAC. The
// same bytes sent to 01:80:c2:00:00:22 get no branch.
struct BPDU : ServiceFixture {
  // The message as the link layer leaves it, sent to `dst`.
  void At(const Bytes& message, std::string_view dst) {
    AtMessage(message);
    const Bytes mac = FrameBuilder().mac(dst).bytes();
    std::copy(mac.begin(), mac.end(), c.DstMac);
  }
  std::string SummaryTo(const Bytes& message, std::string_view dst) {
    At(message, dst);
    return Summarise(BPDUSummary);
  }
  std::vector<std::string> LinesTo(const Bytes& message, std::string_view dst) {
    At(message, dst);
    Build(BPDUTree);
    return TreeLines();
  }
};

constexpr const char* kStpAddress = "01:80:c2:00:00:00";

TEST_F(BPDU, SummaryNamesTheTypeAndTheRootTheBpduHolds) {
  // The rapid BPDU's summary names no type, and the four-byte topology change names no root. A
  // protocol identifier of 1, an empty message, or a GARP address other than GVRP's gives an empty
  // summary and records no protocol.
  struct Case {
    const char* name;
    Bytes bpdu;
    std::string dst, summary;
    uint16_t protocol;  // 0: none recorded
  } cases[] = {
      {"configuration", ConfigBpdu(), kStpAddress,
       "/STP Configuration,Root: 32768/00:01:02:03:04:05", ProtoSTP},
      {"rapid", ConfigBpdu(24586, "00:1e:bd:00:00:0a", 2, 2), kStpAddress,
       "/STP,Root: 24586/00:1E:BD:00:00:0A", ProtoSTP},
      // Four bytes on the wire: no root is made up of zero bytes.
      {"topology change", {0, 0, 0, 0x80}, kStpAddress, "/STP Topology change", ProtoSTP},
      {"not spanning tree", {1, 0, 0, 0}, kStpAddress, "", 0},
      {"empty", {}, kStpAddress, "", 0},
      {"gvrp", {0, 1, 0}, kGvrpAddress, "/GVRP", ProtoGVRP},
      {"another garp application", ConfigBpdu(), "01:80:c2:00:00:22", "", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(SummaryTo(k.bpdu, k.dst), k.summary);
    if (k.protocol) EXPECT_TRUE(StackHas(k.protocol));
    // STP must not be recorded for any case other than an STP one.
    EXPECT_FALSE(StackHas(ProtoSTP) && k.protocol != ProtoSTP);
  }
}

TEST_F(BPDU, ConfigurationTree) {
  // Timers count in 1/256 of a second: 256 is 1.00 s and 5120 is 20.00 s. Port ID 0x8003 shows as
  // priority 128 and port 3.
  const std::vector<std::string> want = {
      "0+35 Spanning Tree Protocol (STP)",
      "  0+2 Protocol Identifier (2 bytes) - 0x0000",
      "  2+1 Protocol Version (1 byte) - 0x00",
      "  3+1 BPDU Type (1 byte) - 0x00 Configuration",
      "  4+1 Flags (1 byte) - 0x01",
      "  5+8 Root Identifier (8 bytes) - 32768/00:01:02:03:04:05",
      "  13+4 Root path cost (4 bytes) - 19",
      "  17+8 Bridge Identifier (8 bytes) - 32768/00:01:02:03:04:05",
      "  25+2 Port ID (2 bytes) - 0x8003 (Pri=128 Port=3)",
      "  27+2 Message Age (2 bytes) - 256 (1.00 seconds)",
      "  29+2 Maximum Age (2 bytes) - 5120 (20.00 seconds)",
      "  31+2 Hello time (2 bytes) - 512 (2.00 seconds)",
      "  33+2 Forward delay (2 bytes) - 3840 (15.00 seconds)",
  };
  EXPECT_EQ(LinesTo(ConfigBpdu(), kStpAddress), want);
}

TEST_F(BPDU, TimersUseTheLocaleDecimalSeparator) {
  env.Locale.DecimalSep = ",";
  // Message Age 384 is 1.5 s, printed with the locale's comma.
  LinesTo(ConfigBpdu(32768, "00:01:02:03:04:05", 0, 0, 384), kStpAddress);
  EXPECT_EQ(Text("Message Age"), "Message Age (2 bytes) - 384 (1,50 seconds)");
}

TEST_F(BPDU, ShortOrForeignBpdusHaveNoBranch) {
  Bytes shortBpdu = ConfigBpdu();
  // One byte short of the 35-byte configuration BPDU gives no branch. The bare topology change,
  // although it is summarised, has no branch either.
  shortBpdu.pop_back();
  EXPECT_TRUE(LinesTo(shortBpdu, kStpAddress).empty());
  EXPECT_TRUE(LinesTo({0, 0, 0, 0x80}, kStpAddress).empty());
  EXPECT_TRUE(LinesTo(ConfigBpdu(), "01:80:c2:00:00:22").empty());
}

TEST_F(BPDU, TopologyChangeNotificationStopsAfterItsType) {
  Bytes tcn = ConfigBpdu();
  // With type 0x80 on a full-size BPDU, the branch still ends at the type even though the
  // configuration fields follow.
  tcn[3] = 0x80;
  const auto lines = LinesTo(tcn, kStpAddress);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "  3+1 BPDU Type (1 byte) - 0x80 Topology change notification");
}

TEST_F(BPDU, GvrpWithOneVlan) {
  // Protocol 1, a VID message with one Join In for VLAN 100, two end marks.
  const std::vector<std::string> want = {
      "0+9 GARP VLAN Registration Protocol (GVRP)",
      "  0+2 Protocol ID (2 bytes) - 0x0001 (GVRP)",
      "  2+6 Message 1",
      "    2+5 Attribute 1",
      "      2+1 Attribute Type (1 byte) - 1 (VID)",
      "      3+1 Attribute Length (1 byte) - 4",
      "      4+1 Attribute Event (1 byte) - 2 (Join In)",
      "      5+2 Attribute Value (2 bytes) - 100",
      "    7+1 End Of Mark",
      "  8+1 End Of Mark",
  };
  // Attribute Length 4 counts itself, the event and the two-byte VLAN. The first zero byte closes
  // the message and the second closes the PDU.
  EXPECT_EQ(LinesTo({0, 1, 1, 4, 2, 0, 100, 0, 0}, kGvrpAddress), want);
}

// After the first attribute of a message the next starts with its length:
// the attribute type is given once per message.
TEST_F(BPDU, GvrpLaterAttributesStartWithTheirLength) {
  // Attribute 2 starts at its length byte 4. Leave All (event 0) has length 2 and carries no
  // value.
  const auto lines = LinesTo({0, 1, 1, 4, 2, 0, 100, 4, 1, 0, 200, 2, 0, 0, 0}, kGvrpAddress);
  const std::vector<std::string> want = {
      "0+15 GARP VLAN Registration Protocol (GVRP)",
      "  0+2 Protocol ID (2 bytes) - 0x0001 (GVRP)",
      "  2+12 Message 1",
      "    2+5 Attribute 1",
      "      2+1 Attribute Type (1 byte) - 1 (VID)",
      "      3+1 Attribute Length (1 byte) - 4",
      "      4+1 Attribute Event (1 byte) - 2 (Join In)",
      "      5+2 Attribute Value (2 bytes) - 100",
      "    7+4 Attribute 2",
      "      7+1 Attribute Length (1 byte) - 4",
      "      8+1 Attribute Event (1 byte) - 1 (Join Empty)",
      "      9+2 Attribute Value (2 bytes) - 200",
      "    11+2 Attribute 3",
      "      11+1 Attribute Length (1 byte) - 2",
      "      12+1 Attribute Event (1 byte) - 0 (Leave All)",
      "    13+1 End Of Mark",
      "  14+1 End Of Mark",
  };
  EXPECT_EQ(lines, want);
}

TEST_F(BPDU, GvrpStopsAtAnAttributeItCannotRead) {
  // Expected line counts: the root and Protocol ID for an unknown protocol. Those two plus the
  // message for a length past the end or below 2. A Join In with length 3 shows up to its event,
  // seven lines, and the walk stops there.
  struct Case {
    const char* name;
    Bytes pdu;
    size_t lines;
  } cases[] = {
      {"unknown protocol", {0, 2, 1, 4, 2, 0, 100}, 2},
      // Its length promises a value past the end: not shown, nothing read.
      {"length past the end", {0, 1, 1, 9, 2, 0, 100}, 3},
      {"length below its own bytes", {0, 1, 1, 1, 2, 0, 0}, 3},
      {"event with a value of another length", {0, 1, 1, 3, 2, 0, 0}, 7},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(LinesTo(k.pdu, kGvrpAddress).size(), k.lines);
  }
  // A message whose first attribute cannot be read still covers its type.
  EXPECT_EQ(LinesTo({0, 1, 1, 9, 2, 0, 100}, kGvrpAddress).back(), "  2+1 Message 1");
}

TEST_F(BPDU, MalformedVariantsEndCleanly) {
  for (const char* dst : {kStpAddress, kGvrpAddress}) {
    // The GVRP input holds two messages: VLANs 100 and 200, then a length-2 attribute, with the
    // end marks.
    const Bytes good = dst == kStpAddress ? ConfigBpdu() : Bytes{0, 1,   1, 4, 2, 0, 100, 4, 1,
                                                                 0, 200, 0, 1, 2, 0, 0,   0};
    // Each variant goes through both the summary and the tree builder, and no result is checked.
    for (const auto& m : MalformedVariants(good)) {
      SummaryTo(m, dst);
      LinesTo(m, dst);
    }
  }
}

}  // namespace
}  // namespace kestle::test
