// 802.1X (EAPOL) frames and the EAP packets they carry.
#include "protocols/eap.h"

#include <gtest/gtest.h>

#include "protocols/frame_tree_fixture.h"

namespace kestle::test {
namespace {

using EAP = FrameTreeFixture;

// Each EAPOL body follows a 14-byte Ethernet header and starts with version 2, a packet type and a
// two-byte length. Type 0 carries an EAP packet made of a code, an identifier, a length and an
// optional type; types 1, 2 and 9 name Start, Logoff and Unknown.
TEST_F(EAP, SummaryNamesThePacket) {
  struct Case {
    Bytes eapol;
    const char* desc;
  };
  const Case cases[] = {
      {{2, 1, 0, 0}, "Ethernet II/EAP Start"},
      {{2, 2, 0, 0}, "Ethernet II/EAP Logoff"},
      {{2, 9, 0, 0}, "Ethernet II/EAP Unknown"},
      {{2, 0, 0, 9, 2, 7, 0, 9, 1, 'a', 'l', 'i', 'e'}, "Ethernet II/EAP Response Identity"},
      {{2, 0, 0, 5, 1, 7, 0, 5, 4}, "Ethernet II/EAP Request MD5-Challange"},
      {{2, 0, 0, 4, 3, 7, 0, 4}, "Ethernet II/EAP Success"},
      // a request without its type byte names no type
      {{2, 0, 0, 4, 1, 7, 0, 4}, "Ethernet II/EAP Request"},
  };
  std::vector<Bytes> frames;
  for (const auto& k : cases) frames.push_back(Ether(0x888E, k.eapol));
  LoadFrames(frames);
  // Frames are numbered from 1, so case i is frame i + 1.
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].desc);
    EXPECT_EQ(Desc(i + 1), cases[i].desc);
    EXPECT_EQ(fx.Stack(i + 1), "Ethernet/EAP");
  }
  // A Start has no EAP packet.
  EXPECT_EQ(Tree(1), (std::vector<std::string>{
                         "14+4 802.1x Authentication",
                         "  14+1 Version (1 byte) - 2",
                         "  15+1 Packet Type (1 byte) - 1 Start",
                         "  16+2 Length (2 bytes) - 0",
                     }));
}

TEST_F(EAP, ResponseIdentityTree) {
  LoadFrames({Ether(0x888E, {2, 0, 0, 9, 2, 7, 0, 9, 1, 'a', 'l', 'i', 'e'})});
  // The 802.1x branch spans its 4 header bytes plus the EAPOL length of 9, so it is 14+13 and not
  // the padded rest of the 60-byte frame. The four identity bytes after Type get no line of their
  // own.
  const std::vector<std::string> want = {
      "14+13 802.1x Authentication",
      "  14+1 Version (1 byte) - 2",
      "  15+1 Packet Type (1 byte) - 0 EAP Packet",
      "  16+2 Length (2 bytes) - 9",
      "  18+9 Extensible Athentication Protocol (EAP)",
      "    18+1 Code (1 byte) - 2 Response",
      "    19+1 Identifier (1 byte) - 7",
      "    20+2 Length (2 bytes) - 9",
      "    22+1 Type (1 byte) - 1 Identity",
  };
  EXPECT_EQ(Tree(1), want);
}

TEST_F(EAP, MalformedPacketsEndCleanly) {
  std::vector<Bytes> frames;
  // Each variant of the identity packet goes out twice: padded to 60 bytes by Ether, and unpadded
  // to a group address. DecodeAll checks only that every tree is built with its lines nested.
  for (const Bytes& v : MalformedVariants({2, 0, 0, 9, 2, 7, 0, 9, 1, 'a', 'l', 'i', 'e'})) {
    frames.push_back(Ether(0x888E, v));
    frames.push_back(FrameBuilder().ether("01:80:c2:00:00:03", "00:26:5a:77:88:99", 0x888E).raw(v));
  }
  LoadFrames(frames);
  DecodeAll();
}

}  // namespace
}  // namespace kestle::test
