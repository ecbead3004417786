// The mixed capture's HTTP, SMTP, SIP, RTSP, iSCSI, ESP and AH frames: the
// Descriptions, Protocol column and field values that an independent
// decoder reads in the same bytes, and the same decode behind every link
// type the capture was converted to.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "decode/protocol_ids.h"
#include "output/grid.h"
#include "support/decode_fixture.h"
#include "support/expected.h"

namespace kestle::test {
namespace {

constexpr uint16_t kOurs[] = {ProtoHTTP,  ProtoSSDP, ProtoSMTP, ProtoSIP,   ProtoRTSP, ProtoPPTP,
                              ProtoiSCSI, ProtoESP,  ProtoAH,   ProtoSocks, ProtoDLSw};

// The frames that carry one of the protocols: the Description after the
// link layer's name, the Protocol column and the tree after the transport
// header, in frame order. The captures of the other link types hold the IP
// packets that Ethernet carries directly: those inside PPPoE are left out.
std::vector<std::string> OurFrames(DecodeFixture& fx) {
  std::vector<std::string> out;
  for (uint32_t n = 1; n <= fx.session.FrameCount; ++n) {
    bool ours = false, inPPPoE = false;
    for (uint32_t p = fx.session.FrameTable[n].Protocol; p != 0; p = fx.session.Paths[p].Parent) {
      ours |= std::count(std::begin(kOurs), std::end(kOurs), fx.session.Paths[p].Protocol) > 0;
      inPPPoE |= fx.session.Paths[p].Protocol == ProtoPPPoE;
    }
    if (!ours || inPPPoE) continue;
    const std::string desc(fx.session.Description(n));
    std::string row = desc.substr(desc.find('/')) + " | " + FrameCellText(fx.session, n, 'I');
    // The lines of every branch but the link, IP and transport headers'.
    bool shown = false;
    for (const auto& line : fx.Tree(n)) {
      const std::string text = line.substr(line.find(' ', line.find_first_not_of(' ')) + 1);
      if (line[0] != ' ')
        shown =
            !(text.starts_with("Linux cooked") || text.starts_with("Ethernet II") ||
              text.starts_with("Raw IP") || text.starts_with("Loopback") ||
              text.starts_with("IPv4 Header") || text.starts_with("Internet Protocol Version 6") ||
              text.starts_with("TCP Header") || text.starts_with("UDP Header"));
      if (shown) row += " | " + text;
    }
    out.push_back(row);
  }
  return out;
}

TEST(ApplicationCapture, MixedFramesAgreeWithTheReference) {
  DecodeFixture fx;
  ASSERT_TRUE(fx.Open(CapturePath("mixed.pcap"))) << fx.LastMessage();
  struct Case {
    uint32_t frame;
    std::string desc;  // "" = not checked
    std::string protocol;
    std::vector<std::string> lines;  // present in the tree
  } cases[] = {
      {52,
       "",
       "HTTP",
       {"66+279 HTTP Request (279 bytes)", "  66+31 GET /docs/index.html HTTP/1.1"}},
      {54,
       "",
       "HTTP",
       {"66+1448 HTTP Response (1448 bytes)", "  120+30 Server: Apache/2.4.46 (Unix)",
        "316+1198 Data (1198 bytes)"}},
      {55, "", "HTTP", {"66+62 Data (62 bytes)"}},
      {103,
       "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Response 220",
       "SMTP",
       {"  66+49 Response: 220 mail.example.net ESMTP Postfix (Debian/GNU)/r/n"}},
      {109, "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Command MAIL", "SMTP", {}},
      {137,
       "Ethernet II/IPV4/UDP/SIP INVITE",
       "SIP",
       {"  42+40 Request: INVITE sip:2001@192.168.10.200 SIP/2.0"}},
      {139, "Ethernet II/IPV4/UDP/SIP Status: 200 OK", "SIP", {}},
      {158,
       "",
       "RTSP",
       {"  66+17 RTSP/1.0 200 OK",
        "  92+72 Public: OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, PAUSE, GET_PARAMETER",
        "  164+2 CR/LF"}},
      // The reference: DataSegmentLength 159, ISID 400001370000, TSIH 0,
      // InitiatorTaskTag 1.
      {165,
       "Ethernet II/IPV4/TCP (ACK PSH)/iSCSI Login Request",
       "iSCSI",
       {"    59+3 Data Segment Length (3 bytes) - 159", "    62+6 ISID - 0x400001370000",
        "    68+2 TSIH (2 bytes) - 0", "    70+4 Initiator Task Tag (4 bytes) - 0x00000001"}},
      // SPI 0xc7a1f302, sequence 101.
      {200,
       "Ethernet II/IPV4/ESP",
       "ESP",
       {"  34+4 SPI (Security Parameters Index) (4 bytes) - 0xC7A1F302",
        "  38+4 Sequence Number (4 bytes) - 0x00000065"}},
      // Next header 1, length 4 (24 bytes), SPI 0x2a01, sequence 5, ICV.
      {203,
       "Ethernet II/IPV4/AH/ICMP/Echo Request",
       "ICMP",
       {"34+24 Authentication Header (AH)", "  34+1 Next Header (1 byte) - 1 ICMP",
        "  35+1 Payload Length (1 byte) - 4 (24)", "  38+4 SPI (4 bytes) - 10753",
        "  42+4 Sequence Number (4 bytes) - 5",
        "  46+12 Integrity Check Value (12 bytes) - 0xAF51186390610D881E898CB7",
        "58+20 Internet Control Message Protocol (ICMP)"}},
      {240, "", "HTTP", {"86+90 HTTP Request (90 bytes)"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.frame);
    if (!k.desc.empty()) EXPECT_EQ(fx.session.Description(k.frame), k.desc);
    EXPECT_EQ(FrameCellText(fx.session, k.frame, 'I'), k.protocol);
    const auto tree = fx.Tree(k.frame);
    for (const auto& line : k.lines)
      EXPECT_NE(std::find(tree.begin(), tree.end(), line), tree.end()) << line;
  }
}

class ApplicationCaptureLinks : public ::testing::TestWithParam<const char*> {};

// The same frames decode alike behind every link type.
TEST_P(ApplicationCaptureLinks, DecodeAsBehindEthernet) {
  DecodeFixture ethernet, other;
  ASSERT_TRUE(ethernet.Open(CapturePath("mixed.pcap")));
  ASSERT_TRUE(other.Open(CapturePath(GetParam())));
  const auto want = OurFrames(ethernet);
  EXPECT_GT(want.size(), 50u);
  // The rows hold the branches, not only the Descriptions.
  EXPECT_EQ(std::count_if(want.begin(), want.end(),
                          [](const std::string& row) {
                            return row.find("| Authentication Header (AH) | ") != std::string::npos;
                          }),
            2);
  EXPECT_EQ(OurFrames(other), want);
}

INSTANTIATE_TEST_SUITE_P(LinkTypes, ApplicationCaptureLinks,
                         ::testing::Values("mixed-cooked.pcap", "mixed-cooked2.pcap",
                                           "mixed-raw.pcap", "mixed-null.pcap", "mixed-loop.pcap"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return CaseName(info.param);
                         });

}  // namespace
}  // namespace kestle::test
