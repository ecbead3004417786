/*
 * Checks the IGMP and CGMP decoders' summary text, protocol stack and detail tree against messages
 * assembled byte by byte. The IGMP fixture carries each message in an IP frame. The CGMP fixture
 * carries it in an 802.3 frame with LLC and SNAP. Both start the decode at the message's first
 * byte, so offsets in the expected lines count from the message. Message, Record and Report build
 * IGMP bytes and Cgmp builds CGMP bytes. The tests then compare lines and the truncation flag, and
 * run each malformed variant through summary and tree only to see it return.
 */
#include "protocols/igmp.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/cgmp.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

struct IGMP : ServiceFixture {
  IGMP() : ServiceFixture(IpFrame<2>, kIpPayloadAt) {}
};

// A CGMP message behind 802.3, LLC and SNAP (00-00-0C, 0x2001).
Bytes CgmpFrame(const Bytes& message) {
  // These 8 bytes ahead of the message are why the CGMP fixture starts decoding at kEthernetLength
  // + 8.
  const Bytes body = Concat({{0xAA, 0xAA, 0x03, 0x00, 0x00, 0x0C, 0x20, 0x01}, message});
  // The third ether argument fills the 802.3 length field with the body size, e.g. 8 + 28 = 36 for
  // Cgmp(0, 2, 2).
  return FrameBuilder()
      .ether("01:00:0c:dd:dd:dd", "00:1f:6c:11:00:01", static_cast<uint16_t>(body.size()))
      .raw(body);
}

struct CGMP : ServiceFixture {
  CGMP() : ServiceFixture(CgmpFrame, kEthernetLength + 8) {}
};

// The 8-byte message takes the max response time in tenths of a second and a fixed checksum, which
// the tree shows as stored.
Bytes Message(uint8_t type, uint8_t maxResponse, std::string_view group) {
  return FrameBuilder().u8(type).u8(maxResponse).be16(0xFA04).ipv4(group);
}
// A version 3 report's group record.
Bytes Record(uint8_t type, std::string_view group, std::initializer_list<std::string_view> sources,
             const Bytes& aux = {}) {
  FrameBuilder b;
  // Aux Data Len counts 4-byte words, so 4 aux bytes give 1 and 36 give 9; with one source and no
  // aux the record is 8 + 4 = 12 bytes.
  b.u8(type).u8(static_cast<uint8_t>(aux.size() / 4)).be16(static_cast<uint16_t>(sources.size()));
  b.ipv4(group);
  for (auto s : sources) b.ipv4(s);
  return Concat({b, aux});
}
Bytes Report(const Bytes& records, uint16_t count) {
  // The record count is passed apart from the records so a test can claim more than are present;
  // the 8-byte header puts the first record at offset 8.
  return Concat({FrameBuilder().u8(0x22).u8(0).be16(0x1234).be16(0).be16(count), records});
}

TEST_F(IGMP, Summaries) {
  EXPECT_EQ(Summary(IGMPSummary, Message(0x16, 0, "224.0.0.9")), "/IGMP/v2 Membership Report");
  EXPECT_TRUE(StackHas(ProtoIGMP));
  EXPECT_EQ(Summary(IGMPSummary, {0x12}), "/IGMP/v1 Membership Report");
  // One type byte is enough for the summary; an empty message still names IGMP over IPv4 but adds
  // nothing over IPv6.
  EXPECT_EQ(Summary(IGMPSummary, {0x30}), "/IGMP/Unknown");
  EXPECT_EQ(Summary(IGMPSummary, {}), "/IGMP");
  // Over IPv6 the type follows the IPv6 text.
  EXPECT_EQ(Summary(IGMPOverIPv6Summary, Message(0x11, 100, "0.0.0.0")), "/Membership Query");
  EXPECT_TRUE(StackHas(ProtoIGMP));
  EXPECT_EQ(Summary(IGMPOverIPv6Summary, {}), "");
}

TEST_F(IGMP, Version2ReportTree) {
  const auto lines = Lines(IGMPTree, Message(0x16, 0, "224.0.0.9"));
  const std::vector<std::string> want = {
      "0+8 Internet Group Management Protocol (IGMP)",
      "  0+1 Type (1 byte) - 0x16 (v2 Membership Report)",
      "  1+1 Max Response Time (1 byte) - 0.0 Seconds",
      "  2+2 Checksum (2 bytes) - 0xFA04",
      "  4+4 Group Address (4 bytes) - 224.0.0.9 (RIP2 Routers)",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
  // Seven bytes, one short of the 8-byte message, give no tree at all rather than a partial one.
  EXPECT_TRUE(Lines(IGMPTree, {0x16, 0, 0, 0, 224, 0, 0}).empty());
}

TEST_F(IGMP, MaxResponseTimeInSeconds) {
  struct Case {
    uint8_t tenths;
    std::string separator, text;
  } cases[] = {
      {100, ".", "10.0 Seconds"},
      {255, ".", "25.5 Seconds"},
      {7, ".", "0.7 Seconds"},
      {100, ",", "10,0 Seconds"},
  };
  for (const auto& k : cases) {
    // The decimal separator comes from the locale in env; 255 tenths prints as 25.5 and 7 as 0.7.
    env.Locale.DecimalSep = k.separator;
    Lines(IGMPTree, Message(0x11, k.tenths, "0.0.0.0"));
    EXPECT_EQ(Text("Max"), "Max Response Time (1 byte) - " + k.text);
  }
}

TEST_F(IGMP, Version3Report) {
  // Two 12-byte records after the 8-byte header make the 32 bytes of the root line.
  const auto lines = Lines(IGMPTree, Report(Concat({Record(4, "239.255.255.250", {"198.51.100.10"}),
                                                    Record(1, "232.1.1.1", {"198.51.100.11"})}),
                                            2));
  const std::vector<std::string> want = {
      "0+32 Internet Group Management Protocol (IGMP)",
      "  0+1 Type (1 byte) - 0x22 (v3 Membership Report)",
      "  1+1 Reserved (1 byte)",
      "  2+2 Checksum (2 bytes) - 0x1234",
      "  4+2 Reserved (2 bytes)",
      "  6+2 Number of Group Records (2 bytes) - 2",
      "  8+12 Group Record: 239.255.255.250",
      "    8+1 Record Type (1 byte) - 4 (Change_to_Exclude_Mode)",
      "    9+1 Aux Data Len (1 byte) - 0",
      "    10+2 Number of Sources (2 bytes) - 1",
      "    12+4 Multicast Address (4 bytes) - 239.255.255.250",
      "    16+4 Source Address 1 (4 bytes) - 198.51.100.10",
      "  20+12 Group Record: 232.1.1.1",
      "    20+1 Record Type (1 byte) - 1 (Mode_is_Include)",
      "    21+1 Aux Data Len (1 byte) - 0",
      "    22+2 Number of Sources (2 bytes) - 1",
      "    24+4 Multicast Address (4 bytes) - 232.1.1.1",
      "    28+4 Source Address 1 (4 bytes) - 198.51.100.11",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(IGMP, AuxiliaryData) {
  auto lines = Lines(IGMPTree, Report(Record(5, "232.1.1.2", {}, {0xDE, 0xAD, 0xBE, 0xEF}), 1));
  // lines[6] is the first record, after the root and the five header lines; with no sources its
  // aux data starts at 8 + 8 = 16.
  EXPECT_EQ(lines[6], "  8+12 Group Record: 232.1.1.2");
  EXPECT_EQ(lines.back(), "    16+4 Auxiliary Data (4 bytes) - 0xDEADBEEF");
  // More than 32 bytes: the first 32 and "...".
  Bytes aux(36);
  // Bytes 0x00 to 0x23, so the shown hex stops at 0x1F and the last four are left to the "...".
  for (size_t i = 0; i < aux.size(); ++i) aux[i] = static_cast<uint8_t>(i);
  lines = Lines(IGMPTree, Report(Record(5, "232.1.1.2", {}, aux), 1));
  EXPECT_EQ(lines.back(),
            "    16+36 Auxiliary Data (36 bytes) - "
            "0x000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F...");
}

// A record whose sources or auxiliary data run past the end of the message
// is not shown, nor anything after it.
TEST_F(IGMP, RecordPastTheEndIsNotShown) {
  Bytes records = Concat({Record(1, "232.1.1.1", {"198.51.100.11"}), Record(2, "232.1.1.2", {})});
  // This is the high byte of the first record's Number of Sources, so the count becomes 0xFF01,
  // 65281 sources, far past the message.
  records[2] = 0xFF;  // 65280 + 1 sources
  auto lines = Lines(IGMPTree, Report(records, 2));
  EXPECT_EQ(lines.back(), "  6+2 Number of Group Records (2 bytes) - 2");
  Bytes cut = Report(Record(1, "232.1.1.1", {}, {1, 2, 3, 4}), 1);
  // Dropping the last byte leaves 3 of the 4 aux bytes the record claims, so only the root and the
  // five header lines stay, 6 in all.
  cut.pop_back();  // the auxiliary data cut short
  EXPECT_EQ(Lines(IGMPTree, cut).size(), 6u);
}

TEST_F(IGMP, MalformedVariantsEndCleanly) {
  const Bytes messages[] = {Message(0x11, 100, "224.0.0.1"),
                            Report(Concat({Record(1, "232.1.1.1", {"198.51.100.11"}, {1, 2, 3, 4}),
                                           Record(6, "232.1.1.2", {})}),
                                   2)};
  // There are no expectations here: the loop passes when every summary and tree built from the
  // variants returns.
  for (const Bytes& message : messages)
    for (const Bytes& m : MalformedVariants(message)) {
      Summary(IGMPSummary, m);
      Lines(IGMPTree, m);
    }
}

Bytes Cgmp(uint8_t type, uint8_t count, size_t entries) {
  FrameBuilder b;
  // The first byte holds version 1 in its high nibble and the type in its low one; each entry adds
  // a 6-byte group and a 6-byte source address ending in the entry's index, so Cgmp(0, 2, 2) is 4
  // + 2 * 12 = 28 bytes.
  b.u8(static_cast<uint8_t>(0x10 | type)).be16(0).u8(count);
  for (size_t i = 0; i < entries; ++i)
    b.raw({0x01, 0x00, 0x5E, 0x01, 0x02, static_cast<uint8_t>(i)})
        .raw({0x00, 0x11, 0x22, 0x33, 0x44, static_cast<uint8_t>(i)});
  return b;
}

TEST_F(CGMP, SummaryAndJoin) {
  EXPECT_EQ(Summary(CGMPSummary, Cgmp(0, 2, 2)), "/CGMP");
  EXPECT_TRUE(StackHas(ProtoCGMP));
  const auto lines = Lines(CGMPTree, Cgmp(0, 2, 2));
  // Root, version, type, reserved and count, then two address lines per entry: 5 + 2 * 2 = 9.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "0+28 Cisco Group Management Protocol (CGMP)");
  EXPECT_EQ(lines[1], "  0+1 Version (1 byte) - 1");
  EXPECT_EQ(lines[2], "  0+1 Type (1 byte) - 0 (Join)");
  EXPECT_EQ(lines[3], "  1+2 Reserved (2 bytes)");
  EXPECT_EQ(lines[4], "  3+1 Count (1 byte) - 2");
  EXPECT_TRUE(lines[5].starts_with("  4+6 Group Address (6 bytes) - 01:00:5E:01:02:00"));
  EXPECT_TRUE(lines[6].starts_with("  10+6 Source Address (6 bytes) - 00:11:22:33:44:00"));
  EXPECT_TRUE(lines[7].starts_with("  16+6 Group Address (6 bytes) - 01:00:5E:01:02:01"));
  EXPECT_TRUE(lines[8].starts_with("  22+6 Source Address (6 bytes) - 00:11:22:33:44:01"));
  EXPECT_EQ(tree.Roots.at(0)->Image, TreeImage::Protocol);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(CGMP, EntriesByCountAndBytes) {
  struct Case {
    Bytes message;
    size_t lines;
    std::string type;
  } cases[] = {
      {Cgmp(1, 0, 0), 5, "1 (Leave)"},
      {Cgmp(1, 0, 2), 5, "1 (Leave)"},  // none counted
      {Cgmp(0, 3, 2), 9, "0 (Join)"},   // counted, not present
      {Cgmp(5, 255, 1), 7, "5 (Unknown)"},
      {Concat({Cgmp(0, 2, 1), Bytes(11, 0)}), 7, "0 (Join)"},  // a partial entry
  };
  // Shown entries follow the count but stop at the last whole 12-byte entry: count 0 with 2
  // entries gives 5 lines, count 3 with 2 gives 9, count 255 with 1 gives 7, and count 2 with one
  // entry plus 11 bytes gives 7.
  for (const auto& k : cases) {
    EXPECT_EQ(Lines(CGMPTree, k.message).size(), k.lines);
    EXPECT_EQ(Text("Type"), "Type (1 byte) - " + k.type);
  }
  // Three bytes, short of the 4-byte fixed header, give no tree.
  EXPECT_TRUE(Lines(CGMPTree, {0x10, 0, 0}).empty());
  for (const Bytes& m : MalformedVariants(Cgmp(0, 2, 2))) {
    Summary(CGMPSummary, m);
    Lines(CGMPTree, m);
  }
}

}  // namespace
}  // namespace kestle::test
