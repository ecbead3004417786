/*
 * Checks the VTP summary and tree decoders on hand-built messages. Common writes the 40-byte start
 * of every message with the domain "lab", and VlanRecord writes subset-advertisement records. Each
 * test runs VTPSummary or VTPTree through a ServiceFixture and checks line texts by prefix. The
 * record tests set lengths that disagree with the bytes, to show where the record walk stops.
 */
#include "protocols/vtp.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using VTP = ServiceFixture;

// The 40 bytes every message starts with, for domain "lab".
Bytes Common(uint8_t code, uint8_t byte2 = 1, uint32_t value = 7) {
  Bytes domain(32, 0);
  domain[0] = 'l';
  domain[1] = 'a';
  domain[2] = 'b';
  // The layout is version 2, code, byte 2, domain length 3, the 32-byte domain and a 32-bit value:
  // 4 + 32 + 4 = 40 bytes. The value is read per code: revision for 1, Start-Value for 3, VLAN ID
  // for 4.
  return FrameBuilder().u8(2).u8(code).u8(byte2).u8(3).raw(domain).be32(value).bytes();
}

// A VLAN information record: fixed fields, the name padded to 4 bytes, TLVs.
Bytes VlanRecord(uint16_t id, std::string_view name, const Bytes& tlvs = {}, int length = -1) {
  // The name is rounded up to whole 4-byte words: "sales" takes 8, "lab" 4 and an empty name 0.
  const size_t padded = (name.size() + 3) / 4 * 4;
  // Unless a length is forced, the length is 12 fixed bytes + padded name + TLVs, so "sales" with
  // a 4-byte TLV gives 24. It is written as a single byte.
  const size_t len = length >= 0 ? static_cast<size_t>(length) : 12 + padded + tlvs.size();
  return FrameBuilder()
      .u8(static_cast<uint8_t>(len))
      .u8(0)
      .u8(1)
      .u8(static_cast<uint8_t>(name.size()))
      .be16(id)
      .be16(1500)
      .be32(100000 + id)
      .text(name)
      .zeros(padded - name.size())
      .raw(tlvs)
      .bytes();
}

TEST_F(VTP, SummaryNamesTheCode) {
  struct Case {
    Bytes message;
    std::string summary;
  } cases[] = {
      {Common(1), "/VTP/Summary Advertisements"},
      {Common(2), "/VTP/Subset Advertisements"},
      {Common(3), "/VTP/Advertisements Request"},
      {Common(4), "/VTP/Join?"},
      {Common(9), "/VTP/Unknown"},
      {{2}, "/VTP"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Summary(VTPSummary, k.message), k.summary);
    EXPECT_TRUE(StackHas(ProtoVTP));
  }
}

TEST_F(VTP, SummaryAdvertisement) {
  // Revision 42 comes first, then the updater address (4), a 12-character timestamp and a 16-byte
  // digest: 40 + 4 + 12 + 16 = 72 bytes.
  const Bytes message =
      Concat({Common(1, 0, 42),
              FrameBuilder().ipv4("10.0.0.1").text("930301000000").raw(Bytes(16, 0xAB)).bytes()});
  Lines(VTPTree, message);
  EXPECT_EQ(Text("Management Domain ("), "Management Domain (32 bytes) - lab");
  EXPECT_EQ(Text("Mananement"), "Mananement Domain Length (1 byte) - 3");
  EXPECT_EQ(Text("Configuration"), "Configuration Revision Number (4 bytes) - 42");
  EXPECT_EQ(Text("Updater"), "Updater Identity (4 bytes) - 10.0.0.1");
  std::string digest = "MD5 Digest (16 bytes) - 0x";
  for (int i = 0; i < 16; ++i) digest += "AB";
  EXPECT_EQ(Text("MD5"), digest);
  // One byte short of the 72 it needs: version and code only.
  const auto lines = Lines(VTPTree, Bytes(message.begin(), message.end() - 1));
  // The three lines left are the root, version and code.
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(VTP, SubsetAdvertisementRecords) {
  const Bytes tlv = {10, 1, 0, 2};  // Backup CRF Mode, one word, value 2
  Lines(VTPTree, Concat({Common(2), VlanRecord(10, "sales", tlv), VlanRecord(20, "lab")}));
  EXPECT_EQ(Text("VLAN Information ID=10"), "VLAN Information ID=10,Name=sales");
  EXPECT_EQ(Text("VLAN Information ID=20"), "VLAN Information ID=20,Name=lab");
  EXPECT_EQ(Text("Backup"), "Backup CRF Mode: 2 (TrCRF is not configured as a backup)");
  EXPECT_EQ(Text("Value"), "Value (2 bytes) - 2 (TrCRF is not configured as a backup)");
}

// Each case forces one record length and lists the record titles expected. A zero length would
// never advance, and 16 is one short of the 17 the name needs, so that record is titled by ID
// alone. 200 runs past the message, and 8 is short of the 12 fixed bytes, giving a bare title.
TEST_F(VTP, RecordWalkEnds) {
  struct Case {
    const char* name;
    Bytes records;
    std::vector<std::string> shown;  // record titles
  } cases[] = {
      {"length 0 makes no progress", Concat({VlanRecord(10, "a", {}, 0), VlanRecord(20, "b")}), {}},
      // Its name needs 12 + 5 bytes.
      {"name past the record",
       Concat({VlanRecord(10, "sales", {}, 16), VlanRecord(20, "b")}),
       {"VLAN Information ID=10"}},
      {"record past the end", VlanRecord(10, "a", {}, 200), {}},
      // A TLV of 2 words needs 6 bytes; 4 are left: the walk stops there
      // instead of stepping past the record.
      {"TLV past its record",
       Concat({VlanRecord(10, "a", {1, 2, 0, 0}), VlanRecord(20, "b")}),
       {"VLAN Information ID=10,Name=a"}},
      {"fixed fields past the record",
       Concat({VlanRecord(10, "a", {}, 8), VlanRecord(20, "b")}),
       {"VLAN Information"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Lines(VTPTree, Concat({Common(2), k.records}));
    std::vector<std::string> shown;
    tree.Walk([&](const DetailNode& n, int) {
      // Only record titles are collected, not the record's own Length field line.
      if (n.Text.starts_with("VLAN Information") && !n.Text.starts_with("VLAN Information Length"))
        shown.push_back(n.Text);
    });
    EXPECT_EQ(shown, k.shown);
  }
}

TEST_F(VTP, RequestAndJoin) {
  // Code 3 reads the value as Start-Value and byte 2 as Reserved; code 4 reads the value as a VLAN
  // ID.
  Lines(VTPTree, Common(3, 0, 1));
  EXPECT_EQ(Text("Start-Value"), "Start-Value (4 bytes) - 1");
  EXPECT_TRUE(Has("Reserved (1 byte)"));
  Lines(VTPTree, Common(4, 0, 300));
  EXPECT_EQ(Text("VLAN ID"), "VLAN ID (4 bytes) - 300");
}

TEST_F(VTP, MalformedVariantsEndCleanly) {
  const Bytes good =
      Concat({Common(2), VlanRecord(10, "sales", {3, 1, 0, 1, 6, 1, 0, 2}), VlanRecord(20, "x")});
  for (const auto& m : MalformedVariants(good)) {
    Summary(VTPSummary, m);
    Lines(VTPTree, m);
  }
}

}  // namespace
}  // namespace kestle::test
