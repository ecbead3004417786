#include "protocols/sip.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using SIP = ServiceFixture;

const std::string_view kInvite =
    "INVITE sip:b@example.net SIP/2.0\r\n"
    "Via: SIP/2.0/UDP h (x) - y\r\n"
    "Content-Length: 4\r\n"
    "\r\n"
    "v=0\n";

TEST_F(SIP, Summary) {
  struct Case {
    std::string_view text;
    std::string summary;
  } cases[] = {
      {kInvite, "/SIP INVITE"},
      {"SIP/2.0 200 OK\r\n", "/SIP Status: 200 OK"},
      {"SIP/2.0 180 Ringing", "/SIP Status: 180 Ringing"},
      {"ACK", "/SIP"},               // no blank: no method
      {" INVITE x\r\n", "/SIP"},     // a blank first
      {"\r\nINVITE x\r\n", "/SIP"},  // an empty first line
      {"", "/SIP"},
      // Text from the frame is made safe.
      {"BYE\x01 x\r\n", "/SIP BYE."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(Summary(SIPSummary, TextBytes(k.text)), k.summary);
    EXPECT_TRUE(StackHas(ProtoSIP));
  }
  // At most 100 characters of a status.
  EXPECT_EQ(Summary(SIPSummary, TextBytes("SIP/2.0 " + std::string(150, 'r'))),
            "/SIP Status: " + std::string(100, 'r'));
}

// The start line and the header lines as they stand (literal), each with its
// CR LF; the body after the empty line is not shown.
TEST_F(SIP, HeaderLines) {
  const std::vector<std::string> want = {
      "0+87 Session Initiation Protocol (SIP)",
      "  0+34 Request: INVITE sip:b@example.net SIP/2.0",
      "  34+28 Via: SIP/2.0/UDP h (x) - y",
      "  62+19 Content-Length: 4",
  };
  EXPECT_EQ(Lines(SIPTree, TextBytes(kInvite)), want);
  EXPECT_EQ(Find("Via")->LiteralFrom, 0u);
  EXPECT_EQ(Find("Request")->LiteralFrom, std::string("Request: ").size());
  EXPECT_FALSE(c.Truncated);
  // A response; a last line without its CR LF runs to the end of the data;
  // a bare LF is part of a line.
  EXPECT_EQ(Lines(SIPTree, TextBytes("SIP/2.0 100 Trying\r\nTo: a\nb\r\nFrom: c")),
            (std::vector<std::string>{"0+36 Session Initiation Protocol (SIP)",
                                      "  0+20 Status: SIP/2.0 100 Trying", "  20+9 To: a.b",
                                      "  29+7 From: c"}));
  // An empty first line: the root only.
  EXPECT_EQ(Lines(SIPTree, TextBytes("\r\nINVITE x\r\n")),
            (std::vector<std::string>{"0+12 Session Initiation Protocol (SIP)"}));
}

TEST_F(SIP, MalformedVariantsEndCleanly) {
  for (const Bytes& m : MalformedVariants(TextBytes(kInvite))) {
    Summary(SIPSummary, m);
    Lines(SIPTree, m);
  }
}

}  // namespace
}  // namespace kestle::test
