/*
 * Checks the VRRP and HSRP decoders on hand-built messages. Each test runs a summary or tree
 * function through a ServiceFixture and compares the description, the protocol stack, or the tree
 * lines. Tree lines are written as offset+length and text, with children indented by two blanks.
 * VRRP messages sit after an IP header for protocol 112, VRRP's IP protocol number. Malformed
 * variants are decoded with nothing checked, so those loops pass when every call returns.
 */
#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/capture_values.h"
#include "protocols/hsrp.h"
#include "protocols/service_fixture.h"
#include "protocols/vrrp.h"

namespace kestle::test {
namespace {

struct VRRP : ServiceFixture {
  VRRP() : ServiceFixture(IpFrame<112>, kIpPayloadAt) {}
};
using HSRP = ServiceFixture;

// An advertisement: virtual router 11, `count` addresses counted, those
// given present, then the authentication data.
Bytes Advertisement(uint8_t priority, uint8_t count,
                    std::initializer_list<std::string_view> addresses, const Bytes& auth,
                    uint8_t first = 0x21) {
  FrameBuilder b;
  // Byte 0 packs version and type as nibbles (0x21: version 2, type 1). Then come router 11,
  // priority, address count, auth type 1, interval 3 and checksum 0x0D4E. That is an 8-byte fixed
  // part, so two addresses plus kSecret make 8 + 8 + 8 = 24 bytes.
  b.u8(first).u8(11).u8(priority).u8(count).u8(1).u8(3).be16(0x0D4E);
  for (auto a : addresses) b.ipv4(a);
  return Concat({b, auth});
}
// Six text bytes padded with zeros to eight; the tree shows all eight in hex, zeros included.
const Bytes kSecret = {'s', 'e', 'c', 'r', 'e', 't', 0, 0};

TEST_F(VRRP, Summary) {
  EXPECT_EQ(Summary(VRRPSummary, Advertisement(100, 0, {}, {})), "/VRRP Advertisement");
  EXPECT_TRUE(StackHas(ProtoVRRP));
  // Type 2 (0x22) and an empty message both stop at the protocol name.
  EXPECT_EQ(Summary(VRRPSummary, {0x22}), "/VRRP");
  EXPECT_EQ(Summary(VRRPSummary, {}), "/VRRP");
}

TEST_F(VRRP, MasterWithTwoAddresses) {
  const auto lines =
      Lines(VRRPTree, Advertisement(255, 2, {"192.168.10.1", "192.168.10.2"}, kSecret));
  // Version and Type both read byte 0, hence the same 0+1 span; priority 255 is labelled Master.
  const std::vector<std::string> want = {
      "0+24 Virtual Router Redundancy Protocol (VRRP)",
      "  0+1 Version (1 byte) - 2",
      "  0+1 Type (1 byte) - 1 (Advertisement)",
      "  1+1 Virtual Router ID (1 byte) - 11",
      "  2+1 Priority (1 byte) - 255 (Master)",
      "  3+1 IP Count (1 byte) - 2",
      "  4+1 Auth Type (1 byte) - 1 (Simple Text Password)",
      "  5+1 Adertisement Interval (1 byte) - 3 Sec(s)",
      "  6+2 Checksum (2 bytes) - 0x0D4E",
      "  8+4 IP 1 (4 bytes) - 192.168.10.1",
      "  12+4 IP 2 (4 bytes) - 192.168.10.2",
      "  16+8 Authentication Data (8 bytes) - 0x7365637265740000",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(VRRP, FieldTexts) {
  struct Case {
    Bytes message;
    std::string prefix, line;
  } cases[] = {
      {Advertisement(0, 0, {}, {}), "Priority", "Priority (1 byte) - 0 (Master Stopped)"},
      {Advertisement(100, 0, {}, {}), "Priority", "Priority (1 byte) - 100 (Backup)"},
      {Advertisement(100, 0, {}, {}, 0x31), "Version", "Version (1 byte) - 3"},
  };
  // Priority 0 reads Master Stopped and 100 Backup; a first byte of 0x31 puts 3 in the version
  // nibble.
  for (const auto& k : cases) {
    Lines(VRRPTree, k.message);
    EXPECT_EQ(Text(k.prefix), k.line);
  }
  // Authentication data of more than 33 bytes: 33 and "...".
  Lines(VRRPTree, Advertisement(100, 0, {}, Bytes(40, 0xAB)));
  std::string shown;
  // 33 bytes of 0xAB become 66 hex digits before the dots, while the length still reports all 40.
  for (int i = 0; i < 33; ++i) shown += "AB";
  EXPECT_EQ(Text("Authentication"), "Authentication Data (40 bytes) - 0x" + shown + "...");
}

TEST_F(VRRP, CountLargerThanTheAddressesPresent) {
  // Three addresses are counted but one is present, with two bytes after it. The second address
  // does not fit, so the walk ends at IP 1 and the authentication data is never shown.
  const auto lines = Lines(VRRPTree, Advertisement(100, 3, {"192.168.10.1"}, {0, 0}));
  EXPECT_EQ(lines.back(), "  8+4 IP 1 (4 bytes) - 192.168.10.1");
  EXPECT_FALSE(Has("Authentication"));
}

TEST_F(VRRP, OtherTypesShowVersionAndType) {
  const auto lines = Lines(VRRPTree, Advertisement(100, 1, {"192.168.10.1"}, {}, 0x22));
  // Another type keeps only version and type, though the root still spans the 12 bytes present: 8
  // fixed plus one address.
  const std::vector<std::string> want = {
      "0+12 Virtual Router Redundancy Protocol (VRRP)",
      "  0+1 Version (1 byte) - 2",
      "  0+1 Type (1 byte) - 2(Unknown)",
  };
  EXPECT_EQ(lines, want);
  // Seven bytes are short of the 8-byte fixed part: no branch at all, even for type 1.
  EXPECT_TRUE(Lines(VRRPTree, Bytes(7, 0x21)).empty());
  for (const Bytes& m :
       MalformedVariants(Advertisement(255, 2, {"10.0.0.1", "10.0.0.2"}, kSecret))) {
    Summary(VRRPSummary, m);
    Lines(VRRPTree, m);
  }
}

Bytes Hsrp(uint8_t op, uint8_t state, const Bytes& auth) {
  // Version 0, op, state, hello time 3, hold time 10, priority 100, group 1 and a reserved zero
  // come first. Then follow the authentication bytes and the virtual address: 8 + 8 + 4 = 20
  // bytes.
  return Concat({{0, op, state, 3, 10, 100, 1, 0}, auth, {192, 168, 10, 1}});
}

TEST_F(HSRP, Summaries) {
  // Op 0 is Hello and state 16 Active; op 2 is Resign and state 8 Standby; op 9 and state 3 have
  // no name.
  EXPECT_EQ(Summary(HSRPSummary, Hsrp(0, 16, Bytes(8, 0))), "/HSRP Op=Hello,State=Active");
  EXPECT_TRUE(StackHas(ProtoHSRP));
  EXPECT_EQ(Summary(HSRPSummary, Hsrp(2, 8, Bytes(8, 0))), "/HSRP Op=Resign,State=Standby");
  EXPECT_EQ(Summary(HSRPSummary, Hsrp(9, 3, Bytes(8, 0))), "/HSRP Op=Unknown,State=Unknown");
  // Only what the datagram holds.
  EXPECT_EQ(Summary(HSRPSummary, {0, 1}), "/HSRP Op=Coup");
  // One byte holds no op code, so only the protocol name remains.
  EXPECT_EQ(Summary(HSRPSummary, {0}), "/HSRP");
}

TEST_F(HSRP, HelloFromTheActiveRouter) {
  const auto lines = Lines(HSRPTree, Hsrp(0, 16, {'c', 'i', 's', 'c', 'o', 0, 'x', 'y'}));
  // The authentication text stops at its first zero byte, so the bytes after it are not shown.
  const std::vector<std::string> want = {
      "0+20 Cisco Hot Standby Router Protocol (HSRP)",
      "  0+1 Version (1 byte) - 0",
      "  1+1 Op Code (1 byte) - 0 (Hello)",
      "  2+1 State (1 byte) - 16 (Active)",
      "  3+1 Hello Time (1 byte) - 3",
      "  4+1 Hold Time (1 byte) - 10",
      "  5+1 Priority (1 byte) - 100",
      "  6+1 Group (1 byte) - 1",
      "  7+1 Reserved (1 byte)",
      "  8+8 Authentication Data (8 bytes) - cisco",
      "  16+4 Virtual IP Address (4 bytes) - 192.168.10.1",
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(tree.Roots.at(0)->Image, TreeImage::Protocol);
  EXPECT_FALSE(c.Truncated);
  // A password of eight characters has no zero byte; others show safely.
  Lines(HSRPTree, Hsrp(0, 16, {'p', 'a', 's', 's', 0x07, 'o', 'r', 'd'}));
  EXPECT_EQ(Text("Authentication"), "Authentication Data (8 bytes) - pass.ord");
}

TEST_F(HSRP, AdvertiseOf16Bytes) {
  const auto lines = Lines(HSRPTree, Concat({{0, 3}, Bytes(14, 0)}));
  const std::vector<std::string> want = {
      "0+16 Cisco Hot Standby Router Protocol (HSRP)",
      "  0+1 Version (1 byte) - 0",
      "  1+1 Op Code (1 byte) - 3 (Advertise)",
  };
  EXPECT_EQ(lines, want);
  // Short messages of other op codes have no branch.
  EXPECT_TRUE(Lines(HSRPTree, Concat({{0, 0}, Bytes(17, 0)})).empty());
  // Op 3 in 15 bytes and op 0 in 19 bytes (one short of 20) both give no lines.
  EXPECT_TRUE(Lines(HSRPTree, Concat({{0, 3}, Bytes(13, 0)})).empty());
  for (const Bytes& m : MalformedVariants(Hsrp(0, 16, {'c', 'i', 's', 'c', 'o', 0, 0, 0}))) {
    Summary(HSRPSummary, m);
    Lines(HSRPTree, m);
  }
}

// Version 3 over IPv4 and IPv6: the interval in centiseconds, no
// authentication, addresses of the carrier's version; version 2 beside it.
TEST(VrrpCapture, Version3OverBothIpVersions) {
  // Frame 1, version 3 over IPv4, must lack the version 2 Auth Type and interval lines. Its 12-bit
  // interval of 100 centiseconds reads 1.00 s and frame 2's 350 reads 3.50 s. IPv6 addresses take
  // 16 bytes each.
  CheckValueCapture(
      "vrrp.pcap",
      {{1,
        "Ethernet II/IPV4/VRRP Advertisement",
        "VRRP",
        {"Version (1 byte) - 3", "Virtual Router ID (1 byte) - 10",
         "Priority (1 byte) - 120 (Backup)", "IP Count (1 byte) - 1", "Reserved (4 bits) - 0",
         "Max Advertisement Interval (12 bits) - 100 centiseconds (1.00 s)",
         "Checksum (2 bytes) - 0xDFB1", "IP 1 (4 bytes) - 192.168.10.1"},
        {"Auth Type", "Adertisement Interval"}},
       {2,
        "Ethernet II/IPV6/VRRP Advertisement",
        "VRRP",
        {"Version (1 byte) - 3", "Priority (1 byte) - 255 (Master)", "IP Count (1 byte) - 2",
         "Max Advertisement Interval (12 bits) - 350 centiseconds (3.50 s)",
         "Checksum (2 bytes) - 0x36E9", "IP 1 (16 bytes) - FE80::1 (Link-Local Unicast)",
         "IP 2 (16 bytes) - 2001:DB8:10::1"}},
       {3,
        "Ethernet II/IPV4/VRRP Advertisement",
        "VRRP",
        {"Version (1 byte) - 2", "Auth Type (1 byte) - 0 (No Authentication)",
         "Adertisement Interval (1 byte) - 1 Sec(s)", "IP 1 (4 bytes) - 192.168.10.2"}}},
      3);
}

}  // namespace
}  // namespace kestle::test
