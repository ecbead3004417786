// GRE over IPv4 and IPv6: the header and its optional fields, the payload
// handed on by its EtherType with the inner layers Tunnelled, and the
// nesting limit of tunnels in tunnels.
#include "protocols/gre.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "output/grid.h"
#include "protocols/frame_tree_fixture.h"

namespace kestle::test {
namespace {

class GRE : public FrameTreeFixture {
 protected:
  // GRE in IPv4 from 192.168.10.253 to 203.0.113.9; the GRE header at 34.
  static Bytes OverIPv4(const Bytes& gre) {
    return Ether(0x0800, IPv4Packet(47, gre, "192.168.10.253", "203.0.113.9"));
  }
};

const Bytes kLcpEcho = {0xFF, 0x03, 0xC0, 0x21, 9, 1, 0, 8, 1, 2, 3, 4};

// The enhanced header of a PPTP tunnel: key (payload length and call id),
// sequence and acknowledgment numbers, then PPP.
TEST_F(GRE, EnhancedHeaderCarryingPPP) {
  LoadFrames({OverIPv4(Concat(
      {{0x30, 0x81, 0x88, 0x0B, 0x00, 0x0C, 0x01, 0x80, 0, 0, 0, 5, 0, 0, 0, 4}, kLcpEcho}))});
  EXPECT_EQ(Desc(1), "Ethernet II/IPV4/GRE/PPP/LCP Echo-Request");
  EXPECT_EQ(fx.Stack(1), "Ethernet/IPV4/GRE/PPP/PPP LCP");
  const auto lines = Tree(1);
  auto gre = Branch(lines, "Generic Routing");
  ASSERT_EQ(gre.size(), 15u);
  EXPECT_EQ(gre[0], "34+16 Generic Routing Encapsulation (GRE)");
  EXPECT_EQ(gre[1], "  34+2 Flags (2 bytes) - 0x3081");
  EXPECT_EQ(gre[8], "    34+2 .... ....  1... ....  = Acknowledgment Present");
  EXPECT_EQ(gre[10], "    34+2 .... ....  .... .001  = Version");
  EXPECT_EQ(gre[11], "  36+2 Protocol Type (2 bytes) - 0x880B PPP");
  EXPECT_EQ(gre[12], "  38+4 Key (4 bytes) - 0x000C0180");
  EXPECT_EQ(gre[13], "  42+4 Sequence Number (4 bytes) - 5");
  EXPECT_EQ(gre[14], "  46+4 Acknowledgment Number (4 bytes) - 4");
  EXPECT_EQ(Branch(lines, "Point to Point").front(), "50+4 Point to Point Protocol (PPP)");
  EXPECT_EQ(Branch(lines, "PPP Link Control").front(), "54+8 PPP Link Control Protocol (LCP)");
}

// The layers inside the tunnel leave the frame's stations and ports as the
// outer header set them.
TEST_F(GRE, InnerLayersAreTunnelled) {
  const Bytes inner = IPv4Packet(6, TCPHeader(40000, 80, 0x02), "10.50.0.1", "10.60.0.1");
  LoadFrames({OverIPv4(Concat({{0x00, 0x00, 0x08, 0x00}, inner}))});
  EXPECT_EQ(Desc(1), "Ethernet II/IPV4/GRE/IPV4/TCP (SYN)/HTTP");
  EXPECT_EQ(FrameCellText(fx.session, 1, 'D'), "192.168.10.253");
  EXPECT_EQ(FrameCellText(fx.session, 1, 'F'), "203.0.113.9");
  EXPECT_EQ(FrameCellText(fx.session, 1, 'E'), "0");
  EXPECT_EQ(FrameCellText(fx.session, 1, 'G'), "0");
  const auto lines = Tree(1);
  EXPECT_EQ(Branch(lines, "Generic Routing").front(), "34+4 Generic Routing Encapsulation (GRE)");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "38+20 IPv4 Header (20 bytes)"), lines.end());
}

TEST_F(GRE, OptionalFieldsAndEmptyPayload) {
  LoadFrames({
      // C set, R clear: Checksum and Offset
      OverIPv4({0x80, 0x00, 0x08, 0x00, 0x12, 0x34, 0x00, 0x00, 0x45}),
      // K: the key only
      OverIPv4({0x20, 0x00, 0x65, 0x58, 0xAB, 0xCD, 0xEF, 0x01, 0x00}),
      // the header fills the packet
      OverIPv4({0x00, 0x00, 0x08, 0x00}),
  });
  auto gre = Branch(Tree(1, false), "Generic Routing");
  EXPECT_EQ(gre.front(), "34+8 Generic Routing Encapsulation (GRE)");
  EXPECT_EQ(gre[gre.size() - 2], "  38+2 Checksum (2 bytes) - 0x1234");
  EXPECT_EQ(gre.back(), "  40+2 Offset (2 bytes) - 0x0000");
  gre = Branch(Tree(2), "Generic Routing");
  EXPECT_EQ(gre[gre.size() - 2], "  36+2 Protocol Type (2 bytes) - 0x6558 Unknown");
  EXPECT_EQ(gre.back(), "  38+4 Key (4 bytes) - 0xABCDEF01");
  EXPECT_EQ(Desc(2), "Ethernet II/IPV4/GRE");
  EXPECT_EQ(Tree(2).back(), "42+1 Data (1 byte)");
  EXPECT_EQ(Desc(3), "Ethernet II/IPV4/GRE");
  EXPECT_EQ(Tree(3).back(), "  36+2 Protocol Type (2 bytes) - 0x0800 IPv4");
}

// Over IPv6 GRE is recorded without a text; its tree is shown.
TEST_F(GRE, OverIPv6) {
  LoadFrames({Ether(0x86DD, IPv6Packet(47, Concat({{0x00, 0x00, 0x88, 0x0B}, kLcpEcho})))});
  EXPECT_EQ(Desc(1), "Ethernet II/IPV6");
  EXPECT_EQ(fx.Stack(1), "Ethernet/IPV6/GRE");
  const auto lines = Tree(1);
  EXPECT_EQ(Branch(lines, "Generic Routing").front(), "54+4 Generic Routing Encapsulation (GRE)");
  EXPECT_EQ(Branch(lines, "PPP Link Control").front(), "62+8 PPP Link Control Protocol (LCP)");
}

// GRE inside PPP inside GRE, again and again: the summary and the tree stop
// at the nesting limit.
TEST_F(GRE, TunnelsInTunnelsStopAtTheNestingLimit) {
  Bytes packet = IPv4Packet(0xFD, {}, "10.0.0.1", "10.0.0.2");
  for (int i = 0; i < 3 * kMaxNesting; ++i)
    packet =
        IPv4Packet(47, Concat({{0x00, 0x00, 0x88, 0x0B, 0x21}, packet}), "10.0.0.1", "10.0.0.2");
  LoadFrames({Ether(0x0800, packet)});
  const std::string desc = Desc(1);
  size_t tunnels = 0;
  for (size_t at = desc.find("/GRE"); at != std::string::npos; at = desc.find("/GRE", at + 1))
    ++tunnels;
  EXPECT_GE(tunnels, 2u);
  EXPECT_LE(tunnels, static_cast<size_t>(kMaxNesting));
  size_t branches = 0;
  for (const auto& l : Tree(1))
    if (l.find("Generic Routing") != std::string::npos) ++branches;
  EXPECT_EQ(branches, tunnels);
}

TEST_F(GRE, MalformedHeadersEndCleanly) {
  const Bytes headers[] = {
      Concat({{0x30, 0x81, 0x88, 0x0B, 0x00, 0x0C, 0x01, 0x80, 0, 0, 0, 5, 0, 0, 0, 4}, kLcpEcho}),
      {0xF0, 0x80, 0x08, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x45},
  };
  std::vector<Bytes> frames;
  for (const Bytes& h : headers)
    for (const Bytes& v : MalformedVariants(h)) frames.push_back(OverIPv4(v));
  LoadFrames(frames);
  DecodeAll();
}

}  // namespace
}  // namespace kestle::test
