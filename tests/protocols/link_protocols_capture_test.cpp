// The spanning tree, CDP, LLDP and IPX frames of the mixed capture: their
// Descriptions, protocols and branches, every line inside its parent.
#include <gtest/gtest.h>

#include <string>

#include "protocols/capture_values.h"
#include "support/decode_fixture.h"
#include "support/expected.h"
#include "support/layer_fixture.h"

namespace kestle::test {
namespace {

// Opens the mixed capture once and, for each listed frame, checks its Description, its protocol
// stack and its top-level tree lines. It then builds the frame's detail tree again to check that
// every line's byte range lies inside its parent's and inside the captured length.
TEST(MixedCaptureLinkProtocols, FramesGetTheirDescriptionsAndBranches) {
  DecodeFixture fx;
  // ASSERT ends the test when the capture does not open, and the fixture's last message is printed
  // to say why.
  ASSERT_TRUE(fx.Open(CapturePath("mixed.pcap"))) << fx.LastMessage();
  struct Case {
    uint32_t frame;
    std::string desc, stack;
    // The loop below drops the link layer's own lines, so only the protocol lines after them are
    // compared. For example, frame 234 keeps just its IPX and RIP lines.
    std::vector<std::string> branches;  // top-level lines after the link layer's
  } cases[] = {
      {4,
       "802.3/STP Configuration,Root: 32768/00:1E:BD:44:19:81",
       "Ethernet/STP",
       {"Spanning Tree Protocol (STP)"}},
      // Rapid spanning tree: type 2, the root with its VLAN (10) in the priority.
      {5,
       "802.3/STP,Root: 24586/00:1E:BD:00:00:0A",
       "Ethernet/STP",
       {"Spanning Tree Protocol (STP)"}},
      {8, "802.3/SNAP/CDP", "Ethernet/CDP", {"Cisco Discovery Protocol (CDP)"}},
      {9, "Ethernet II/LLDP", "Ethernet/LLDP", {"Link Layer Discovery Protocol (LLDP)"}},
      {231,
       "Ethernet II/IPX/RIP/Response",
       "Ethernet/IPX/IPX-RIP",
       {"Internetwork Packet Exchange (IPX)", "IPX Routing Information Protocol (RIP)"}},
      {232,
       "802.3-Raw/IPX/SAP/General Service Reply",
       "Ethernet/IPX/SAP",
       {"Internetwork Packet Exchange (IPX)", "Service Advertisement Protocol (SAP)"}},
      {233,
       "802.3/IPX/RIP/Request",
       "Ethernet/IPX/IPX-RIP",
       {"Internetwork Packet Exchange (IPX)", "IPX Routing Information Protocol (RIP)"}},
      {234,
       "802.3/SNAP/Encap Ether/IPX/RIP/Response",
       "Ethernet/IPX/IPX-RIP",
       {"Internetwork Packet Exchange (IPX)", "IPX Routing Information Protocol (RIP)"}},
  };
  for (const auto& k : cases) {
    // Tags every failure with the frame number, so a failing case among the eight can be found.
    SCOPED_TRACE("frame " + std::to_string(k.frame));
    EXPECT_EQ(fx.session.Description(k.frame), k.desc);
    EXPECT_EQ(fx.Stack(k.frame), k.stack);
    std::vector<std::string> branches;
    for (const auto& [text, image] : fx.TopLines(k.frame)) {
      // The link layer's title differs between frames, so it is matched by prefix ("IEEE 802.3",
      // "Ethernet II", "Logical Link"); only SNAP is matched whole.
      if (text.starts_with("IEEE 802.3") || text.starts_with("Ethernet II") ||
          text.starts_with("Logical Link") || text == "SNAP")
        continue;
      branches.push_back(text);
    }
    EXPECT_EQ(branches, k.branches);
    // A new context for each frame, so the Truncated flag checked below belongs to this frame
    // alone.
    SessionContext c(fx.session, fx.env);
    DetailTree tree(true);
    // ASSERT inside the loop stops the whole test at the first frame whose tree cannot be built.
    ASSERT_TRUE(BuildFrameTree(fx.session, c, tree, k.frame));
    // The frame's captured length is the outer bound for every line's range.
    ExpectRangesNested(tree, fx.session.FrameTable[k.frame].CapLen);
    EXPECT_FALSE(c.Truncated);
  }
  // The IPX sockets are the frame's ports.
  EXPECT_EQ(fx.session.FrameTable[233].SrcPort, 0x4003);
  // Frame 233 is the 802.3 RIP request, so its source and destination sockets fill SrcPort and
  // DstPort.
  EXPECT_EQ(fx.session.FrameTable[233].DstPort, 0x0453);
}

// Values the reference decoder reads in the same frames.
TEST(MixedCaptureLinkProtocols, FieldValues) {
  DecodeFixture fx;
  ASSERT_TRUE(fx.Open(CapturePath("mixed.pcap"))) << fx.LastMessage();
  // Matches a substring anywhere in any line of the frame's tree, so each expectation below needs
  // only part of a line.
  auto has = [&](uint32_t frame, const std::string& line) {
    for (const auto& l : fx.Tree(frame))
      if (l.find(line) != std::string::npos) return true;
    return false;
  };
  // The timer field counts 1/256 s, so 256 reads as 256/256 = 1.00 seconds.
  EXPECT_TRUE(has(5, "Message Age (2 bytes) - 256 (1.00 seconds)"));
  EXPECT_TRUE(has(5, "Root path cost (4 bytes) - 4"));
  EXPECT_TRUE(has(8, "IP Address (4 bytes) - 192.168.10.250"));
  EXPECT_TRUE(has(8, "Capabilities (4 bytes) - 0x00000028"));
  EXPECT_TRUE(has(8, "Native VLAN: 10"));
  EXPECT_TRUE(has(9, "TLV : Port ID : Interface Name : Fa0/3"));
  EXPECT_TRUE(has(9, "Interface Number (4 bytes) - 3"));
  EXPECT_TRUE(has(231, "Route Network: 00C0FFEE Hops: 3 Ticks 8"));
  EXPECT_TRUE(has(232, "SAP Reply Server Name: NW-PRINTQ"));
  EXPECT_TRUE(has(232, "Server Socket (2 bytes) - 0x8060 (Unknown)"));
  // The all-ones network and hop and tick counts of a RIP request are shown as plain numbers.
  EXPECT_TRUE(has(233, "Route Network: FFFFFFFF Hops: 65535 Ticks 65535"));
}

// Captures of serial links between routers, one link type each: Cisco
// HDLC, PPP with and without HDLC-like framing, Frame Relay. The values are
// those the independent decoder reads.
TEST(SerialLinkCaptures, OpenAndDecode) {
  // Each entry gives a frame number, its Description, a protocol name and lines its tree must
  // hold. The last argument equals the number of entries in each call.
  CheckValueCapture(
      "cisco-hdlc.pcap",
      {{1,
        "Cisco HDLC/SLARP Keepalive",
        "SLARP",
        {"Address (1 byte) - 0x8F (Multicast)", "Control (1 byte) - 0x00",
         "Protocol (2 bytes) - 0x8035 SLARP", "Code (4 bytes) - 2 (Keepalive)",
         "Outgoing Sequence Number (4 bytes) - 100", "Returned Sequence Number (4 bytes) - 99",
         "Reliability (2 bytes) - 0xFFFF"}},
       {2, "Cisco HDLC/IPV4/OSPF/Hello", "OSPF", {"Router ID (4 bytes) - 10.255.0.1"}},
       {3, "Cisco HDLC/IPV4/ICMP/Echo Request", "ICMP", {"Address (1 byte) - 0x0F (Unicast)"}}},
      3);
  // Entries with an empty line list check only the Description and protocol name.
  CheckValueCapture(
      "ppp.pcap",
      {{1, "PPP/LCP Configure-Request", "PPP LCP", {}},
       {2, "PPP/IPV4/ICMP/Echo Request", "ICMP", {"Protocol (2 bytes) - 0x0021 Internet Protocol"}},
       {3, "PPP/IPV4/ICMP/Echo Request", "ICMP", {}}},
      3);
  CheckValueCapture("ppp-hdlc.pcap", {{1, "PPP/IPV4/ICMP/Echo Request", "ICMP", {}}}, 1);
  // Frame 2 has FECN, BECN and DE set and carries IPv4 through an NLPID of SNAP with PID 0x0800.
  // Frame 4 on DLCI 0 carries Q.933, so its protocol is "Unknown".
  CheckValueCapture(
      "frame-relay.pcap",
      {{1,
        "Frame Relay DLCI 100/IPV4/ICMP/Echo Request",
        "ICMP",
        {"DLCI (2 bytes) - 100", "FECN (1 bit) - Not set", "NLPID (1 byte) - 0xCC (IP)"}},
       {2,
        "Frame Relay DLCI 100/IPV4/ICMP/Echo Request",
        "ICMP",
        {"FECN (1 bit) - Set", "BECN (1 bit) - Set", "DE (1 bit) - Set",
         "NLPID (1 byte) - 0x80 (SNAP)", "PID (2 bytes) - 0x0800"}},
       {3, "Frame Relay DLCI 100/IPV4/OSPF/Hello", "OSPF", {"Protocol (2 bytes) - 0x0800 IPv4"}},
       {4, "Frame Relay DLCI 0/Q.933", "Unknown", {"NLPID (1 byte) - 0x08 (Q.933)"}}},
      4);
}

}  // namespace
}  // namespace kestle::test
