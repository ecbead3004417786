// Display filter expressions: what each test selects over a small capture,
// how the operators combine, and where a wrong expression is refused.
#include "query/display_filter.h"

#include <gtest/gtest.h>

#include "engine/session.h"
#include "support/builders.h"
#include "support/packets.h"
#include "support/session_fixture.h"

namespace kestle::test {
namespace {

Bytes Tcp(uint16_t src, uint16_t dst, const std::string& payload) {
  // Flag byte 0x18 sets ACK and PSH; the payload text is appended right after the header.
  Bytes h = TCPHeader(src, dst, 0x18);
  h.insert(h.end(), payload.begin(), payload.end());
  return h;
}

Bytes Ether(const char* dst, const char* src, uint16_t type, const Bytes& packet) {
  FrameBuilder f;
  f.ether(dst, src, type).raw(packet);
  // Frames shorter than 60 bytes are padded to 60, which is why only frames 1, 2 and 5 have
  // frame.len above 60.
  return f.padTo(60);
}

constexpr const char* kMacA = "00:0c:29:00:00:01";
constexpr const char* kMacB = "00:0c:29:00:00:02";

// 1 TCP 10.0.0.1:1025 -> 10.0.0.2:80, 2 its answer, 3 DNS over UDP to
// 192.168.1.1, 4 ARP, 5 NTP over IPv6, 6 TCP 172.16.5.5:8080 -> 10.0.0.2:443.
Bytes SmallCapture() {
  std::vector<PcapFrame> frames;
  auto add = [&](Bytes b, uint32_t micro) {
    // Every frame shares the seconds value, so time_relative comes from the microseconds alone: 0,
    // 0.1, 0.2, 0.3, 0.4 and 1.5 s.
    frames.push_back({std::move(b), 1000000000, micro, 0});
  };
  add(Ether(kMacB, kMacA, 0x0800,
            IPv4Packet(6, Tcp(1025, 80, "GET / HTTP/1.0\r\n"), "10.0.0.1", "10.0.0.2")),
      0);
  add(Ether(kMacA, kMacB, 0x0800,
            IPv4Packet(6, Tcp(80, 1025, "HTTP/1.0 200 OK\r\n"), "10.0.0.2", "10.0.0.1")),
      100000);
  add(Ether(kMacB, kMacA, 0x0800,
            IPv4Packet(17, UDPDatagram(5353, 53, Bytes(12, 0)), "10.0.0.1", "192.168.1.1")),
      200000);
  add(Ether("ff:ff:ff:ff:ff:ff", kMacA, 0x0806, ArpRequest(kMacA, "10.0.0.1", "10.0.0.2")), 300000);
  add(Ether(kMacB, kMacA, 0x86DD, IPv6Packet(17, UDPDatagram(123, 123, Bytes(48, 0)))), 400000);
  add(Ether(kMacB, kMacA, 0x0800, IPv4Packet(6, Tcp(8080, 443, "x"), "172.16.5.5", "10.0.0.2")),
      1500000);
  return PcapFile(frames);
}

// Parses against the session's protocol table and returns the numbers of the matching frames. A
// parse error is reported as a test failure with its message and yields an empty list.
std::vector<uint32_t> Select(CaptureSession& s, const std::string& text) {
  FilterError error;
  const auto e = FilterExpression::Parse(text, s.Env.Protocols, error);
  if (!e) {
    ADD_FAILURE() << text << ": " << error.Message;
    return {};
  }
  // BoundFilter ties the parsed expression to this session before MatchingFrames runs it over the
  // session's frames.
  return MatchingFrames(BoundFilter(*e, s), s);
}

TEST(DisplayFilter, EachTestSelectsItsFrames) {
  Loaded l(SmallCapture());
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.s().FrameCount, 6u);
  // Frame 4 is marked tagged, since FrameTable is indexed by frame number, as the "tagged" case
  // expects.
  l.s().FrameTable[4].Tagged = 1;
  using V = std::vector<uint32_t>;
  struct Case {
    const char* text;
    V frames;
  };
  const Case cases[] = {
      {"tcp", {1, 2, 6}},
      {"TCP", {1, 2, 6}},
      {"udp", {3, 5}},
      {"arp", {4}},
      {"ipv6", {5}},
      {"ip", {1, 2, 3, 5, 6}},
      {"eth", {1, 2, 3, 4, 5, 6}},
      {"dns", {3}},
      {"ip.src == 10.0.0.1", {1, 3}},
      {"ip.dst == 10.0.0.2", {1, 6}},
      {"ip.addr == 10.0.0.2", {1, 2, 6}},
      {"ip.addr == 10.0.0.0/8", {1, 2, 3, 6}},
      {"ip.addr == 192.168.0.0/16", {3}},
      {"ip.addr != 10.0.0.0/8", {5}},
      {"ip.addr == 2001:db8::/32", {5}},
      {"ip.src == 2001:db8::1", {5}},
      {"ip.addr in {192.168.1.1 172.16.0.0/12}", {3, 6}},
      {"ip.src", {1, 2, 3, 5, 6}},
      {"eth.src == 00:0C:29:00:00:02", {2}},
      {"eth.dst == ff-ff-ff-ff-ff-ff", {4}},
      {"eth.addr == 00:0c:29:00:00:02", {1, 2, 3, 5, 6}},
      {"tcp.port == 80", {1, 2}},
      {"udp.port == 80", {}},
      {"port == 53", {3}},
      {"port != 80", {3, 5, 6}},
      {"srcport == 80", {2}},
      {"dstport in {53 123 400..500}", {3, 5, 6}},
      {"tcp.port == 1..1024", {1, 2, 6}},
      {"tcp.port >= 8080", {6}},
      {"frame.number <= 2 || frame.number == 6", {1, 2, 6}},
      {"frame.number in {2, 4..5}", {2, 4, 5}},
      {"frame.len > 60", {1, 2, 5}},
      {"frame.cap_len == 60", {3, 4, 6}},
      {"frame.time_relative >= 0.25", {4, 5, 6}},
      {"frame.time_relative < 1.5", {1, 2, 3, 4, 5}},
      {"tcp.session == 1", {1, 2}},
      {"tcp.session", {1, 2, 6}},
      {"description contains \"http\" and port == 80", {1, 2}},
      {"description matches \"^Ethernet.*ARP\"", {4}},
      {"tagged", {4}},
      {"not tagged and not ip", {}},
      {"!tcp", {3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Select(l.s(), c.text), c.frames);
  }
  EXPECT_EQ(Select(l.s(), "(tcp or udp) and ip.src == 10.0.0.1 && !dns"), V({1}));
  EXPECT_EQ(Select(l.s(), "not (tcp or arp)"), V({3, 5}));
  EXPECT_EQ(Select(l.s(), "tcp or udp and ip.addr == 192.168.1.1"), V({1, 2, 3, 6}));
}

// Every text form of an IPv6 address (RFC 4291, RFC 5952) is a value,
// those that start with "::" included.
TEST(DisplayFilter, EveryFormOfAnIPv6AddressIsAValue) {
  std::vector<PcapFrame> frames;
  auto add = [&](std::string_view src, std::string_view dst) {
    frames.push_back(
        {Ether(kMacB, kMacA, 0x86DD, IPv6Packet(17, UDPDatagram(123, 123, Bytes(48, 0)), src, dst)),
         1000000000, 0, 0});
  };
  add("::1", "::ffff:1.2.3.4");
  add("::", "2001:db8::1:0:0:1");
  // 2001:db8:0:0:2::1 expands to 2001:db8:0:0:2:0:0:1, the same address as 2001:db8::2:0:0:1. It
  // is distinct from frame 2's 2001:db8::1:0:0:1.
  add("fe80::1", "2001:db8:0:0:2::1");
  Loaded l(PcapFile(frames));
  ASSERT_TRUE(l.ok);
  using V = std::vector<uint32_t>;
  struct Case {
    const char* text;
    V frames;
  };
  const Case cases[] = {
      {"ip.addr == ::1", {1}},
      {"ip.src == ::", {2}},
      {"ip.src==::", {2}},
      {"ip.addr == ::ffff:1.2.3.4", {1}},
      {"ip.dst == ::FFFF:102:304", {1}},
      {"ip.dst == 0:0:0:0:0:ffff:1.2.3.4", {1}},
      {"ip.addr == 0:0:0:0:0:0:0:1", {1}},
      {"ip.addr == 2001:DB8::1:0:0:1", {2}},
      {"ip.addr == 2001:db8:0:0:1:0:0:1", {2}},
      {"ip.addr == 2001:db8::1:0:0:1/128", {2}},
      {"ip.addr == 2001:db8:0:0:1::1", {2}},
      {"ip.addr == 2001:db8::2:0:0:1", {3}},
      {"ip.src == fe80::/10", {3}},
      {"ip.addr == ::/0", {1, 2, 3}},
      {"ip.addr in {::1 ::}", {1, 2}},
      {"!(ip.src == ::1)", {2, 3}},
      {"ip.src == ::1 or ip.src == ::", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Select(l.s(), c.text), c.frames);
  }
  // A lone colon is no address.
  FilterError error;
  EXPECT_FALSE(FilterExpression::Parse("ip.src == :1", l.s().Env.Protocols, error));
  // Column 11 is the colon itself, the first character after "== ".
  EXPECT_EQ(error.Message, "unexpected character ':' at column 11");
}

TEST(DisplayFilter, WrongExpressionsAreRefusedWithTheirPlace) {
  Environment env;
  struct Case {
    const char* text;
    const char* message;
  };
  // Columns count from 1 and point where a value was wanted. "ip.addr ==" is ten characters, so
  // column 11 lies just past its end; for a backwards range the column is that of its end, the 1
  // in "9..1".
  const Case cases[] = {
      {"ip.addr ==", "expected a value after '==' at column 11"},
      {"ip.addr == and tcp", "expected a value after '==' at column 12"},
      {"ip.src == 300.1.2.3", "expected an IPv4 or IPv6 address after '==' at column 11"},
      {"ip.src == 10.0.0.0/33", "expected an IPv4 or IPv6 address after '==' at column 11"},
      {"eth.src == 00:11", "expected a MAC address after '==' at column 12"},
      {"tcp.port == http", "expected a number after '==' at column 13"},
      {"tcp.port < 1..5", "a range is not allowed here at column 13"},
      {"tcp.port == 9..1", "the range ends before it starts at column 16"},
      {"ip.src > 10.0.0.1", "expected '==', '!=' or 'in' after 'ip.src' at column 8"},
      {"tcp.port in 80", "expected '{' after 'in' at column 13"},
      {"tcp.port in {80", "expected '}' at column 16"},
      {"tcp.port in {}", "expected a value after 'in {' at column 14"},
      {"description == \"x\"", "expected 'contains' or 'matches' after 'description' at column 13"},
      {"description contains x", "expected a quoted text after 'contains' at column 22"},
      {"description matches \"(\"", "expected a regular expression after 'matches' at column 21"},
      {"description contains \"abc", "a text is not closed with '\"' at column 22"},
      {"tcpp", "unknown field or protocol 'tcpp' at column 1"},
      {"tcp and", "expected a field, a protocol name, 'not' or '(' at column 8"},
      {"(tcp or udp", "expected ')' at column 12"},
      {"tcp)", "unexpected ')' at column 4"},
      {"tcp udp", "expected 'and', 'or' or the end at column 5"},
      {"tcp.port = 80", "expected '==' at column 10"},
      {"tcp # x", "unexpected character '#' at column 5"},
      {"", "expected a field, a protocol name, 'not' or '(' at column 1"},
      {"()", "expected a field, a protocol name, 'not' or '(' at column 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FilterError error;
    EXPECT_FALSE(FilterExpression::Parse(c.text, env.Protocols, error));
    EXPECT_EQ(error.Message, c.message);
  }
  // Nesting is bounded: a hostile text is refused, not a stack overflow.
  FilterError error;
  // 100000 open brackets stop at the nesting limit; only the message's first 30 characters are
  // compared.
  EXPECT_FALSE(FilterExpression::Parse(std::string(100000, '('), env.Protocols, error));
  EXPECT_EQ(error.Message.substr(0, 30), "the expression nests too deepl");
  // A chain of negations hits the same bound.
  EXPECT_FALSE(FilterExpression::Parse(std::string(100000, '!') + "tcp", env.Protocols, error));
}

TEST(DisplayFilter, ProtocolNamesAsTheTableWritesThem) {
  Environment env;
  FilterError error;
  // Names with underscores, a plus, a hyphen, a dot or capitals all parse as protocol names.
  for (const char* text : {"linux_cooked", "Raw_IP", "loopback", "tacacs+", "ipx-rip", "802.1q"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(FilterExpression::Parse(text, env.Protocols, error)) << error.Message;
  }
  // Text of only blanks and tabs counts as blank; any other character makes it not blank.
  EXPECT_TRUE(BlankFilterText("  \t"));
  EXPECT_FALSE(BlankFilterText(" tcp"));
}

}  // namespace
}  // namespace kestle::test
