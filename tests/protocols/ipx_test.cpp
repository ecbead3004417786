/*
 * Tests the IPX decoder through the shared service fixture. Each test builds an IPX packet and
 * runs the summary or tree decoder on it. It then checks the summary text, the protocol stack, the
 * ports in the fixture's record, or the detail lines. ServerEntry and Route build the repeated
 * entries of SAP and RIP bodies, which tests join after a two-byte operation with Concat. The tree
 * walk stops at the packet's Length field, and malformed variants of valid packets must decode
 * without failing.
 */
#include "protocols/ipx.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/link_protocol_packets.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using IPX = ServiceFixture;

// Builds one 64-byte SAP server entry: a 2-byte type, a 48-byte name, a 4-byte network, a 6-byte
// node, a 2-byte socket and a 2-byte hop count, all big-endian.
Bytes ServerEntry(uint16_t type, std::string_view name) {
  Bytes n(48, 0);
  // The name fills the front of the zeroed field and must be at most 48 bytes; the rest of the
  // field stays zero.
  std::copy(name.begin(), name.end(), n.begin());
  return FrameBuilder()
      .be16(type)
      .raw(n)
      .be32(0xC0FFEE)
      .mac("00:00:00:00:00:01")
      .be16(0x0451)
      .be16(1)
      .bytes();
}
// One 8-byte RIP route of network, hops and ticks, matching the tree's "32+8 Route" line.
Bytes Route(uint32_t net, uint16_t hops, uint16_t ticks) {
  return FrameBuilder().be32(net).be16(hops).be16(ticks).bytes();
}

TEST_F(IPX, SummaryBySocket) {
  struct Case {
    const char* name;
    Bytes packet;
    std::string summary;
    uint16_t innermost;
  } cases[] = {
      {"netbios", IpxPacket(0x0455, 0x0455, {}, 0x14), "/IPX/Netbios", ProtoIPX},
      {"sap reply",
       IpxPacket(0x0452, 0x0452,
                 Concat({{0, 2}, ServerEntry(4, "A"), ServerEntry(4, "B"), ServerEntry(7, "C")})),
       "/IPX/SAP/General Service Reply", ProtoSAP},
      {"sap unknown operation", IpxPacket(0x4000, 0x0452, {0, 9}), "/IPX/SAP/Unknown", ProtoSAP},
      {"sap without an operation", IpxPacket(0x0452, 0x4000, {}), "/IPX/SAP", ProtoSAP},
      {"rip request", IpxPacket(0x0453, 0x4003, {0, 1}), "/IPX/RIP/Request", ProtoIPXRIP},
      {"source socket first", IpxPacket(0x0457, 0x0456, {}), "/IPX/Diagnostic", ProtoIPX},
      {"unlisted sockets", IpxPacket(0x4001, 0x4002, {}), "/IPX", ProtoIPX},
  };
  // SCOPED_TRACE names the failing case; the record and stack are read right after that case's
  // Summary call.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Summary(IPXSummary, k.packet), k.summary);
    EXPECT_TRUE(StackHas(k.innermost));
    // Ports are read big-endian from the packet itself: the destination socket from bytes 16-17
    // and the source socket from 28-29, the offsets the tree shows.
    EXPECT_EQ(rec.DstPort, (k.packet[16] << 8) | k.packet[17]);
    EXPECT_EQ(rec.SrcPort, (k.packet[28] << 8) | k.packet[29]);
  }
}

TEST_F(IPX, ShortPacketIsNamedOnly) {
  const Bytes header = IpxPacket(0x0455, 0x0455, {});
  // The packet is one byte short of the header IpxPacket builds. The summary still names IPX, but
  // nothing goes on the stack, no port is set and the tree is empty.
  EXPECT_EQ(Summary(IPXSummary, Bytes(header.begin(), header.end() - 1)), "/IPX");
  EXPECT_FALSE(StackHas(ProtoIPX));
  EXPECT_EQ(rec.SrcPort, 0);
  EXPECT_TRUE(Lines(IPXTree, Bytes(header.begin(), header.end() - 1)).empty());
}

TEST_F(IPX, HeaderAndRipTree) {
  // Worked length: a 30-byte header plus a 2-byte operation and one 8-byte route gives the Length
  // of 40 shown below.
  const auto lines =
      Lines(IPXTree, IpxPacket(0x0453, 0x0453, Concat({{0, 2}, Route(0xABCD, 1, 2)})));
  const std::vector<std::string> want = {
      "0+30 Internetwork Packet Exchange (IPX)",
      "  0+2 Checksum (2 bytes) - 0xFFFF",
      "  2+2 Length (2 bytes) - 40",
      "  4+1 Transport Control (1 byte) - 0 hops",
      "  5+1 Packet Type (1 byte) - 1 RIP",
      "  6+4 Destination Network (4 bytes) - 0x0000ABCD",
      "  10+6 Destination Node (6 bytes) - FF:FF:FF:FF:FF:FF Broadcast",
      "  16+2 Destination Socket (2 bytes) - 0x0453 (IPX RIP)",
      "  18+4 Source Network (4 bytes) - 0x0000ABCD",
      "  22+6 Source Node (6 bytes) - 00:00:1B:2C:3D:4E",
      "  28+2 Source Socket (2 bytes) - 0x0453 (IPX RIP)",
      "30+10 IPX Routing Information Protocol (RIP)",
      "  30+2 Operation Type (2 bytes) - 2 (Response)",
      "  32+8 Route Network: 0000ABCD Hops: 1 Ticks 2",
      "    32+4 Network (4 bytes) - 0x0000ABCD",
      "    36+2 Hop Count (2 bytes) - 1",
      "    38+2 Tick Count (2 bytes) - 2",
  };
  EXPECT_EQ(lines, want);
}

TEST_F(IPX, SapReplyEntries) {
  Lines(IPXTree, IpxPacket(0x0452, 0x0452,
                           Concat({{0, 2},
                                   ServerEntry(4, "NW-FS1"),
                                   ServerEntry(0x3D6, "LEX"),
                                   ServerEntry(0x1234, "X")})));
  int servers = 0;
  // Walk visits every node; each server entry adds one node whose text starts with "SAP Reply
  // Server", so three entries count 3.
  tree.Walk([&](const DetailNode& n, int) { servers += n.Text.starts_with("SAP Reply Server"); });
  EXPECT_EQ(servers, 3);
  // Text with a prefix returns the first matching node, here the entry for NW-FS1.
  EXPECT_EQ(Text("SAP Reply"), "SAP Reply Server Name: NW-FS1");
  EXPECT_EQ(Text("Server Type - 0x03D6"), "Server Type - 0x03D6 (Print Server Lexmark)");
  EXPECT_EQ(Text("Server Type - 0x1234"), "Server Type - 0x1234 (Unknown)");
  EXPECT_EQ(Text("Operation"), "Operation - 2 (General Service Reply)");
  // A second decode replaces the tree: operation 1 followed by a lone server type of 4, which
  // still gets a Server Type line.
  Lines(IPXTree, IpxPacket(0x0452, 0x4000, {0, 1, 0, 4}));
  EXPECT_EQ(Text("Server Type"), "Server Type - 0x0004 (File Server)");
}

// The Length field ends the packet: the padding of a short frame is not a
// route or server entry.
TEST_F(IPX, PaddingIsNoEntry) {
  Bytes padded = IpxPacket(0x0453, 0x0453, {0, 2});
  // Fourteen zero bytes past the end set by Length: the frame is 46 bytes, but the walk stops at
  // byte 32, right after the operation.
  padded.resize(padded.size() + 14, 0);
  const auto lines = Lines(IPXTree, padded);
  EXPECT_EQ(lines.back(), "  30+2 Operation Type (2 bytes) - 2 (Response)");
}

TEST_F(IPX, MalformedVariantsEndCleanly) {
  for (const Bytes& good :
       {IpxPacket(0x0452, 0x0452, Concat({{0, 2}, ServerEntry(4, "A"), ServerEntry(7, "B")})),
        IpxPacket(0x0453, 0x0453, Concat({{0, 2}, Route(1, 1, 1), Route(2, 2, 2)}))}) {
    // No expectation here: each malformed variant only has to run through both decoders without
    // failing.
    for (const auto& m : MalformedVariants(good)) {
      Summary(IPXSummary, m);
      Lines(IPXTree, m);
    }
  }
}

}  // namespace
}  // namespace kestle::test
