// PPP frames and the control protocols, behind PPPoE sessions and behind
// EtherType 0x880B.
#include "protocols/ppp.h"

#include <gtest/gtest.h>

#include "protocols/frame_tree_fixture.h"

namespace kestle::test {
namespace {

class PPP : public FrameTreeFixture {
 protected:
  // A PPPoE session frame carrying the PPP frame `ppp` (at offset 20).
  static Bytes Session(const Bytes& ppp) {
    const auto n = static_cast<uint16_t>(ppp.size());
    return Ether(
        0x8864,
        Concat({{0x11, 0x00, 0x00, 0x11, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)},
                ppp}));
  }
  // A control packet with its Length field from its size.
  static Bytes Control(uint8_t code, const Bytes& data) {
    const auto n = static_cast<uint16_t>(4 + data.size());
    return Concat({{code, 1, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)}, data});
  }
  static Bytes Lcp(uint8_t code, const Bytes& data) {
    return Concat({{0xC0, 0x21}, Control(code, data)});
  }
  // The texts of the option items of the first control packet in `lines`.
  static std::vector<std::string> OptionItems(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : Branch(lines, "Options")) {
      const size_t at = l.find("Option: ");
      if (at != std::string::npos) out.push_back(l.substr(at));
    }
    return out;
  }
};

const Bytes kMru1500 = {1, 4, 0x05, 0xDC};
const Bytes kChapMd5 = {3, 5, 0xC2, 0x23, 5};
const Bytes kPap = {3, 4, 0xC0, 0x23};
const Bytes kMagic = {5, 6, 0x5B, 0x3A, 0x7C, 0x11};

TEST_F(PPP, ConfigureRequestOverPPPoE) {
  LoadFrames({Session(Lcp(1, Concat({kMru1500, kChapMd5, kMagic})))});
  EXPECT_EQ(Desc(1), "Ethernet II/PPPoe/PPP/LCP Configure-Request");
  EXPECT_EQ(fx.Stack(1), "Ethernet/PPPoE/PPP/PPP LCP");
  const auto lines = Tree(1);
  const std::vector<std::string> ppp = {
      "20+2 Point to Point Protocol (PPP)",
      "  20+2 Protocol (2 bytes) - 0xC021 Link Control Protocol",
  };
  EXPECT_EQ(Branch(lines, "Point to Point"), ppp);
  const std::vector<std::string> lcp = {
      "22+19 PPP Link Control Protocol (LCP)",
      "  22+1 Code (1 byte) - 1 Configure-Request",
      "  23+1 Identifier (1 byte) - 0x01",
      "  24+2 Length (2 bytes) - 19",
      "  26+15 Options (15 bytes)",
      "    26+4 Option: Maximum-Receive-Unit 1500",
      "      26+1 Type (1 byte) - 1 Maximum-Receive-Unit",
      "      27+1 Length (1 byte) - 4",
      "      28+2 Value (2 bytes) - 1500",
      "    30+5 Option: Authentication-Protocol 0xC223 CHAP",
      "      30+1 Type (1 byte) - 3 Authentication-Protocol",
      "      31+1 Length (1 byte) - 5",
      "      32+2 Authentication Protocol (2 bytes) - 0xC223 CHAP",
      "      34+1 Alogorithm (1 byte) - 0x05 CHAP with MD5",
      "    35+6 Option: Magic-Number 0x5B3A7C11",
      "      35+1 Type (1 byte) - 5 Magic-Number",
      "      36+1 Length (1 byte) - 6",
      "      37+4 Value (4 bytes) - 0x5B3A7C11",
  };
  EXPECT_EQ(Branch(lines, "PPP Link Control"), lcp);
}

// PAP names its protocol in four bytes, without an algorithm: the options
// after it are still shown.
TEST_F(PPP, PapAuthenticationOptionDoesNotEndTheWalk) {
  LoadFrames({Session(Lcp(1, Concat({kMru1500, kPap, kMagic})))});
  const auto lines = Tree(1);
  EXPECT_EQ(OptionItems(lines),
            (std::vector<std::string>{"Option: Maximum-Receive-Unit 1500",
                                      "Option: Authentication-Protocol 0xC023 PAP",
                                      "Option: Magic-Number 0x5B3A7C11"}));
  EXPECT_TRUE(Branch(lines, "Alogorithm").empty());
  EXPECT_EQ(Branch(lines, "Authentication Protocol"),
            std::vector<std::string>{"      32+2 Authentication Protocol (2 bytes) - 0xC023 PAP"});
}

// Options that cannot be walked end the walk after their Type and Length
// lines; the options before them stay.
TEST_F(PPP, OptionWalkEndsOnOptionsItCannotStepOver) {
  struct Case {
    const char* name;
    Bytes options;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"length 0",
       Concat({kMru1500, {5, 0, 1, 2}}),
       {"Option: Maximum-Receive-Unit 1500", "Option: "}},
      {"length 1",
       Concat({kMru1500, {5, 1, 1, 2}}),
       {"Option: Maximum-Receive-Unit 1500", "Option: "}},
      {"past the packet",
       Concat({kMru1500, {5, 40, 1, 2}}),
       {"Option: Maximum-Receive-Unit 1500", "Option: "}},
      {"0xFF",
       Concat({kMru1500, {0xFF, 0xFF, 1, 2}}),
       {"Option: Maximum-Receive-Unit 1500", "Option: "}},
      {"MRU not 4 bytes", Concat({{1, 3, 5}, kMagic}), {"Option: "}},
      {"one byte left", Concat({kMagic, {7}}), {"Option: Magic-Number 0x5B3A7C11"}},
  };
  std::vector<Bytes> frames;
  for (const auto& k : cases) frames.push_back(Session(Lcp(1, k.options)));
  LoadFrames(frames);
  for (uint32_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto lines = Tree(i + 1);
    EXPECT_EQ(OptionItems(lines), cases[i].items);
  }
}

// Without address and control bytes, with them, and the one-byte protocol
// of an odd first byte; the carried protocol's branch stands beside PPP's.
TEST_F(PPP, HeaderForms) {
  const Bytes ip = IPv4Packet(0xFD, {}, "10.0.0.1", "10.0.0.2");
  LoadFrames({Ether(0x880B, Concat({{0xFF, 0x03, 0xC0, 0x21}, Control(9, {1, 2, 3, 4})})),
              Ether(0x880B, Concat({{0x21}, ip})), Ether(0x880B, Concat({{0xFF, 0x03, 0x21}, ip})),
              Ether(0x880B, Concat({{0x00, 0x57}, IPv6Packet(59, {})}))});
  EXPECT_EQ(Branch(Tree(1), "Point to Point"),
            (std::vector<std::string>{
                "14+4 Point to Point Protocol (PPP)",
                "  14+1 Address (1 byte) - 0xFF",
                "  15+1 Control (1 byte) - 0x03",
                "  16+2 Protocol (2 bytes) - 0xC021 Link Control Protocol",
            }));
  EXPECT_EQ(Desc(1), "Ethernet II/PPP/LCP Echo-Request");
  auto lines = Tree(2);
  EXPECT_EQ(Branch(lines, "Point to Point"),
            (std::vector<std::string>{
                "14+1 Point to Point Protocol (PPP)",
                "  14+1 Protocol (1 byte) - 0x0021 Internet Protocol",
            }));
  EXPECT_EQ(Branch(lines, "IPv4 Header").front(), "15+20 IPv4 Header (20 bytes)");
  EXPECT_EQ(Desc(2), "Ethernet II/PPP/IPV4");
  lines = Tree(3);
  EXPECT_EQ(Branch(lines, "Point to Point").front(), "14+3 Point to Point Protocol (PPP)");
  EXPECT_EQ(Branch(lines, "IPv4 Header").front(), "17+20 IPv4 Header (20 bytes)");
  EXPECT_EQ(Desc(4), "Ethernet II/PPP/IPV6");
}

TEST_F(PPP, ControlProtocolValues) {
  LoadFrames({
      Session(Concat({{0x80, 0x21}, Control(1, {3, 6, 0, 0, 0, 0, 129, 6, 192, 0, 2, 53})})),
      Session(Concat({{0xC2, 0x23}, Control(1, {4, 0xDE, 0xAD, 0xBE, 0xEF, 'r', 't', 'r'})})),
      Session(Concat({{0xC0, 0x29}, Control(2, {2, 9, 5, 1, '5', '5', '5', 0, 'x'})})),
      Session(Concat({{0x80, 0xFD}, Control(1, {17, 5, 0, 1, 4, 132, 6, 10, 1, 2, 3})})),
      Session(Lcp(1, {13, 6, 1, '4', '2', 0x7F})),
  });
  EXPECT_EQ(Desc(1), "Ethernet II/PPPoe/PPP/IPCP Configure-Request");
  EXPECT_EQ(Branch(Tree(1), "Option: IP-Address"), (std::vector<std::string>{
                                                       "    26+6 Option: IP-Address 0.0.0.0",
                                                       "      26+1 Type (1 byte) - 3 IP-Address",
                                                       "      27+1 Length (1 byte) - 6",
                                                       "      28+4 Value (4 bytes) - 0.0.0.0",
                                                   }));
  EXPECT_EQ(OptionItems(Tree(1)).back(), "Option: Primary DNS Address 192.0.2.53");

  EXPECT_EQ(Desc(2), "Ethernet II/PPPoe/PPP/CHAP Challenge");
  EXPECT_EQ(Branch(Tree(2), "Data"), (std::vector<std::string>{
                                         "  26+8 Data (8 bytes)",
                                         "    26+1 Value Size (1 byte) - 4",
                                         "    27+4 Value (4 bytes) - 0xDEADBEEF",
                                         "    31+3 Name (3 bytes) - 0x727472",
                                     }));

  EXPECT_EQ(Desc(3), "Ethernet II/PPPoe/PPP/CBCP Callback-Response");
  EXPECT_EQ(
      Branch(Tree(3), "Option: "),
      (std::vector<std::string>{
          "    26+9 Option: Callback to user specified number Delay: 5 Address: PSTN/ISDN: 555",
          "      26+1 Type (1 byte) - 2 Callback to user specified number",
          "      27+1 Length (1 byte) - 9",
          "      28+1 Delay (1 byte) - 5",
          "      29+6 Address (6 bytes) - PSTN/ISDN: 555",
      }));

  EXPECT_EQ(Desc(4), "Ethernet II/PPPoe/PPP/CCP Configure-Request");
  // CCP names no option 132, but takes it for an address.
  EXPECT_EQ(OptionItems(Tree(4)),
            (std::vector<std::string>{"Option: STAC LZS 0x000104", "Option: Unknown 10.1.2.3"}));

  EXPECT_EQ(OptionItems(Tree(5)), std::vector<std::string>{"Option: Callback: Dialing string"});
  EXPECT_EQ(Branch(Tree(5), "Message"),
            std::vector<std::string>{"      29+3 Message (3 bytes) - 0x34327F"});
}

TEST_F(PPP, Summaries) {
  struct Case {
    Bytes ppp;
    const char* desc;
    const char* stack;
  };
  const Case cases[] = {
      {Lcp(9, {1, 2, 3, 4}), "Ethernet II/PPPoe/PPP/LCP Echo-Request",
       "Ethernet/PPPoE/PPP/PPP LCP"},
      {Lcp(99, {}), "Ethernet II/PPPoe/PPP/LCP Unknown", "Ethernet/PPPoE/PPP/PPP LCP"},
      {Concat({{0x80, 0xFD}, Control(15, {})}), "Ethernet II/PPPoe/PPP/CCP Reset-Ack",
       "Ethernet/PPPoE/PPP/PPP CCP"},
      {Concat({{0xC2, 0x23}, Control(4, {'n', 'o'})}), "Ethernet II/PPPoe/PPP/CHAP Failure",
       "Ethernet/PPPoE/PPP/PPP CHAP"},
      {{0x00, 0xFD, 1, 2, 3}, "Ethernet II/PPPoe/PPP/PPP Comp Data", "Ethernet/PPPoE/PPP/PPP Comp"},
      {{0xC0, 0x23, 1, 1, 0, 6, 0, 0}, "Ethernet II/PPPoe/PPP", "Ethernet/PPPoE/PPP"},
  };
  std::vector<Bytes> frames;
  for (const auto& k : cases) frames.push_back(Session(k.ppp));
  LoadFrames(frames);
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].desc);
    EXPECT_EQ(Desc(i + 1), cases[i].desc);
    EXPECT_EQ(fx.Stack(i + 1), cases[i].stack);
    Tree(i + 1);
  }
  // The compressed data ends with the session's payload, before the padding.
  EXPECT_EQ(Branch(Tree(5), "PPP Compressed"),
            std::vector<std::string>{"22+3 PPP Compressed Data (3 bytes)"});
}

// Malformed variants of each control protocol's packets end cleanly.
TEST_F(PPP, MalformedPacketsEndCleanly) {
  const Bytes packets[] = {
      Lcp(1, Concat({kMru1500, kChapMd5, kPap, kMagic, {13, 5, 1, 'a', 'b'}})),
      Lcp(9, {1, 2, 3, 4, 5, 6}),
      Lcp(7, {1, 2, 3}),
      Concat({{0x80, 0x21}, Control(1, {3, 6, 10, 0, 0, 1, 2, 3, 1})}),
      Concat({{0x80, 0xFD}, Control(1, {17, 5, 0, 1, 4, 132, 6, 10, 1, 2, 3})}),
      Concat({{0xC0, 0x29}, Control(1, {2, 9, 5, 1, '5', '5', '5', 0, 'x'})}),
      Concat({{0xC2, 0x23}, Control(2, {4, 0xDE, 0xAD, 0xBE, 0xEF, 'r', 't', 'r'})}),
      Concat({{0xFF, 0x03, 0xC2, 0x23}, Control(3, {'o', 'k'})}),
  };
  std::vector<Bytes> frames;
  for (const Bytes& p : packets)
    for (const Bytes& v : MalformedVariants(p)) {
      frames.push_back(Session(v));
      frames.push_back(Ether(0x880B, v));
    }
  LoadFrames(frames);
  DecodeAll();
}

}  // namespace
}  // namespace kestle::test
