// ESP and AH behind IPv4 and IPv6: the headers, AH's hand-on of the
// protected payload through the IP protocol table, and how AH chains end.
#include <gtest/gtest.h>

#include "decode/context.h"
#include "protocols/ah.h"
#include "protocols/esp.h"
#include "protocols/service_fixture.h"
#include "support/decode_fixture.h"

namespace kestle::test {
namespace {

// An AH header: Next Header, Payload Length, SPI, sequence number and an
// ICV of the length the Payload Length gives ((p + 2) * 4 - 12 bytes).
Bytes AH(uint8_t next, uint8_t p, uint32_t spi = 0x2A01, uint32_t seq = 5) {
  FrameBuilder b;
  b.u8(next).u8(p).be16(0).be32(spi).be32(seq);
  const size_t length = (size_t{p} + 2) * 4;
  for (size_t i = 12; i < length; ++i) b.u8(static_cast<uint8_t>(0xA0 + i));
  return b;
}
const Bytes kEcho = {8, 0, 0xF7, 0xFE, 0, 1, 0, 0};

Bytes V4(uint8_t protocol, const Bytes& payload) {
  return EthernetFrame(IPv4Packet(protocol, payload, "10.0.0.1", "10.0.0.2"), 0x0800);
}
Bytes V6(uint8_t nh, const Bytes& payload) { return EthernetFrame(IPv6Packet(nh, payload)); }

// The tree lines after the IP header's branch (which ends at `at`).
std::vector<std::string> After(DecodeFixture& fx, uint32_t frame, size_t at) {
  std::vector<std::string> out;
  for (const auto& line : fx.Tree(frame)) {
    const size_t start = line.find_first_not_of(' ');
    if (std::stoul(line.substr(start)) >= at) out.push_back(line);
  }
  return out;
}

TEST(IPsec, AHThenItsPayloadBesideIt) {
  DecodeFixture fx;
  ASSERT_TRUE(
      fx.Load(std::vector<Bytes>{V4(51, Concat({AH(6, 4), TCPHeader(40000, 40001, 0x02)})),
                                 V4(51, Concat({AH(1, 4, 0xFFFFFFFF, 0x80000000), kEcho}))}));
  EXPECT_EQ(fx.session.Description(1), "Ethernet II/IPV4/AH/TCP (SYN)");
  EXPECT_EQ(fx.Stack(1), "Ethernet/IPV4/AH/TCP");
  const auto lines = After(fx, 1, 34);
  const std::vector<std::string> head(lines.begin(), lines.begin() + 8);
  const std::vector<std::string> want = {
      "34+24 Authentication Header (AH)",
      "  34+1 Next Header (1 byte) - 6 TCP",
      "  35+1 Payload Length (1 byte) - 4 (24)",
      "  36+2 Reserved (2 bytes)",
      "  38+4 SPI (4 bytes) - 10753",
      "  42+4 Sequence Number (4 bytes) - 5",
      "  46+12 Integrity Check Value (12 bytes) - 0xACADAEAFB0B1B2B3B4B5B6B7",
      "58+20 TCP Header (20 bytes)",
  };
  EXPECT_EQ(head, want);
  // SPI and sequence number are signed.
  EXPECT_EQ(fx.session.Description(2), "Ethernet II/IPV4/AH/ICMP/Echo Request");
  const auto echo = After(fx, 2, 34);
  EXPECT_EQ(echo.at(4), "  38+4 SPI (4 bytes) - -1");
  EXPECT_EQ(echo.at(5), "  42+4 Sequence Number (4 bytes) - -2147483648");
}

// The routing protocols are reached behind AH through the IP protocol
// table, over IPv4 and IPv6, as they are without it.
TEST(IPsec, RoutingProtocolsBehindAH) {
  const Bytes ospf2 = FrameBuilder()
                          .raw({2, 1})
                          .be16(44)
                          .raw({10, 0, 0, 1, 0, 0, 0, 0})
                          .zeros(12)
                          .raw({255, 255, 255, 0, 0, 10, 2, 1, 0, 0, 0, 40})
                          .zeros(8);
  const Bytes ospf3 = FrameBuilder().raw({3, 1}).be16(16).raw({10, 0, 0, 1}).zeros(8);
  const Bytes pim = FrameBuilder().raw({0x20, 0, 0, 0}).be16(1).be16(2).be16(105);
  DecodeFixture fx;
  ASSERT_TRUE(fx.Load(
      std::vector<Bytes>{V4(51, Concat({AH(89, 4), ospf2})), V6(51, Concat({AH(89, 4), ospf3})),
                         V4(51, Concat({AH(103, 4), pim})), V6(51, Concat({AH(103, 4), pim}))}));
  const struct {
    const char* description;
    const char* stack;
    const char* root;
  } want[] = {
      {"Ethernet II/IPV4/AH/OSPF/Hello", "Ethernet/IPV4/AH/OSPF", "Open Shortest Path First"},
      {"Ethernet II/IPV6/AH/Hello", "Ethernet/IPV6/AH/OSPF", "Open Shortest Path First"},
      {"Ethernet II/IPV4/AH/PIM/Hello", "Ethernet/IPV4/AH/PIM", "Protocol Independent Multicast"},
      {"Ethernet II/IPV6/AH/Hello", "Ethernet/IPV6/AH/PIM", "Protocol Independent Multicast"},
  };
  for (uint32_t n = 1; n <= 4; ++n) {
    const auto& w = want[n - 1];
    EXPECT_EQ(fx.session.Description(n), w.description) << n;
    EXPECT_EQ(fx.Stack(n), w.stack) << n;
    bool shown = false;
    for (const std::string& line : fx.Tree(n)) shown |= line.find(w.root) != std::string::npos;
    EXPECT_TRUE(shown) << n;
  }
}

TEST(IPsec, AHEdges) {
  const Bytes kAH24 = AH(6, 4);
  DecodeFixture fx;
  ASSERT_TRUE(fx.Load(std::vector<Bytes>{
      // Payload Length 0: no header that could hold its fields.
      V4(51, Concat({AH(6, 0), Bytes(4, 0), TCPHeader(40000, 40001, 0x02)})),
      // A next header that the carrying IP version does not hand on.
      V4(51, Concat({AH(41, 4), IPv6Packet(59, {})})),
      // The header alone; one cut short.
      V4(51, AH(6, 4)),
      V4(51, Bytes(kAH24.begin(), kAH24.begin() + 20)),
      // ICVs of 32 and 36 bytes: "..." only where bytes are left out.
      V4(51, Concat({AH(59, 9), {1}})),
      V4(51, Concat({AH(59, 10), {1}})),
      // Over IPv6, AH hands on as IPv6 does: ICMPv6, and not ICMP's 1.
      V6(51, Concat({AH(58, 4), Icmpv6Echo()})),
  }));
  EXPECT_EQ(fx.session.Description(1), "Ethernet II/IPV4/AH");
  EXPECT_EQ(fx.Stack(1), "Ethernet/IPV4/AH");
  EXPECT_EQ(After(fx, 1, 34), std::vector<std::string>{});

  EXPECT_EQ(fx.session.Description(2), "Ethernet II/IPV4/AH");
  EXPECT_EQ(After(fx, 2, 34).back(), "58+40 Data (40 bytes)");

  EXPECT_EQ(fx.session.Description(3), "Ethernet II/IPV4/AH");
  EXPECT_EQ(After(fx, 3, 34).back().substr(0, 38), "  46+12 Integrity Check Value (12 byte");
  // Cut inside the ICV: the fixed fields, no ICV.
  EXPECT_EQ(After(fx, 4, 34).back(), "  42+4 Sequence Number (4 bytes) - 5");

  const std::string hex32 = "0xACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6C7C8C9CACB";
  const auto icv32 = After(fx, 5, 34);
  EXPECT_EQ(icv32.at(6), "  46+32 Integrity Check Value (32 bytes) - " + hex32);
  EXPECT_EQ(icv32.back(), "78+1 Data (1 byte)");
  EXPECT_EQ(After(fx, 6, 34).at(6), "  46+36 Integrity Check Value (36 bytes) - " + hex32 + "...");

  EXPECT_EQ(fx.session.Description(7), "Ethernet II/IPV6/AH/ICMPv6/Echo Request");
  EXPECT_EQ(fx.Stack(7), "Ethernet/IPV6/AH/ICMPV6");
}

// AH inside AH nests: a chain stops at the shared limit, where the rest is
// data, and the summary stops at the same AH.
TEST(IPsec, AHChainsStopAtTheNestingLimit) {
  Bytes chain = kEcho;
  chain = Concat({AH(1, 1), chain});
  for (int i = 0; i < 19; ++i) chain = Concat({AH(51, 1), chain});
  DecodeFixture fx;
  ASSERT_TRUE(fx.Load(std::vector<Bytes>{V4(51, chain)}));
  // Each AH shown is one in the Description, and the chain ends well
  // before its end with the bytes after the last one as data.
  const std::string desc(fx.session.Description(1));
  size_t levels = 0;
  for (size_t p = desc.find("/AH"); p != std::string::npos; p = desc.find("/AH", p + 1)) ++levels;
  EXPECT_GE(levels, size_t{kMaxNesting} - 1);
  EXPECT_LE(levels, size_t{kMaxNesting} + 1);
  std::string chainText;
  for (size_t i = 0; i < levels; ++i) chainText += "/AH";
  EXPECT_EQ(desc, "Ethernet II/IPV4" + chainText);
  const auto lines = fx.Tree(1);
  size_t headers = 0;
  for (const auto& l : lines) headers += l.find(" Authentication Header (AH)") != std::string::npos;
  EXPECT_EQ(headers, levels);
  const size_t rest = chain.size() - 12 * levels;
  EXPECT_EQ(lines.back(), std::to_string(34 + 12 * levels) + "+" + std::to_string(rest) +
                              " Data (" + std::to_string(rest) + " bytes)");
}

TEST(IPsec, ESP) {
  DecodeFixture fx;
  const Bytes esp = FrameBuilder().be32(0xC7A1F302).be32(101).zeros(16);
  ASSERT_TRUE(fx.Load(std::vector<Bytes>{V4(50, esp), V4(50, Bytes(esp.begin(), esp.begin() + 8)),
                                         V4(50, Bytes(esp.begin(), esp.begin() + 7)), V6(50, esp),
                                         V4(51, Concat({AH(50, 4), esp}))}));
  EXPECT_EQ(fx.session.Description(1), "Ethernet II/IPV4/ESP");
  EXPECT_EQ(fx.Stack(1), "Ethernet/IPV4/ESP");
  EXPECT_EQ(After(fx, 1, 34), (std::vector<std::string>{
                                  "34+24 Encapsulating Security Payload (ESP)",
                                  "  34+4 SPI (Security Parameters Index) (4 bytes) - 0xC7A1F302",
                                  "  38+4 Sequence Number (4 bytes) - 0x00000065",
                                  "  42+16 Payload Data (16 bytes)",
                              }));
  // Eight bytes: an empty payload line; fewer: no ESP lines.
  EXPECT_EQ(After(fx, 2, 34).back(), "  42+0 Payload Data (0 bytes)");
  EXPECT_EQ(After(fx, 3, 34), std::vector<std::string>{});
  // Over IPv6 the protocol is recorded without a text; behind AH as well.
  EXPECT_EQ(fx.session.Description(4), "Ethernet II/IPV6");
  EXPECT_EQ(fx.Stack(4), "Ethernet/IPV6/ESP");
  EXPECT_EQ(After(fx, 4, 54).front(), "54+24 Encapsulating Security Payload (ESP)");
  EXPECT_EQ(fx.session.Description(5), "Ethernet II/IPV4/AH/ESP");
  EXPECT_EQ(After(fx, 5, 58).front(), "58+24 Encapsulating Security Payload (ESP)");
}

struct IPsecLayer : ServiceFixture {
  void Check(void (*summary)(DecodeContext&), Builder tree, const Bytes& m) {
    Position(V4(51, m), kEthernetLength + kIPv4Length);
    Summarise(summary);
    Position(V4(51, m), kEthernetLength + kIPv4Length);
    Build(tree);
  }
};

TEST_F(IPsecLayer, MalformedVariantsEndCleanly) {
  for (const Bytes& m : MalformedVariants(Concat({AH(51, 4), AH(6, 1), TCPHeader(1, 2, 0x10)})))
    Check(AHSummary, AHTree, m);
  for (const Bytes& m : MalformedVariants(FrameBuilder().be32(1).be32(2).zeros(4)))
    Check(ESPSummary, ESPTree, m);
}

}  // namespace
}  // namespace kestle::test
