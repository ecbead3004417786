/*
 * Tests PPTP control-message decoding through ServiceFixture. Message builds a 12-byte header with
 * a fixed magic cookie and appends a body. Summary checks the one-line description and that PPTP
 * joins the protocol stack, and Lines renders the detail tree as "offset+length text" lines. The
 * cases cover the header, several control types' body layouts, a 128-byte statistics field, the
 * Length field bounding the message, and malformed variants that are only run, with nothing
 * checked.
 */
#include "protocols/pptp.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using PPTP = ServiceFixture;
using namespace std::string_view_literals;

// A control message: the 12-byte header (Length from the body unless given)
// and the body.
Bytes Message(uint16_t type, const Bytes& body, int length = -1, uint16_t messageType = 1) {
  // Length defaults to 12 plus the body size. A non-negative length argument overrides it, so a
  // test can make Length disagree with the bytes present. Message type 1 is Control, and the word
  // after the control type is written as zero.
  return FrameBuilder()
      .be16(length >= 0 ? length : static_cast<uint16_t>(12 + body.size()))
      .be16(messageType)
      .be32(0x1A2B3C4D)
      .be16(type)
      .be16(0)
      .raw(body);
}
// Writes the text and pads it to n bytes, giving the fixed-size name fields. Text cut at an
// embedded zero shows only what comes before it.
Bytes Padded(std::string_view text, size_t n) { return FrameBuilder().text(text).padTo(n); }

// Body: version 0x0100 (shown as 1.0), a reserved word, framing 1, bearer 0x10003, max channels
// 0xFFFF, firmware 256, then two 64-byte names. That gives 12 + 16 + 128 = 156 bytes, the Length
// in the tree. The vendor name holds a zero byte, so only "Acme" is shown.
Bytes StartRequest() {
  return Message(
      1, Concat({FrameBuilder().be16(0x0100).be16(0).be32(1).be32(0x10003).be16(0xFFFF).be16(256),
                 Padded("pptp-client", 64), Padded("Acme\0VPN"sv, 64)}));
}

TEST_F(PPTP, Summary) {
  // Message type 2 is summarised as Management with no control name, and type 3 gets no suffix.
  // Input shorter than the 12-byte header gives just "/PPTP".
  struct Case {
    Bytes message;
    std::string summary;
  } cases[] = {
      {Message(5, FrameBuilder().be32(9)), "/PPTP Echo-Request"},
      {Message(1, {}), "/PPTP Start-Control-Connection-Request"},
      {Message(99, {}), "/PPTP Unknown"},
      {Message(5, {}, -1, 2), "/PPTP Management"},
      {Message(5, {}, -1, 3), "/PPTP"},
      {Bytes(11, 0), "/PPTP"},
      {{}, "/PPTP"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Summary(PPTPSummary, k.message), k.summary);
    // PPTP joins the stack even for the empty and 11-byte inputs.
    EXPECT_TRUE(StackHas(ProtoPPTP));
  }
}

TEST_F(PPTP, StartControlConnectionRequest) {
  const std::vector<std::string> want = {
      "0+156 Point to Point Tunneling Protocol (PPTP)",
      "  0+2 Length (2 bytes) - 156",
      "  2+2 Message Type (2 bytes) - 1 (Control)",
      "  4+4 Magic Cookie(4 bytes) - 0x1A2B3C4D",
      "  8+2 Control Message Type (2 bytes) - 1 (Start-Control-Connection-Request)",
      "  10+2 Reserved (2 bytes)",
      "  12+2 Protocol Version (2 bytes) - 1.0",
      "  14+2 Reserved (2 bytes) ",
      "  16+4 Framing Capabilities (4 bytes) - 1 (Asynchronous)",
      // The number in 32 bits, the name by the low 16.
      "  20+4 Bearer Capabilities (4 bytes) - 65539 (Either)",
      "  24+2 Maximum Channels (2 bytes) - 65535",
      "  26+2 Firmware Revision (2 bytes) - 256",
      "  28+64 Host Name (64 bytes) - pptp-client",
      "  92+64 Vendor Name (64 bytes) - Acme",
  };
  EXPECT_EQ(Lines(PPTPTree, StartRequest()), want);
  EXPECT_FALSE(c.Truncated);
  // One byte short: every field that is whole is shown.
  Bytes cut = StartRequest();
  // With the last byte dropped the message is 155 bytes. The 64-byte Vendor Name no longer fits
  // whole, so it is left out, and every earlier line stays the same.
  cut.pop_back();
  const auto lines = Lines(PPTPTree, cut);
  EXPECT_EQ(lines.front(), "0+155 Point to Point Tunneling Protocol (PPTP)");
  // Compares all lines but the root, against all expected lines but the final Vendor Name.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            std::vector<std::string>(want.begin() + 1, want.end() - 1));
}

// Case notes: type 8's Connect Speed 0xFFFFFFFF is shown as -1. Type 14's 28 zero bytes produce no
// lines after the header.
TEST_F(PPTP, BodiesByType) {
  struct Case {
    uint16_t type;
    Bytes body;
    std::vector<std::string> lines;  // after the header's
  } cases[] = {
      {2,
       Concat({FrameBuilder().be16(0x0100).u8(5).u8(6).be32(2).be32(1).be16(0).be16(0),
               Padded("srv", 64), Padded("", 64)}),
       {"12+2 Protocol Version (2 bytes) - 1.0",
        "14+1 Result Code (1 byte) - 5 (Protocol version not supported)",
        "15+1 Error Code (1 byte) - 6 (PAC-Error)",
        "16+4 Framing Capabilities (4 bytes) - 2 (Synchronous)",
        "20+4 Bearer Capabilities (4 bytes) - 1 (Analog)", "24+2 Maximum Channels (2 bytes) - 0",
        "26+2 Firmware Revision (2 bytes) - 0", "28+64 Host Name (64 bytes) - srv",
        "92+64 Vendor Name (64 bytes) - "}},
      {3,
       {3, 0, 0, 0},
       {"12+1 Reason (1 byte) - 3 (Stop-Local-Shutdown)", "13+3 Reserved (3 bytes)"}},
      {4,
       {2, 9, 0, 0},
       {"12+1 Result Code (1 byte) - 2 (General error)", "13+1 Error Code (1 byte) - 9 (Unknown)",
        "14+2 Reserved (2 bytes)"}},
      {6, FrameBuilder().be32(0xDEADBEEF), {"12+4 Identifier (4 bytes) - 0xDEADBEEF"}},
      {8,
       FrameBuilder()
           .be16(11)
           .be16(7)
           .u8(1)
           .u8(0)
           .be16(0)
           .be32(0xFFFFFFFF)
           .be16(64)
           .be16(0)
           .be32(3),
       {"12+2 Call ID (2 bytes) - 11", "14+2 Peers Call ID (2 bytes) - 7",
        "16+1 Result Code (1 byte) - 1 (Connected)", "17+1 Error Code (1 byte) - 0 (None)",
        "18+2 Cause Code (2 bytes) - 0", "20+4 Connect Speed (4 bytes) - -1",
        "24+2 Packet Receive Window Size (2 bytes) - 64",
        "26+2 Packet Processing Delay (2 bytes) - 0", "28+4 Physical Channel ID (4 bytes) - 3"}},
      {12, {0, 7, 0, 0}, {"12+2 Call ID (2 bytes) - 7", "14+2 Reserved (2 bytes)"}},
      {14, Bytes(28, 0), {}},
      {15,
       FrameBuilder().be16(11).be16(0).be32(0xFFFFFFFF).be32(10),
       {"12+2 Peers Call ID (2 bytes) - 11", "14+2 Reserved (2 bytes)",
        "16+4 Send ACCM (4 bytes) - 0xFFFFFFFF", "20+4 Receive ACCM (4 bytes) - 0x0000000A"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.type);
    const auto lines = Lines(PPTPTree, Message(k.type, k.body));
    std::vector<std::string> body;
    // The first six lines are the root and the five header fields. substr(2) drops one indent
    // level so body lines match the table's unindented strings.
    for (size_t i = 6; i < lines.size(); ++i) body.push_back(lines[i].substr(2));
    EXPECT_EQ(body, k.lines);
  }
}

// Statistics without a zero byte: 64 characters shown, the line covers 128.
TEST_F(PPTP, CallStatistics) {
  // Eight leading bytes, then 128 'x' with no zero byte. The text stops at 64 characters while the
  // node still spans all 128 bytes.
  Lines(PPTPTree, Message(13, Concat({{0, 11, 3, 0, 0, 0, 0, 0}, Bytes(128, 'x')})));
  const DetailNode* stats = Find("Call Statistics");
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Text, "Call Statistics (128 bytes) - " + std::string(64, 'x'));
  EXPECT_EQ(stats->Length, 128u);
}

// The message ends at its Length (at least its header): a Length shorter
// than the type's layout leaves the rest out, and the bytes after the
// message (the next one in the segment) are not read as its fields.
TEST_F(PPTP, LengthEndsTheMessage) {
  const Bytes echo = Message(5, FrameBuilder().be32(9));
  // Two echoes back to back. Only the first 16 bytes form the message, so the second echo adds no
  // lines.
  auto lines = Lines(PPTPTree, Concat({echo, echo}));
  EXPECT_EQ(lines.front(), "0+16 Point to Point Tunneling Protocol (PPTP)");
  EXPECT_EQ(lines.back(), "  12+4 Identifier (4 bytes) - 0x00000009");
  // Length 14 ends the message before the 4-byte Identifier at offset 12, so the header's Reserved
  // is the last line.
  lines = Lines(PPTPTree, Message(5, FrameBuilder().be32(9), 14));
  EXPECT_EQ(lines.front(), "0+14 Point to Point Tunneling Protocol (PPTP)");
  EXPECT_EQ(lines.back(), "  10+2 Reserved (2 bytes)");
  // A Length of 0 is raised to the header's 12 bytes: the root plus five header fields make 6
  // lines.
  lines = Lines(PPTPTree, Message(5, FrameBuilder().be32(9), 0));
  EXPECT_EQ(lines.front(), "0+12 Point to Point Tunneling Protocol (PPTP)");
  EXPECT_EQ(lines.size(), 6u);
  // Eleven bytes cannot hold the 12-byte header, so no tree is produced.
  EXPECT_TRUE(Lines(PPTPTree, Bytes(11, 0)).empty());
}

TEST_F(PPTP, MalformedVariantsEndCleanly) {
  // Each start-request variant goes through both Summary and Lines. The statistics variants go
  // through Lines only.
  for (const Bytes& m : MalformedVariants(StartRequest())) {
    Summary(PPTPSummary, m);
    Lines(PPTPTree, m);
  }
  for (const Bytes& m :
       MalformedVariants(Message(13, Concat({{0, 11, 3, 0, 0, 0, 0, 0}, Bytes(128, 'x')})))) {
    Lines(PPTPTree, m);
  }
}

}  // namespace
}  // namespace kestle::test
