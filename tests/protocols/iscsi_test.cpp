/*
 * Tests the iSCSI decoder on basic header segments built by Bhs, whose filler bytes make each
 * field's expected value follow from its offset. It checks summaries by opcode and the full tree
 * of a SCSI Command. It checks named fields of a Login Request and a SCSI Response, and the
 * reduced trees of other opcodes and of cut headers. Malformed variants must decode without
 * failing.
 */
#include "protocols/iscsi.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using ISCSI = ServiceFixture;

// A basic header segment: opcode byte, bytes 1 to 3, Total AHS Length,
// Data Segment Length, then bytes 8 to 47 counting up from 0x10.
Bytes Bhs(uint8_t opcode, Bytes oneToThree, uint32_t dataLength = 0x0000A0) {
  // Bytes 5 to 7 hold dataLength's top byte, a zero and its low byte, so only lengths with a zero
  // middle byte come out as given; the default 0xA0 shows as 160.
  FrameBuilder b;
  b.u8(opcode)
      .raw(oneToThree)
      .u8(0)
      .u8(static_cast<uint8_t>(dataLength >> 16))
      .u8(0)
      .u8(static_cast<uint8_t>(dataLength));
  // Byte i holds 0x10 + i, so byte 8 is 0x18 and the LUN reads 0x18191A1B1C1D1E1F.
  for (uint8_t i = 8; i < 48; ++i) b.u8(static_cast<uint8_t>(0x10 + i));
  return b;
}

TEST_F(ISCSI, Summary) {
  // Opcode 0x41 has the 0x40 bit set on top of 0x01 and is still named SCSI Command.
  EXPECT_EQ(Summary(ISCSISummary, Bhs(0x41, {0xC1, 0, 0})), "/iSCSI SCSI Command");
  EXPECT_TRUE(StackHas(ProtoiSCSI));
  EXPECT_EQ(Summary(ISCSISummary, Bhs(0x23, {0, 0, 0})), "/iSCSI Login Response");
  // An opcode without a name: a blank and nothing.
  EXPECT_EQ(Summary(ISCSISummary, Bhs(0x3B, {0, 0, 0})), "/iSCSI ");
  EXPECT_EQ(Summary(ISCSISummary, {}), "/iSCSI");
}

// An immediate SCSI Command is opcode 0x01.
TEST_F(ISCSI, ScsiCommand) {
  const std::vector<std::string> want = {
      "0+52 iSCSI (SCSI Command)",
      "  0+48 Basic Header Segment (BHS)",
      "    0+1 OP Code (1 byte) - 0x01 (SCSI Command)",
      "    1+1 Flags (1 byte) - 0xC1",
      "      1+1 1... ....  = F: Final PDU in Sequence",
      "      1+1 .1.. ....  = R: Data will be read from target",
      "      1+1 ..0. ....  = W: No Data will be written to target",
      "      1+1 .... .001  = ATTR",
      "    2+2 Reserved (2 bytes) ",
      "    4+1 Total AHS Length (1 byte) - 0",
      "    5+3 Data Segment Length (3 bytes) - 160",
      "    8+8 LUN (8 bytes) - 0x18191A1B1C1D1E1F",
      "    16+4 Initiator Task Tag (4 bytes) - 0x20212223",
      "    20+4 Expected Data Transfer Length (4 bytes) - 606414375",
      "    24+4 Command Sequence Number (4 bytes) - 673786411",
      "    28+4 Command Resonses (4 bytes) - 741158447",
      "    32+16 SCSI CDB (16 bytes) - 0x303132333435363738393A3B3C3D3E3F",
  };
  // 48 header bytes plus 4 data bytes make the 52-byte root, and Truncated stays false though Data
  // Segment Length says 160. Bytes 20-23 are 0x24252627, which reads as 606414375.
  EXPECT_EQ(Lines(ISCSITree, Concat({Bhs(0x41, {0xC1, 0, 0}), {1, 2, 3, 4}})), want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(ISCSI, LoginRequestAndScsiResponse) {
  // Bytes 1-3 are flags 0x87, Version-Max 0 and Version-Min 1.
  Lines(ISCSITree, Bhs(0x43, {0x87, 0x00, 0x01}));
  EXPECT_EQ(Text("iSCSI"), "iSCSI (Login Request)");
  EXPECT_EQ(Text("Version-Max"), "Version-Max (1 byte) - 0x00");
  EXPECT_EQ(Text("Version-Min"), "Version-Min (1 byte) - 0x01");
  // ISID spans bytes 8-13 and TSIH bytes 14-15, where 0x1E1F reads as 7711.
  EXPECT_EQ(Text("ISID"), "ISID - 0x18191A1B1C1D");
  EXPECT_EQ(Find("ISID")->Length, 6u);
  EXPECT_EQ(Text("TSIH"), "TSIH (2 bytes) - 7711");
  EXPECT_EQ(Find("Flags")->Children.size(), 4u);
  // The low two bits of 0x87 are 11, the NSG field.
  EXPECT_EQ(Find("Flags")->Children[3]->Text, ".... ..11  = NSG");

  // Signed 32-bit values; names of response and status, or their defaults.
  Bytes response = Bhs(0x21, {0x06, 0x01, 0x02});
  // Bytes 44-47, all 0xFF, are read as the signed value -1.
  for (size_t i = 44; i < 48; ++i) response[i] = 0xFF;
  Lines(ISCSITree, response);
  EXPECT_EQ(Text("Response"), "Response (1 byte) - 0x01 (Target Failure)");
  EXPECT_EQ(Text("Status ("), "Status (1 byte) - 0x02 (Check Condition)");
  EXPECT_EQ(Text("Reserved (8"), "Reserved (8 bytes) ");
  EXPECT_EQ(Text("Residual Count"), "Residual Count (4 bytes) - -1");
  // Max CmdSN comes from bytes 32-35: 0x30313233 is 808530483.
  EXPECT_EQ(Text("Max CmdSN"), "Max CmdSN (4 bytes) - 808530483");
  EXPECT_EQ(Find("Basic Header Segment")->Children.size(), 15u);
  // Response 0x7F and status 0x01 still get lines, with their default names.
  Lines(ISCSITree, Bhs(0x21, {0x00, 0x7F, 0x01}));
  EXPECT_EQ(Text("Response"), "Response (1 byte) - 0x7F (Vendor Specific)");
  EXPECT_EQ(Text("Status ("), "Status (1 byte) - 0x01 (Unknown)");
}

// Other opcodes have the common fields only; an opcode without a name shows
// the root alone; a header cut short shows the fields present.
TEST_F(ISCSI, OtherOpcodesAndShortHeaders) {
  const std::vector<std::string> text = {
      "0+48 iSCSI (Text Request)",
      "  0+48 Basic Header Segment (BHS)",
      "    0+1 OP Code (1 byte) - 0x04 (Text Request)",
      "    4+1 Total AHS Length (1 byte) - 0",
      "    5+3 Data Segment Length (3 bytes) - 160",
      "    16+4 Initiator Task Tag (4 bytes) - 0x20212223",
  };
  // A Text Request gets only the opcode, the two lengths and the task tag; byte 1 (0x80) gets no
  // flags line.
  EXPECT_EQ(Lines(ISCSITree, Bhs(0x04, {0x80, 0, 0})), text);
  EXPECT_EQ(Lines(ISCSITree, Bhs(0x3B, {0, 0, 0})), std::vector<std::string>{"0+48 iSCSI"});
  const Bytes command = Bhs(0x01, {0x80, 0, 0});
  // With 26 bytes, the Expected Data Transfer Length ends at 24; the next field needs bytes 24-27,
  // so it is cut and that field is the last line.
  const auto cut = Lines(ISCSITree, Bytes(command.begin(), command.begin() + 26));
  EXPECT_EQ(cut.front(), "0+26 iSCSI (SCSI Command)");
  EXPECT_EQ(cut.at(1), "  0+26 Basic Header Segment (BHS)");
  EXPECT_EQ(cut.back(), "    20+4 Expected Data Transfer Length (4 bytes) - 606414375");
  EXPECT_TRUE(Lines(ISCSITree, {}).empty());
}

TEST_F(ISCSI, MalformedVariantsEndCleanly) {
  // Opcodes with full field sets, each with every bit of byte 1 set.
  for (uint8_t op : {0x01, 0x03, 0x21}) {
    for (const Bytes& m : MalformedVariants(Bhs(op, {0xFF, 0, 0}))) {
      Summary(ISCSISummary, m);
      Lines(ISCSITree, m);
    }
  }
}

}  // namespace
}  // namespace kestle::test
