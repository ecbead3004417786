/*
 * Tests the RTSP summary and tree decoders on text messages, each carried in a UDP datagram by
 * ServiceFixture, with tree lines given as offset+length from the message's first byte. The cases
 * cover a full response with a body, then messages that start unusually or end part way through a
 * line, and finally the malformed variants.
 */
#include "protocols/rtsp.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using RTSP = ServiceFixture;
using namespace std::string_view_literals;

TEST_F(RTSP, Summary) {
  EXPECT_EQ(Summary(RTSPSummary, TextBytes("OPTIONS * RTSP/1.0\r\n\r\n")), "/RTSP");
  EXPECT_TRUE(StackHas(ProtoRTSP));
  // An empty message still gives the summary "/RTSP".
  EXPECT_EQ(Summary(RTSPSummary, {}), "/RTSP");
}

// Header lines as they stand, "CR/LF" for the empty line, the body as data.
TEST_F(RTSP, ResponseWithBody) {
  const std::vector<std::string> want = {
      "0+71 Real Time Streaming Protocol (RTSP)",
      "  0+17 RTSP/1.0 200 OK",
      "  17+9 CSeq: 3",
      "  26+33 Content-Base: rtsp://a/ (x) - y",
      "  59+2 CR/LF",
      "  61+10 Data (10 bytes)",
  };
  EXPECT_EQ(
      Lines(RTSPTree, TextBytes("RTSP/1.0 200 OK\r\nCSeq: 3\r\nContent-Base: rtsp://a/ (x) - y\r\n"
                                "\r\nv=0\r\ns=x\r\n")),
      want);
  EXPECT_EQ(Find("Content-Base")->LiteralFrom, 0u);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(RTSP, StartsAndEnds) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<std::string> lines;  // under the root
  } cases[] = {
      {"every method word",
       "SET_PARAMETER x RTSP/1.0\r\n\r\n",
       {"0+26 SET_PARAMETER x RTSP/1.0", "26+2 CR/LF"}},
      {"interleaved data", "$\x00\x00\x0C\x80"sv, {"0+5 Data (5 bytes)"}},
      {"a lower-case method", "play x\r\n\r\n", {"0+10 Data (10 bytes)"}},
      // Without the empty line: a last line without its CR LF is shown whole.
      {"a line continued in the next segment",
       "PLAY x RTSP/1.0\r\nRange: npt=0-",
       {"0+17 PLAY x RTSP/1.0", "17+13 Range: npt=0-"}},
      {"a CR cut from its LF", "PLAY x\r\nCSeq: 4\r", {"0+8 PLAY x", "8+8 CSeq: 4."}},
      {"one byte after the lines", "PLAY x\r\nC", {"0+8 PLAY x", "8+1 Data (1 byte)"}},
      {"the start line alone", "TEARDOWN", {"0+8 TEARDOWN"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const Bytes m = TextBytes(k.text);
    const auto lines = Lines(RTSPTree, m);
    ASSERT_FALSE(lines.empty());
    // The root spans the whole message, e.g. "TEARDOWN" gives "0+8".
    EXPECT_EQ(lines[0], "0+" + std::to_string(m.size()) + " Real Time Streaming Protocol (RTSP)");
    std::vector<std::string> below;
    // substr(2) removes one level of indentation, so the cases list the root's children without
    // their two leading blanks.
    for (size_t i = 1; i < lines.size(); ++i) below.push_back(lines[i].substr(2));
    EXPECT_EQ(below, k.lines);
  }
  // An empty message gives no tree lines at all, not even a root.
  EXPECT_TRUE(Lines(RTSPTree, {}).empty());
}

// No values are checked here; each variant only has to decode without failing the range checks
// that Build runs.
TEST_F(RTSP, MalformedVariantsEndCleanly) {
  for (const Bytes& m : MalformedVariants(TextBytes("DESCRIBE x RTSP/1.0\r\nA: 1\r\n\r\nbody"))) {
    Summary(RTSPSummary, m);
    Lines(RTSPTree, m);
  }
}

}  // namespace
}  // namespace kestle::test
