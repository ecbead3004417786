#include "protocols/http.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/service_fixture.h"
#include "support/decode_fixture.h"

namespace kestle::test {
namespace {

using HTTP = ServiceFixture;

TEST_F(HTTP, Summaries) {
  EXPECT_EQ(Summary(HTTPSummary, TextBytes("GET / HTTP/1.1\r\n")), "/HTTP");
  EXPECT_TRUE(StackHas(ProtoHTTP));
  EXPECT_EQ(Summary(HTTPSummary, {}), "/HTTP");
  EXPECT_EQ(Summary(SSDPSummary, TextBytes("M-SEARCH * HTTP/1.1\r\n")), "/SSDP");
  EXPECT_TRUE(StackHas(ProtoSSDP));
}

TEST_F(HTTP, RequestHeaderLines) {
  const auto lines = Lines(
      HTTPTree,
      TextBytes("GET / HTTP/1.1\r\nHost: a.example\r\nAccept: */*\r\nConnection: close\r\n\r\n"));
  const std::vector<std::string> want = {
      "0+67 HTTP Request (67 bytes)", "  0+16 GET / HTTP/1.1",     "  16+17 Host: a.example",
      "  33+13 Accept: */*",          "  46+19 Connection: close",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
}

TEST_F(HTTP, ResponseBodyIsDataBesideTheBranch) {
  const auto lines =
      Lines(HTTPTree, TextBytes("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
  const std::vector<std::string> want = {
      "0+43 HTTP Response (43 bytes)",
      "  0+17 HTTP/1.1 200 OK",
      "  17+19 Content-Length: 5",
      "38+5 Data (5 bytes)",
  };
  EXPECT_EQ(lines, want);
}

// Which first words make a message; anything else (a body continued, a
// lower-case method) is data only.
TEST_F(HTTP, FirstWord) {
  struct Case {
    std::string_view text;
    std::string root;
  } cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", "HTTP Request (18 bytes)"},
      {"HEAD / HTTP/1.0\r\n\r\n", "HTTP Request (19 bytes)"},
      {"PUT /x HTTP/1.0\r\n\r\n", "HTTP Request (19 bytes)"},
      {"POST /x HTTP/1.0\r\n\r\n", "HTTP Request (20 bytes)"},
      {"M-SEARCH * HTTP/1.1\r\n\r\n", "HTTP Request (23 bytes)"},
      {"NOTIFY * HTTP/1.1\r\n\r\n", "HTTP Request (21 bytes)"},
      {"HTTP/1.1 404 Not Found\r\n\r\n", "HTTP Response (26 bytes)"},
      {"HTTP/1.0", "HTTP Response (8 bytes)"},
      {"get / HTTP/1.1\r\n\r\n", "Data (18 bytes)"},
      {"GETS / HTTP/1.1\r\n\r\n", "Data (19 bytes)"},
      {"<html><body>", "Data (12 bytes)"},
      {"OPTIONS * HTTP/1.1\r\n\r\n", "Data (22 bytes)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    Lines(HTTPTree, TextBytes(k.text));
    ASSERT_FALSE(tree.Roots.empty());
    EXPECT_EQ(tree.Roots.front()->Text, k.root);
    if (k.root.starts_with("Data")) EXPECT_EQ(tree.Roots.size(), 1u);
  }
  EXPECT_TRUE(Lines(HTTPTree, {}).empty());
}

// Lines that end in a bare LF or CR are lines as well; each covers its own
// line end, never a byte of the next line.
TEST_F(HTTP, LinesCoverTheirOwnEnds) {
  const auto lines = Lines(HTTPTree, TextBytes("GET / HTTP/1.1\nHost: a\rAccept: */*\r\n\nbody"));
  const std::vector<std::string> want = {
      "0+41 HTTP Request (41 bytes)", "  0+15 GET / HTTP/1.1", "  15+8 Host: a",
      "  23+13 Accept: */*",          "37+4 Data (4 bytes)",
  };
  EXPECT_EQ(lines, want);
}

// Header lines are text from the frame: their "()" and " - " stay, control
// bytes show as "."; a last line without its end (continued in the next
// segment) is not shown, and nothing follows it.
TEST_F(HTTP, LinesAreLiteral) {
  const auto lines =
      Lines(HTTPTree, TextBytes("HTTP/1.1 200 OK\r\nServer: Apache (Unix) - x\x01\r\nX-Cut: abc"));
  const std::vector<std::string> want = {
      "0+55 HTTP Response (55 bytes)",
      "  0+17 HTTP/1.1 200 OK",
      "  17+28 Server: Apache (Unix) - x.",
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(Find("Server")->LiteralFrom, 0u);
}

TEST_F(HTTP, MalformedVariantsEndCleanly) {
  for (const Bytes& m :
       MalformedVariants(TextBytes("HTTP/1.1 200 OK\r\nA: 1\nB: 2\r\rC\r\n\r\nbody\r\n"))) {
    Summary(HTTPSummary, m);
    Lines(HTTPTree, m);
  }
}

// Over UDP, SSDP's summary and HTTP's tree; an empty datagram shows nothing.
TEST(SSDP, OverUdp) {
  DecodeFixture fx;
  const Bytes search = FrameBuilder().text("M-SEARCH * HTTP/1.1\r\nMX: 2\r\n\r\n").bytes();
  ASSERT_TRUE(
      fx.Load(std::vector<Bytes>{UdpFrame(search, 50000, 1900), UdpFrame({}, 50000, 1900)}));
  EXPECT_EQ(fx.session.Description(1), "Ethernet II/IPV4/UDP/SSDP");
  EXPECT_EQ(fx.Stack(1), "Ethernet/IPV4/UDP/SSDP");
  const auto tree = fx.Tree(1);
  const std::vector<std::string> tail(tree.end() - 3, tree.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"42+30 HTTP Request (30 bytes)",
                                            "  42+21 M-SEARCH * HTTP/1.1", "  63+7 MX: 2"}));
  EXPECT_EQ(fx.session.Description(2), "Ethernet II/IPV4/UDP/SSDP");
  EXPECT_FALSE(fx.Tree(2).back().starts_with("42+"));
}

}  // namespace
}  // namespace kestle::test
