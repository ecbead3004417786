// The routing and redundancy protocols in captures: the frames of the mixed
// capture and those of routing.pcap (tests/data/routing/make-routing.py),
// their Descriptions, Protocol column and tree lines. The field values
// listed are the ones the reference decoder reads in the same bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "decode/context.h"
#include "engine/detail.h"
#include "output/grid.h"
#include "support/expected.h"
#include "support/layer_fixture.h"
#include "support/session_fixture.h"

namespace kestle::test {
namespace {

// The Protocol column texts that count as routing or redundancy frames; the frame count in
// MixedCaptureFrames and the filter in IpBorneFrames both test membership here, so a protocol
// listed in cases but not in this set makes the count come out short.
const std::set<std::string> kProtocols = {"IS-IS", "RIP",  "RIPng", "PIM",
                                          "IGMP",  "CGMP", "VRRP",  "HSRP"};

// Each tree line's text, indented by depth, without its range; every line
// inside its parent.
std::vector<std::string> TreeTexts(SessionFixture& fx, uint32_t n) {
  SessionContext c(fx.session, fx.env);
  DetailTree tree(/*printMode=*/true);
  // If the tree cannot be built, the single line "not read" is returned, so every expected line of
  // that frame then fails in Shows instead of the whole test stopping.
  if (!BuildFrameTree(fx.session, c, tree, n)) return {"not read"};
  // Every node's range is checked to lie inside its parent and within the frame's captured length
  // before the texts are taken.
  ExpectRangesNested(tree, fx.session.FrameTable[n].CapLen);
  EXPECT_FALSE(c.Truncated) << "frame " << n;
  std::vector<std::string> lines;
  // Each text gets two blanks per level of depth and no range, so lines compare equal across
  // captures whose link layers put the same bytes at different offsets.
  tree.Walk([&](const DetailNode& node, int depth) {
    lines.push_back(std::string(static_cast<size_t>(2 * depth), ' ') + node.Text);
  });
  return lines;
}

// A substring match, not equality: an expected line such as "Value (40 bytes) - 0x" matches any
// longer tree line that holds it, and the indentation TreeTexts adds does not matter.
bool Shows(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// One expected frame: its number in the capture, its full Description, its Protocol column text,
// and lines that must appear somewhere in its tree, in any order.
struct FrameCase {
  uint32_t frame;
  std::string description, protocol;
  std::vector<std::string> lines;  // lines the tree holds
};

// SCOPED_TRACE tags every failure below with the frame number, and each missing line is reported
// on its own, so one frame can fail on several lines at once.
void Check(SessionFixture& fx, const FrameCase& k) {
  SCOPED_TRACE("frame " + std::to_string(k.frame));
  EXPECT_EQ(fx.session.Description(k.frame), k.description);
  EXPECT_EQ(FrameCellText(fx.session, k.frame, 'I'), k.protocol);
  const auto lines = TreeTexts(fx, k.frame);
  for (const auto& line : k.lines) EXPECT_TRUE(Shows(lines, line)) << line;
}

TEST(RoutingCapture, MixedCaptureFrames) {
  SessionFixture fx;
  ASSERT_TRUE(fx.Open(CapturePath("mixed.pcap")));
  const FrameCase cases[] = {
      {187,
       "Ethernet II/IPV4/UDP/RIP Response",
       "RIP",
       {"Routing Information Protocol (RIP)", "IP Address 172.20.0.0 metric 3",
        "Address Mask (4 bytes) - 255.255.0.0", "Next Hop (4 bytes) - 192.168.10.254"}},
      {188,
       "Ethernet II/IPV6/UDP/RIPng/Response",
       "RIPng",
       {"Route Table Entry 1: Prefix=2001:DB8:40::/48 Metric=1",
        "Route Table Entry 2: Prefix=2001:DB8:41:10::/64 Metric=2"}},
      {189,
       "Ethernet II/IPV4/PIM/Hello",
       "PIM",
       {"Option: Hold Time (105)", "Option: LAN Prune Delay (500,2500)", "Option: DR Priority (1)",
        "Option: Generation ID (0x2F4A1B3C)"}},
      {190,
       "Ethernet II/IPV4/IGMP/Membership Query",
       "IGMP",
       {"Max Response Time (1 byte) - 10.0 Seconds", "Group Address (4 bytes) - 0.0.0.0"}},
      {191,
       "Ethernet II/IPV4/IGMP/v2 Membership Report",
       "IGMP",
       {"Type (1 byte) - 0x16 (v2 Membership Report)", "Group Address (4 bytes) - 239.1.2.3"}},
      {192, "Ethernet II/IPV4/IGMP/Leave Group", "IGMP", {"Type (1 byte) - 0x17 (Leave Group)"}},
      {193,
       "Ethernet II/IPV4/IGMP/v3 Membership Report",
       "IGMP",
       {"Number of Group Records (2 bytes) - 2", "Group Record: 239.255.255.250",
        "Record Type (1 byte) - 4 (Change_to_Exclude_Mode)", "Group Record: 232.1.1.1",
        "Source Address 2 (4 bytes) - 198.51.100.11"}},
      {194,
       "Ethernet II/IPV4/VRRP Advertisement",
       "VRRP",
       {"Virtual Router ID (1 byte) - 10", "Priority (1 byte) - 110 (Backup)",
        "IP 1 (4 bytes) - 192.168.10.1", "Authentication Data (8 bytes) - 0x0000000000000000"}},
      {195,
       "Ethernet II/IPV4/UDP/HSRP Op=Hello,State=Active",
       "HSRP",
       {"Hello Time (1 byte) - 3", "Hold Time (1 byte) - 10", "Priority (1 byte) - 100",
        "Authentication Data (8 bytes) - cisco", "Virtual IP Address (4 bytes) - 192.168.10.1"}},
      {229,
       "802.3/IS-IS L1-Hello",
       "IS-IS",
       {"System ID (6 bytes) - 1921.6801.0253", "Holding Timer (2 bytes) - 30",
        "PDU Length (2 bytes) - 92", "Priority (1 byte) - 64",
        "Designated IS (7 bytes) - 1921.6801.0253.01", "Area Address (3 bytes) - 49.0001",
        "Protocols Supported (1 byte) - IP (0xCC)", "IP Address (4 bytes) - 10.90.0.1",
        "IS Neighbor (6 bytes) - 00:1F:6C:11:00:02", "Value (40 bytes) - 0x"}},
      {230,
       "802.3/IS-IS L2-LSP",
       "IS-IS",
       {"PDU Length (2 bytes) - 59", "Remaining Lifetime (2 bytes) - 1199s",
        "LSP ID (8 bytes) - 1921.6801.0253.00-00", "Sequence Number (4 bytes) - 0x0000001D"}},
  };
  // Only frames 187 to 195, 229 and 230 of mixed.pcap are checked line by line.
  for (const auto& k : cases) Check(fx, k);
  // No other frame carries them.
  size_t carrying = 0;
  // set::count gives 0 or 1 per frame, so the sum is the number of frames showing any of the eight
  // protocols; it must equal the 11 cases, which fails if any other frame of the capture is shown
  // as one of them.
  for (uint32_t n = 1; n <= fx.session.FrameCount; ++n)
    carrying += kProtocols.count(FrameCellText(fx.session, n, 'I'));
  EXPECT_EQ(carrying, std::size(cases));
}

TEST(RoutingCapture, BuiltFrames) {
  SessionFixture fx;
  ASSERT_TRUE(fx.Open(DataPath("routing/routing.pcap")));
  const FrameCase cases[] = {
      {1,
       "802.3/IS-IS P2P-Hello",
       "IS-IS",
       {"Circuit Type (1 byte) - Level 1 and 2 (3)", "Holding Timer (2 bytes) - 27",
        "Local Circuit ID (1 byte) - 5", "Area Address (5 bytes) - 49.0002.0003",
        "Protocols Supported (2 bytes) - IP (0xCC),IPv6 (0x8E)",
        "IP Address (4 bytes) - 10.90.2.1"}},
      {2,
       "802.3/IS-IS L1-CSNP",
       "IS-IS",
       {"PDU Length (2 bytes) - 70", "Source ID (7 bytes) - 1921.6801.0253.00",
        "Start LSP ID (8 bytes) - 0000.0000.0000.00-00",
        "End LSP ID (8 bytes) - FFFF.FFFF.FFFF.FF-FF",
        "LSP Lifetime=  1199s ID= 1921.6801.0253.00-00 Seq= 0x0000001D Checksum= 0x7A67",
        "LSP Lifetime=   845s ID= 1921.6801.0254.01-00 Seq= 0x00000102 Checksum= 0x1234",
        "Protocols Supported (1 byte) - IP (0xCC)"}},
      {3,
       "802.3/IS-IS L2-PSNP",
       "IS-IS",
       {"Source ID (7 bytes) - 1921.6801.0254.00", "LSP ID (8 bytes) - 1921.6801.0253.00-01",
        "Sequence (4 bytes) - 0x00000007", "Checksum (2 bytes) - 0xBEEF"}},
      {4,
       "802.3/IS-IS L1-LSP",
       "IS-IS",
       {"Remaining Lifetime (2 bytes) - 900s", "IS Neighbor: 1921.6801.0253.01",
        "IS Neighbor: 1921.6801.0255.00", "Default Metric (1 byte) - 20 External",
        "Delay Metric (1 byte) - 5", "IPv4 Prefix: 10.90.0.0/24", "IPv4 Prefix: 172.16.0.0/12",
        "Default Metric (1 byte) - 3 External"}},
      {5,
       "802.3/SNAP/CGMP",
       "CGMP",
       {"Cisco Group Management Protocol (CGMP)", "Version (1 byte) - 1",
        "Type (1 byte) - 0 (Join)", "Count (1 byte) - 2",
        "Group Address (6 bytes) - 01:00:5E:00:00:FB",
        "Source Address (6 bytes) - 00:11:22:33:44:66"}},
      {6, "802.3/SNAP/CGMP", "CGMP", {"Type (1 byte) - 1 (Leave)", "Count (1 byte) - 0"}},
      {7,
       "Ethernet II/IPV4/PIM/Join-Prune",
       "PIM",
       {"Upstream Neighbor (4 bytes) - 192.168.10.254", "Number of Groups (1 byte) - 1",
        "Holdtime (2 bytes) - 210", "Group 1 (4 bytes) - 239.1.2.3", "Mask Length (1 byte) - 32",
        "Join 1 (4 bytes) - 198.51.100.10", "Prune 1 (4 bytes) - 198.51.100.11"}},
      {8, "Ethernet II/IPV4/PIM/Register", "PIM", {"Flags (1 byte) - 0x40"}},
      {9,
       "Ethernet II/IPV4/PIM/Register-Stop",
       "PIM",
       {"Group (4 bytes) - 239.1.2.3", "Unicast (4 bytes) - 198.51.100.10"}},
      {10,
       "Ethernet II/IPV4/PIM/Hello",
       "PIM",
       {"Option: Hold Time (105)", "Option: State refresh capable (Interval=60)"}},
      {11, "Ethernet II/IPV6/Hello", "PIM", {"Option: Hold Time (105)"}},
      {12,
       "Ethernet II/IPV6/Membership Query",
       "IGMP",
       {"Max Response Time (1 byte) - 10.0 Seconds", "Checksum (2 bytes) - 0xEE9B"}},
      {13,
       "Ethernet II/IPV4/IGMP/v3 Membership Report",
       "IGMP",
       {"Record Type (1 byte) - 5 (Allow_New_Sources)", "Group Record: 232.1.1.2",
        "Source Address 1 (4 bytes) - 198.51.100.12", "Auxiliary Data (4 bytes) - 0xDEADBEEF"}},
      {14,
       "Ethernet II/IPV4/UDP/RIP Request",
       "RIP",
       {"Version (1 byte) - 1 RIPv1", "Send Entire Route Table"}},
      {15,
       "Ethernet II/IPV4/VRRP Advertisement",
       "VRRP",
       {"Priority (1 byte) - 255 (Master)", "IP Count (1 byte) - 2",
        "Auth Type (1 byte) - 1 (Simple Text Password)",
        "Adertisement Interval (1 byte) - 3 Sec(s)", "IP 2 (4 bytes) - 192.168.10.2",
        "Authentication Data (8 bytes) - 0x7365637265740000"}},
      {16,
       "Ethernet II/IPV4/UDP/HSRP Op=Advertise,State=Initial",
       "HSRP",
       {"Op Code (1 byte) - 3 (Advertise)"}},
  };
  // Every frame of routing.pcap has a case, numbered 1 to 16 in capture order, so a frame added to
  // the capture fails here until its case is added.
  ASSERT_EQ(fx.session.FrameCount, std::size(cases));
  for (const auto& k : cases) Check(fx, k);
}

// Behind every link type the IP-borne frames decode as behind Ethernet:
// the same Description after the link layer's part, and the same tree from
// the IP header down.
class RoutingBehindLinkTypes : public ::testing::TestWithParam<const char*> {};

// One routing frame as IpBorneFrames reduces it: the Description from its first '/' on, and the
// tree lines from the IP header line to the end.
struct Decoded {
  std::string description;
  std::vector<std::string> fromIp;
};

std::vector<Decoded> IpBorneFrames(SessionFixture& fx) {
  std::vector<Decoded> out;
  for (uint32_t n = 1; n <= fx.session.FrameCount; ++n) {
    // Frames whose Protocol column is not one of kProtocols are skipped before any tree is built.
    if (!kProtocols.count(FrameCellText(fx.session, n, 'I'))) continue;
    const std::string d(fx.session.Description(n));
    if (d.starts_with("802.3")) continue;  // IS-IS, CGMP: behind 802.3 only
    std::vector<std::string> lines = TreeTexts(fx, n);
    // Finds the first line starting with "IPv4 Header" or "Internet Protocol Version 6"; if there
    // is none, ip reaches the end and fromIp is empty.
    auto ip = lines.begin();
    while (ip != lines.end() && !ip->starts_with("IPv4 Header") &&
           !ip->starts_with("Internet Protocol Version 6"))
      ++ip;
    // Dropping everything before the first '/' removes the link layer's name, e.g. "Ethernet
    // II/IPV4/UDP/RIP Response" becomes "/IPV4/UDP/RIP Response".
    out.push_back({d.substr(d.find('/')), std::vector<std::string>(ip, lines.end())});
  }
  return out;
}

// The frames are compared pairwise in capture order, so each capture must hold the same IP-borne
// routing frames in the same order as mixed.pcap.
TEST_P(RoutingBehindLinkTypes, DecodeAsBehindEthernet) {
  SessionFixture ethernet, other;
  ASSERT_TRUE(ethernet.Open(CapturePath("mixed.pcap")));
  ASSERT_TRUE(other.Open(CapturePath(GetParam())));
  const auto want = IpBorneFrames(ethernet);
  const auto got = IpBorneFrames(other);
  ASSERT_EQ(got.size(), want.size());
  // The nine are frames 187 to 195 of mixed.pcap; the IS-IS frames 229 and 230 are left out by the
  // 802.3 check.
  ASSERT_EQ(want.size(), 9u);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].description);
    EXPECT_EQ(got[i].description, want[i].description);
    EXPECT_EQ(got[i].fromIp, want[i].fromIp);
  }
}

// mixed.pcap is not among the values because it is the reference every parameter is compared
// against; CaseName turns each file name into the test's name.
INSTANTIATE_TEST_SUITE_P(Links, RoutingBehindLinkTypes,
                         ::testing::Values("mixed-cooked.pcap", "mixed-cooked2.pcap",
                                           "mixed-raw.pcap", "mixed-null.pcap",
                                           "mixed-null-be.pcap", "mixed-loop.pcap"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return CaseName(info.param);
                         });

}  // namespace
}  // namespace kestle::test
