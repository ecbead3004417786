// The OSPF, EIGRP and BGP frames of the mixed capture, behind every link
// type: the Protocol column, the Description, and tree values that the
// reference decoder reads in the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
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

// The frames that carry a routing message, in capture order: the end of
// the Description, the root of the tree and lines it must hold.
struct RoutingFrame {
  const char* protocol;  // the Protocol column
  const char* desc;      // the Description's end
  // An empty root marks a segment with no message data, for which the test only checks that the
  // last root is the TCP header.
  const char* root;      // "" = no branch (a segment without data)
  std::vector<std::string> lines;
};

// The function-local static is built once, on the first call; the entries are consumed one per
// carrying frame, so their order must match the capture's.
const std::vector<RoutingFrame>& Frames() {
  static const std::vector<RoutingFrame> k = {
      {"BGP",
       "(ACK PSH)/BGP",
       "Border Gateway Protocol (BGP)",
       {"Open", "My Autonomous System (2 bytes) - 65002", "Hold Time (2 bytes) - 180",
        "BGP Identifier (4 bytes) - 10.255.0.2", "Optional Parameter Length (1 byte) - 12"}},
      {"BGP",
       "(ACK PSH)/BGP",
       "Border Gateway Protocol (BGP)",
       {"My Autonomous System (2 bytes) - 65001", "BGP Identifier (4 bytes) - 10.255.0.1"}},
      {"BGP",
       "(ACK PSH)/BGP",
       "Border Gateway Protocol (BGP)",
       {"Keepalive", "Length (2 bytes) - 19", "Type (1 byte) - 4 (Keepalive)"}},
      {"BGP", "(ACK PSH)/BGP", "Border Gateway Protocol (BGP)", {"Keepalive"}},
      {"BGP",
       "(ACK PSH)/BGP",
       "Border Gateway Protocol (BGP)",
       {"Update", "Length (2 bytes) - 57", "Unfeasable Routes Length (2 bytes) - 0",
        "Total Path Attribute Length (2 bytes) - 27", "ORIGIN (1 byte) - 0 (IGP)",
        "Path Segment Value (4 bytes) - 65002 64512", "NEXT_HOP (4 bytes) - 192.168.10.254",
        "MULTI_EXIT_DISC (4 bytes) - 20", "10.30.0.0/16", "10.31.128.0/17"}},
      {"OSPF",
       "/OSPF/Hello",
       "Open Shortest Path First (OSPF) - Hello",
       {"Packet Length (2 bytes) - 44", "Router ID (4 bytes) - 10.255.0.1",
        "Checksum (2 bytes) - 0xF19E", "Network Mask (4 bytes) - 0xFFFFFF00",
        "Hello Interval (2 bytes) - 10", "OSPF Options (1 byte) - 0x02 (E)",
        "Router Dead Interval (4 bytes) - 40 seconds ", "Designated Router (4 bytes) - 0.0.0.0"}},
      {"OSPF",
       "/OSPF/Hello",
       "Open Shortest Path First (OSPF) - Hello",
       {"Router ID (4 bytes) - 10.255.0.2", "Designated Router (4 bytes) - 192.168.10.253",
        "Neighbors 10.255.0.1", "Neighbor (4 bytes) - 10.255.0.1"}},
      {"OSPF",
       "/OSPF/LS Update",
       "Open Shortest Path First (OSPF) - Link State Update",
       {"Number of LSAs (4 bytes) - 2", "LSA (Router-LSA)", "Options (1 byte) - 0x22 (DC,E)",
        "Link State Sequence No. (4 bytes) - 2147483655", "Checksum (2 bytes) - 0x5FAF",
        "Number of Links (2 bytes) - 2", "Link 1 Transit Network (12 bytes)",
        "TOS 0 Metric (2 bytes) - 10", "Link Data (4 bytes) - 255.255.255.255", "LSA (Network-LSA)",
        "Checksum (2 bytes) - 0x0C99", "Network Mask (4 bytes) - 255.255.255.0",
        "Attached Router ID (4 bytes) - 10.255.0.1", "Attached Router ID (4 bytes) - 10.255.0.2"}},
      {"OSPF",
       "/OSPF/LS Acknowledgement",
       "Open Shortest Path First (OSPF) - Link State Acknowledgement",
       {"LSA (Router-LSA)", "Link State Age (2 bytes) - 2 seconds ", "Checksum (2 bytes) - 0x4C1E",
        "Length (2 bytes) - 48"}},
      {"EIGRP",
       "/EIGRP/Hello",
       "Enhanced Interior Gateway Routing Protocol (EIGRP)",
       {"OpCode (1 byte) - 5 Hello", "Checksum (2 bytes) - 0xEE6C",
        "Autonomous System (4 bytes) - 100", "K1 (1 byte) - 1", "K3 (1 byte) - 1",
        "Hold Time (2 bytes) - 15", "Software Version IOS=12.0 EIGRP=1.2"}},
      {"EIGRP",
       "/EIGRP/Update",
       "Enhanced Interior Gateway Routing Protocol (EIGRP)",
       {"Sequence (4 bytes) - 12", "IP Internal Route 10.40.1.0/24", "Delay (4 bytes) - 2560",
        "Bandwidth (4 bytes) - 25600", "MTU (3 bytes) - 1500", "Reliability (1 byte) - 255",
        "Destination (3 bytes) - 10.40.1.0/24", "IP Internal Route 172.20.0.0/16",
        "Bandwidth (4 bytes) - 256000", "Destination (2 bytes) - 172.20.0.0/16"}},
  };
  return k;
}

// The colons around frame.protocols make a name match only as a whole layer, e.g.
// "eth:ethertype:ip:tcp:bgp" becomes ":eth:ethertype:ip:tcp:bgp:", where ":bgp:" is found at the
// end.
bool Carries(const ExpectedFrame& e) {
  const std::string p = ":" + e["frame.protocols"] + ":";
  for (const char* name : {":ospf:", ":eigrp:", ":bgp:"})
    if (p.find(name) != std::string::npos) return true;
  return false;
}

class MixedCaptureRouting : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fx.Open(CapturePath(GetParam()))) << fx.LastMessage();
    expected = LoadExpected(GetParam());
    // The expected values must hold one entry per frame so that expected[n - 1] belongs to frame
    // n.
    ASSERT_EQ(expected.size(), fx.session.FrameCount);
  }
  SessionFixture fx;
  std::vector<ExpectedFrame> expected;
};

TEST_P(MixedCaptureRouting, FramesShowTheirMessages) {
  size_t i = 0;
  for (uint32_t n = 1; n <= expected.size(); ++n) {
    if (!Carries(expected[n - 1])) continue;
    SCOPED_TRACE("frame " + std::to_string(n));
    // Asserted before indexing, so a carrying frame beyond the listed ones stops the test instead
    // of reading past the end of Frames().
    ASSERT_LT(i, Frames().size());
    const RoutingFrame& want = Frames()[i++];
    EXPECT_EQ(FrameCellText(fx.session, n, 'I'), want.protocol);
    EXPECT_TRUE(fx.session.Description(n).ends_with(want.desc)) << fx.session.Description(n);

    SessionContext c(fx.session, fx.env);
    DetailTree tree(/*printMode=*/true);
    ASSERT_TRUE(BuildFrameTree(fx.session, c, tree, n));
    EXPECT_FALSE(c.Truncated);
    ExpectRangesNested(tree, fx.session.FrameTable[n].CapLen);
    const DetailNode* root = nullptr;
    // The last root whose text starts with want.root is kept; with an empty want.root every root
    // matches.
    for (const auto& r : tree.Roots)
      if (std::string_view(r->Text).starts_with(want.root)) root = r.get();
    // rfind with position 0 is a prefix test: the last root must begin with "TCP Header".
    if (!*want.root) {
      EXPECT_EQ(tree.Roots.back()->Text.rfind("TCP Header", 0), 0u);
      continue;
    }
    ASSERT_NE(root, nullptr) << want.root;
    // starts_with found the root; equality also rejects a root whose text runs on past the
    // expected one.
    EXPECT_EQ(root->Text, want.root);
    std::vector<std::string> lines;
    // Only lines at or below root are kept, found by walking each node's Parent chain, so a line
    // in another branch such as the TCP header's checksum cannot satisfy an expectation.
    tree.Walk([&](const DetailNode& line, int) {
      for (const DetailNode* p = &line; p; p = p->Parent)
        if (p == root) lines.push_back(line.Text);
    });
    for (const auto& line : want.lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  // Every listed frame must have been met; a capture that lacks one of them fails here.
  EXPECT_EQ(i, Frames().size());
}

// The same expectations hold for every link type and for the pcapng and "mixed.enc" files.
INSTANTIATE_TEST_SUITE_P(LinkTypes, MixedCaptureRouting,
                         ::testing::Values("mixed.pcap", "mixed-cooked.pcap", "mixed-cooked2.pcap",
                                           "mixed-raw.pcap", "mixed-null.pcap",
                                           "mixed-null-be.pcap", "mixed-loop.pcap", "mixed.pcapng",
                                           "mixed.enc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return CaseName(info.param);
                         });

}  // namespace
}  // namespace kestle::test
