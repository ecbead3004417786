// MPLS label stacks and the packet below them.
#include "protocols/mpls.h"

#include <gtest/gtest.h>

#include "output/grid.h"
#include "protocols/frame_tree_fixture.h"

namespace kestle::test {
namespace {

using MPLS = FrameTreeFixture;

const Bytes kIPv4 = IPv4Packet(0xFD, {}, "10.70.1.10", "10.80.2.20");

TEST_F(MPLS, TwoLabelsOverIPv4) {
  // Each 4-byte entry holds a 20-bit label, 3 experimental bits, a bottom bit and a TTL. 0x04 0x65
  // 0x30 gives label 0x04653 = 18003 with the bottom bit clear. 0x00 0x01 0x81 gives label 24 with
  // the bottom bit set, so the stack ends there.
  LoadFrames({Ether(0x8847, Concat({{0x04, 0x65, 0x30, 254, 0x00, 0x01, 0x81, 254}, kIPv4}))});
  EXPECT_EQ(Desc(1), "Ethernet II/MPLS/IPV4");
  EXPECT_EQ(FrameCellText(fx.session, 1, 'D'), "10.70.1.10");
  const auto lines = Tree(1);
  const std::vector<std::string> mpls = {
      "14+8 Multiprotocol Label Switching (MPLS)",
      "  14+4 Label 1",
      "    14+3 Label (3 bytes) - 18003",
      "    16+1 Experimental Bits (1 byte) - 0",
      "    16+1 Bottom of Stack Bit (1 byte) - 0",
      "    17+1 TTL (1 byte) - 254",
      "  18+4 Label 2",
      "    18+3 Label (3 bytes) - 24",
      "    20+1 Experimental Bits (1 byte) - 0",
      "    20+1 Bottom of Stack Bit (1 byte) - 1",
      "    21+1 TTL (1 byte) - 254",
  };
  EXPECT_EQ(Branch(lines, "Multiprotocol"), mpls);
  // The IPv4 header starts right after the 8 stack bytes, at 14 + 8 = 22.
  EXPECT_EQ(Branch(lines, "IPv4 Header").front(), "22+20 IPv4 Header (20 bytes)");
}

TEST_F(MPLS, LargestLabelAndExperimentalBits) {
  // Ethertype 0x8848 decodes as MPLS too. All-ones bytes give label 0xFFFFF = 1048575,
  // experimental bits 0xE >> 1 = 7 and bottom bit 1.
  LoadFrames({Ether(0x8848, Concat({{0xFF, 0xFF, 0xFF, 1}, kIPv4}))});
  const auto label = Branch(Tree(1), "Label 1");
  // Five lines: the entry itself and its four fields.
  ASSERT_EQ(label.size(), 5u);
  EXPECT_EQ(label[1], "    14+3 Label (3 bytes) - 1048575");
  EXPECT_EQ(label[2], "    16+1 Experimental Bits (1 byte) - 7");
  EXPECT_EQ(label[3], "    16+1 Bottom of Stack Bit (1 byte) - 1");
}

// The packet below the stack goes to IPv4 or IPv6 by its version nibble,
// and to neither otherwise (a control word, another payload).
TEST_F(MPLS, PayloadByVersionNibble) {
  // A single entry with the bottom bit set, so the payload starts at offset 18.
  const Bytes bottom = {0x00, 0x01, 0x01, 64};
  LoadFrames({
      Ether(0x8847, Concat({bottom, kIPv4})),
      Ether(0x8847, Concat({bottom, IPv6Packet(59, {})})),
      Ether(0x8847, Concat({bottom, {0x00, 0x00, 0x00, 0x00}, kIPv4})),
      Ether(0x8847, Concat({bottom, {0x55}, kIPv4})),
  });
  EXPECT_EQ(Desc(1), "Ethernet II/MPLS/IPV4");
  EXPECT_EQ(Desc(2), "Ethernet II/MPLS/IPV6");
  // The first nibble here is 0, so the four zeros and the IPv4 packet after them become one data
  // line starting at 18.
  EXPECT_EQ(Desc(3), "Ethernet II/MPLS");
  EXPECT_EQ(fx.Stack(3), "Ethernet/MPLS");
  EXPECT_EQ(Tree(3).back(), "18+42 Data (42 bytes)");
  // A first nibble of 5 is neither 4 nor 6.
  EXPECT_EQ(Desc(4), "Ethernet II/MPLS");
}

// An entry with no bytes after it is not examined; a stack without a
// bottom hands nothing on.
TEST_F(MPLS, StackWithoutPayload) {
  LoadFrames({
      FrameBuilder().ether("00:1f:6c:11:00:02", "00:1f:6c:11:00:01", 0x8847).raw({0, 1, 1, 64}),
      FrameBuilder()
          .ether("00:1f:6c:11:00:02", "00:1f:6c:11:00:01", 0x8847)
          .raw({0, 1, 0, 64, 0, 2, 0, 64, 0x45}),
  });
  EXPECT_EQ(Desc(1), "Ethernet II/MPLS");
  // With no byte after the single entry, the branch is empty and 0 bytes long.
  EXPECT_EQ(Tree(1), std::vector<std::string>{"14+0 Multiprotocol Label Switching (MPLS)"});
  EXPECT_EQ(Desc(2), "Ethernet II/MPLS");
  const auto lines = Tree(2);
  EXPECT_EQ(lines.front(), "14+8 Multiprotocol Label Switching (MPLS)");
  // Both entries lack the bottom bit, and the lone 0x45 after them is too short to make a third
  // entry.
  EXPECT_EQ(Branch(lines, "Label 2").size(), 5u);
  EXPECT_TRUE(Branch(lines, "Label 3").empty());
}

TEST_F(MPLS, MalformedStacksEndCleanly) {
  std::vector<Bytes> frames;
  for (const Bytes& v : MalformedVariants(Concat({{0, 1, 0, 64, 0, 2, 1, 64}, kIPv4})))
    frames.push_back(FrameBuilder().ether("00:1f:6c:11:00:02", "00:1f:6c:11:00:01", 0x8847).raw(v));
  LoadFrames(frames);
  // Passes when decoding every malformed variant returns.
  DecodeAll();
}

}  // namespace
}  // namespace kestle::test
