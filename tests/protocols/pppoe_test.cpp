// PPPoE discovery packets with their tags, and session data handed to PPP.
#include "protocols/pppoe.h"

#include <gtest/gtest.h>

#include <string>

#include "protocols/frame_tree_fixture.h"

namespace kestle::test {
namespace {

using namespace std::string_literals;

class PPPoE : public FrameTreeFixture {
 protected:
  static Bytes Discovery(uint8_t code, const Bytes& tags) {
    const auto n = static_cast<uint16_t>(tags.size());
    return Ether(
        0x8863,
        Concat({{0x11, code, 0x00, 0x00, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)},
                tags}));
  }
  static Bytes Tag(uint16_t type, std::string_view value) {
    return Concat({FrameBuilder().be16(type).be16(static_cast<uint16_t>(value.size())),
                   Bytes(value.begin(), value.end())});
  }
};

TEST_F(PPPoE, InitiationWithAnEmptyServiceName) {
  LoadFrames({Discovery(0x09, Concat({Tag(0x0101, ""), Tag(0x0103, "\x19\x00\x00\x01"s)}))});
  EXPECT_EQ(Desc(1), "Ethernet II/PPPoe Initiation (PADI)");
  EXPECT_EQ(fx.Stack(1), "Ethernet/PPPoE");
  const std::vector<std::string> want = {
      "14+18 PPP over Ethernet (PPPoE)",
      "  14+1 Version (1 byte) - 1",
      "  14+1 Type (1 byte) - 1",
      "  15+1 Code (1 byte) - 0x09 Initiation (PADI)",
      "  16+2 Session ID (2 bytes) - 0x0000",
      "  18+2 Payload Length (2 bytes) - 12",
      "  20+12 PPPoE Payload Tags",
      "    20+4 Tag Service-Name: ",
      "      20+2 Tag Type (2 bytes) - 0x0101 Service-Name",
      "      22+2 Tag Value Length (2 bytes) - 0",
      "    24+8 Tag Host-uniq: 0x19000001",
      "      24+2 Tag Type (2 bytes) - 0x0103 Host-uniq",
      "      26+2 Tag Value Length (2 bytes) - 4",
      "      28+4 Value (4 bytes) - 0x19000001",
  };
  EXPECT_EQ(Tree(1), want);
}

TEST_F(PPPoE, TextTagsAndTagsCutShort) {
  LoadFrames({
      Discovery(0x07, Concat({Tag(0x0102, "bras-01\x07"), Tag(0x0203, "no")})),
      // the second tag claims more than the payload holds
      Discovery(0x19, Concat({Tag(0x0104, "\xAB"), FrameBuilder().be16(0x0105).be16(40).u8(1)})),
      Discovery(0xA7, {}),
  });
  EXPECT_EQ(Desc(1), "Ethernet II/PPPoe Offer (PADO)");
  auto lines = Tree(1);
  EXPECT_EQ(Branch(lines, "Tag AC-Name").front(), "    20+12 Tag AC-Name: bras-01.");
  EXPECT_EQ(Branch(lines, "Tag Generic-Error").front(), "    32+6 Tag Generic-Error: no");
  EXPECT_EQ(Desc(2), "Ethernet II/PPPoe Request (PADR)");
  lines = Tree(2);
  EXPECT_EQ(Branch(lines, "Tag Vendor-Specific"),
            (std::vector<std::string>{
                "    25+5 Tag Vendor-Specific: ",
                "      25+2 Tag Type (2 bytes) - 0x0105 Vendor-Specific",
                "      27+2 Tag Value Length (2 bytes) - 40",
            }));
  EXPECT_EQ(Desc(3), "Ethernet II/PPPoe Terminate (PADT)");
  EXPECT_EQ(Tree(3).front(), "14+6 PPP over Ethernet (PPPoE)");
}

// Session data: the PPP branch follows the PPPoE branch, and the payload
// ends where the Payload Length says (the rest is the frame's padding).
TEST_F(PPPoE, SessionDataGoesToPPP) {
  LoadFrames(
      {Ether(0x8864, {0x11, 0x00, 0x00, 0x11, 0x00, 0x0A, 0xC0, 0x21, 9, 1, 0, 8, 1, 2, 3, 4}),
       Ether(0x8864, {0x11, 0x00, 0x00, 0x11, 0x00, 0x00})});
  EXPECT_EQ(Desc(1), "Ethernet II/PPPoe/PPP/LCP Echo-Request");
  const auto lines = Tree(1);
  EXPECT_EQ(lines.front(), "14+6 PPP over Ethernet (PPPoE)");
  EXPECT_EQ(Branch(lines, "Point to Point").front(), "20+2 Point to Point Protocol (PPP)");
  EXPECT_EQ(Branch(lines, "PPP Link Control").front(), "22+8 PPP Link Control Protocol (LCP)");
  EXPECT_EQ(Desc(2), "Ethernet II/PPPoe");
  EXPECT_EQ(Tree(2).back(), "  18+2 Payload Length (2 bytes) - 0");
}

TEST_F(PPPoE, MalformedPacketsEndCleanly) {
  const Bytes packets[] = {
      {0x11, 0x07, 0x00, 0x00, 0x00, 0x10, 0x01, 0x02, 0x00, 0x04,
       'b',  'r',  'a',  's',  0x01, 0x04, 0x00, 0x02, 0xAB, 0xCD},
      {0x11, 0x00, 0x00, 0x11, 0x00, 0x0A, 0xC0, 0x21, 9, 1, 0, 8, 1, 2, 3, 4},
  };
  std::vector<Bytes> frames;
  for (const Bytes& p : packets)
    for (const Bytes& v : MalformedVariants(p)) {
      frames.push_back(Ether(0x8863, v));
      frames.push_back(Ether(0x8864, v));
    }
  LoadFrames(frames);
  DecodeAll();
}

}  // namespace
}  // namespace kestle::test
