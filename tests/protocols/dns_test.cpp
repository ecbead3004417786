/*
 * Tests the DNS decoder by building messages byte by byte, wrapping them in IPv4 over UDP or TCP
 * and checking the summary path and the detail tree the fixture produces. Question, Record, Ptr
 * and Message write the wire layout: a 12-byte header, then questions and records, with names
 * written in full or as pointers to earlier offsets. Each test first calls Summary or Tree on a
 * frame and then inspects lines with Find or Exact, so these lookups always read the tree of the
 * most recent Tree call. The final test compares the decode of a capture file against expected
 * line texts.
 */
#include "protocols/dns.h"

#include <gtest/gtest.h>

#include "decode/domain_name.h"
#include "protocols/capture_values.h"
#include "protocols/transport_fixture.h"

namespace kestle::test {
namespace {

// Fixture that adds a whole-text lookup. The tests use Find with text prefixes such as "Flags : ",
// so a section heading like "Answers" needs Exact to avoid matching a longer line that starts with
// the same words.
struct DNS : TransportFixture {
  // The line whose text is exactly `text`, or nullptr.
  const DetailNode* Exact(std::string_view text) const {
    // Walk visits every node. The !found guard keeps the first match in walk order and ignores any
    // later duplicates.
    const DetailNode* found = nullptr;
    tree.Walk([&](const DetailNode& n, int) {
      if (!found && n.Text == text) found = &n;
    });
    return found;
  }
};

// Standard DNS type codes, used both in questions and records and as the types the decoder names
// in its lines.
constexpr uint16_t kA = 1, kNS = 2, kCNAME = 5, kSOA = 6, kPTR = 12, kMX = 15, kTXT = 16,
                   kAAAA = 28, kSRV = 33;

// Class defaults to 1 (IN). Type and class are big-endian and follow the name directly, so a
// question is the name's size plus 4 bytes: kWww gives 21.
Bytes Question(const Bytes& name, uint16_t type, uint16_t cls = 1) {
  return FrameBuilder().raw(name).be16(type).be16(cls);
}
// dataLength -1 writes the real data size. Any value of 0 or more is written as given, so tests
// can declare a length that disagrees with the data. With a 2-byte pointer name and 4 bytes of
// data, a record is 2+2+2+4+2+4 = 16 bytes.
Bytes Record(const Bytes& name, uint16_t type, const Bytes& data, uint32_t ttl = 300,
             uint16_t cls = 1, int dataLength = -1) {
  return FrameBuilder()
      .raw(name)
      .be16(type)
      .be16(cls)
      .be32(ttl)
      .be16(dataLength >= 0 ? dataLength : static_cast<uint16_t>(data.size()))
      .raw(data);
}
// A pointer to offset `at` of the message.
Bytes Ptr(uint16_t at) { return {static_cast<uint8_t>(0xC0 | at >> 8), static_cast<uint8_t>(at)}; }

// Writes id, flags and then each count in order, which the tests always pass as four values
// (questions, answers, authority, additional). The body therefore starts at offset 12, which is
// why Ptr(12) names the first question.
Bytes Message(uint16_t flags, std::initializer_list<uint16_t> counts, const Bytes& body,
              uint16_t id = 0x7B21) {
  FrameBuilder b;
  b.be16(id).be16(flags);
  for (uint16_t n : counts) b.be16(n);
  return b.raw(body);
}

// Protocol 17 marks UDP. Responses pass 53 as the source port, so the server port stays on the
// sending side.
Bytes OverUDP(const Bytes& dns, uint16_t src = 51812, uint16_t dst = 53) {
  IPv4Spec s;
  s.protocol = 17;
  return IPv4Packet(s, UDPDatagram(src, dst, dns));
}

// Over TCP the message is preceded by its 2-byte length, for example 33 for kQueryA. TCP flags
// 0x18 set ACK and PSH, which the summary shows as "(ACK PSH)".
Bytes OverTCP(const Bytes& dns, bool prefix = true) {
  IPv4Spec s;
  Bytes payload = dns;
  if (prefix) payload = Concat({FrameBuilder().be16(static_cast<uint16_t>(dns.size())), dns});
  return IPv4Packet(s, Concat({TCPHeader(52011, 53, 0x18), payload}));
}

// 3www 7example 3org plus the root byte: 1+3+1+7+1+3+1 = 17 bytes.
const Bytes kWww = DomainNameBytes("www.example.org");
// Flags 0x0100 set only Recursion desired, and there is one question. The size is 12+17+4 = 33
// bytes.
const Bytes kQueryA = Message(0x0100, {1, 0, 0, 0}, Question(kWww, kA));

// 14-byte Ethernet header, 20-byte IPv4 header without options, 8-byte UDP header.
constexpr size_t kDnsAt = 14 + 20 + 8;  // frame offset of the message over UDP

TEST_F(DNS, StandardQuery) {
  EXPECT_EQ(Summary(OverUDP(kQueryA)), "/IPV4/UDP/DNS/Query www.example.org");
  EXPECT_EQ(session.Paths.ProtocolOf(c.FrameProtocol), ProtoDNS);
  const auto lines = Tree(OverUDP(kQueryA));
  const DetailNode* root = Find("Domain Name System (DNS)");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Text, "Domain Name System (DNS) (Query)");
  EXPECT_EQ(root->Parent, nullptr);
  EXPECT_EQ(root->Offset, kDnsAt);
  // The root covers the whole 33-byte message and nothing of the UDP header.
  EXPECT_EQ(root->Length, kQueryA.size());
  EXPECT_EQ(Find("Transaction ID")->Text, "Transaction ID (2 bytes) - 0x7B21");
  const DetailNode* flags = Find("Flags : ");
  EXPECT_EQ(flags->Text, "Flags : 0x0100 (Standard query)");
  EXPECT_EQ(flags->Image, TreeImage::Flags);
  // Seven flag lines. Only the first, second, fifth and last are checked here.
  ASSERT_EQ(flags->Children.size(), 7u);
  EXPECT_EQ(flags->Children[0]->Text, "0... .... .... .... = Query");
  EXPECT_EQ(flags->Children[1]->Text, ".000 0... .... .... = Standard query");
  EXPECT_EQ(flags->Children[4]->Text, ".... ...1 .... .... = Recursion desired");
  EXPECT_EQ(flags->Children[6]->Text, ".... .... .... 0000 = no error");
  EXPECT_EQ(Find("Questions")->Text, "Questions (2 bytes) - 1");
  EXPECT_EQ(Find("Additional RRs")->Text, "Additional RRs (2 bytes) - 0");
  const DetailNode* queries = Find("Queries");
  ASSERT_EQ(queries->Children.size(), 1u);
  // The Queries section spans the one question: 17 name bytes plus 2 for type and 2 for class.
  EXPECT_EQ(queries->Length, kWww.size() + 4);
  const DetailNode* q = queries->Children[0].get();
  EXPECT_EQ(q->Text, "www.example.org: type A, class IN");
  EXPECT_EQ(q->Children[0]->Text, "Name (17 bytes) - www.example.org");
  EXPECT_EQ(q->Children[1]->Text, "Type (2 bytes) - A");
  EXPECT_EQ(q->Children[2]->Text, "Class (2 bytes) - IN");
  EXPECT_EQ(Exact("Answers"), nullptr);  // sections with no entries are not shown
}

// A response with a CNAME and an A record whose names are pointers: the
// names are expanded, each pointer counts 2 bytes.
TEST_F(DNS, ResponseWithCompressedNames) {
  // The question fills offsets 12 to 32, so the CNAME record starts at 33 and its data at 33+12 =
  // 45. That data is "web" followed by a pointer to 16, the "example.org" part of the question's
  // name. The A record's name points to 45 and so expands to web.example.org.
  const Bytes body = Concat({Question(kWww, kA),
                             Record(Ptr(12), kCNAME, Concat({{3, 'w', 'e', 'b'}, Ptr(16)}), 3600),
                             Record(Ptr(33 + 12), kA, {198, 51, 100, 80}, 3661)});
  // 0x8580 sets QR, AA, RD and RA with response code 0, and the counts declare one question and
  // two answers.
  const Bytes msg = Message(0x8580, {1, 2, 0, 0}, body);
  // The summary shows the CNAME target, the data of the first answer, rather than the question
  // name.
  EXPECT_EQ(Summary(OverUDP(msg, 53, 51812)), "/IPV4/UDP/DNS/Response web.example.org");
  Tree(OverUDP(msg, 53, 51812));
  EXPECT_EQ(Find("Flags : ")->Text, "Flags : 0x8580 (Standard response, no error)");
  EXPECT_EQ(Find(".... .1.. .... .... = ")->Text, ".... .1.. .... .... = Authoritative answer");
  const DetailNode* section = Exact("Answers");
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->Children.size(), 2u);
  const DetailNode* cname = section->Children[0].get();
  EXPECT_EQ(cname->Text, "www.example.org: type CNAME, class IN, CNAME web.example.org");
  EXPECT_EQ(cname->Children[0]->Text, "Name (2 bytes) - www.example.org");
  // 3600 seconds stay in minutes and keep a trailing space. As in TimeToLiveTexts, hours appear
  // only above 3659.
  EXPECT_EQ(cname->Children[3]->Text, "Time to live (4 bytes) - 60 minutes ");
  // The data is 4 bytes of label plus a 2-byte pointer, so the line counts 6 bytes, not the
  // expanded length.
  EXPECT_EQ(cname->Children[5]->Text, "Primary name (6 bytes) - web.example.org");
  const DetailNode* a = section->Children[1].get();
  EXPECT_EQ(a->Text, "web.example.org: type A, class IN, addr 198.51.100.80");
  // The type line of an A record reads ADDR, while the record's heading says type A.
  EXPECT_EQ(a->Children[1]->Text, "Type (2 bytes) - ADDR");
  EXPECT_EQ(a->Children[3]->Text, "Time to live (4 bytes) - 1 hour 1 minute 1 second");
  EXPECT_EQ(a->Children[5]->Text, "IP Address (4 bytes) - 198.51.100.80");
  // The section is exactly its two records: 2+10+6 = 18 and 2+10+4 = 16 bytes.
  EXPECT_EQ(section->Length, cname->Length + a->Length);
}

// The summary of a response names the data of its first answer, for the
// class IN types that have one.
TEST_F(DNS, FirstAnswerInTheSummary) {
  const Bytes q = Question(kWww, kA);
  const Bytes target = DomainNameBytes("srv.example.org");
  struct Case {
    const char* name;
    Bytes answer;
    std::string summary;  // after "/IPV4/UDP/DNS/Response"
  } cases[] = {
      {"A", Record(Ptr(12), kA, {10, 0, 0, 1}), " 10.0.0.1"},
      {"NS", Record(Ptr(12), kNS, target), " srv.example.org"},
      {"CNAME", Record(Ptr(12), kCNAME, target), " srv.example.org"},
      {"SOA", Record(Ptr(12), kSOA, Concat({target, target, Bytes(20)})), " srv.example.org"},
      {"PTR", Record(Ptr(12), kPTR, target), " srv.example.org"},
      {"MX", Record(Ptr(12), kMX, Concat({{0, 10}, target})), " srv.example.org"},
      {"AAAA", Record(Ptr(12), kAAAA, IPv6Address("2001:db8::80")), " 2001:DB8::80"},
      {"SRV", Record(Ptr(12), kSRV, Concat({{0, 1, 0, 2, 0x13, 0xC4}, target})),
       " srv.example.org"},
      {"TXT has none", Record(Ptr(12), kTXT, {2, 'h', 'i'}), ""},
      {"class CH has none", Record(Ptr(12), kA, {10, 0, 0, 1}, 300, 3), ""},
      {"A shorter than an address", Record(Ptr(12), kA, {10, 0}), ""},
      {"a name past its data", Record(Ptr(12), kNS, target, 300, 1, 4), ""},
  };
  // The SOA case pads 20 bytes after its two names for the five 32-bit fields. SRV bytes 0x13C4
  // give port 5060. The last case declares 4 data bytes for a 17-byte name, so the name reaches
  // past its data and no summary text is added.
  for (const auto& k : cases) {
    // 0x8180 is a standard response with RD and RA and no error.
    const Bytes msg = Message(0x8180, {1, 1, 0, 0}, Concat({q, k.answer}));
    EXPECT_EQ(Summary(OverUDP(msg, 53, 51812)), "/IPV4/UDP/DNS/Response" + k.summary) << k.name;
    Tree(OverUDP(msg, 53, 51812));  // every line inside its parent
  }
}

// Each case decodes one answer and reads back only its time-to-live line.
TEST_F(DNS, TimeToLiveTexts) {
  struct Case {
    uint32_t ttl;
    std::string text;
  } cases[] = {
      {86400, "24 hours "},
      {3661, "1 hour 1 minute 1 second"},
      {3659, "60 minutes 59 seconds"},  // hours only above 3659
      {3600, "60 minutes "},
      {90, "1 minute 30 seconds"},
      {1, "1 second"},
      {0, ""},
      {0xFFFFFFFF, ""},  // taken as signed
  };
  for (const auto& k : cases) {
    // With no question, the record itself starts at offset 12, so its name must be written in full
    // rather than as a pointer.
    const Bytes msg = Message(0x8180, {0, 1, 0, 0}, Record(kWww, kA, {10, 0, 0, 1}, k.ttl));
    Tree(OverUDP(msg, 53, 51812));
    EXPECT_EQ(Find("Time to live")->Text, "Time to live (4 bytes) - " + k.text) << k.ttl;
  }
}

TEST_F(DNS, RecordDataLines) {
  // 1+4+1+7+1+3+1 = 18 bytes, so the MX data is 2 preference bytes plus 18, the 20 bytes its line
  // reports.
  const Bytes target = DomainNameBytes("mail.example.net");
  const Bytes msg = Message(
      0x8180, {0, 3, 0, 0},
      Concat({Record(kWww, kMX, Concat({{0, 10}, target})),
              Record(Ptr(12), kSRV, Concat({{0, 1, 0, 2, 0x13, 0xC4}, Ptr(12 + 17 + 10 + 2)})),
              Record(Ptr(12), kTXT, {2, 'h', 'i'}, 300, 3)}));
  Tree(OverUDP(msg, 53, 51812));
  EXPECT_EQ(Find("Preference")->Text, "Preference (2 bytes) - 10");
  const DetailNode* mx = Find("Mail exchange");
  EXPECT_EQ(mx->Text, "Mail exchange (20 bytes) - mail.example.net");
  EXPECT_EQ(mx->Offset, Find("Preference")->Offset);  // over the whole data
  const DetailNode* srv = Find("www.example.org: type SRV");
  ASSERT_NE(srv, nullptr);
  EXPECT_EQ(srv->Text,
            "www.example.org: type SRV, class IN, Priority 1, Weight 2, Port 5060, Target "
            "mail.example.net");
  EXPECT_EQ(Find("Priority")->Text, "Priority (2 bytes) - 1");
  EXPECT_EQ(Find("Weight")->Text, "Weight (2 bytes) - 2");
  EXPECT_EQ(Find("Port (2")->Text, "Port (2 bytes) - 5060");
  // The target is a 2-byte pointer, so its line counts 2 bytes even though it expands to the full
  // name.
  EXPECT_EQ(Find("Target")->Text, "Target (2 bytes) - mail.example.net");
  // A record of class CH: its type's name and no data line.
  const DetailNode* ch = Find("www.example.org: type TXT");
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->Text, "www.example.org: type TXT, class CH");
  // Five lines: name, type, class, time to live and one more. No data line follows for a record of
  // class CH.
  EXPECT_EQ(ch->Children.size(), 5u);
  EXPECT_EQ(ch->Children[1]->Text, "Type (2 bytes) - TXT");
}

// Over TCP the 2-byte length comes first: the branch covers it, and every
// other line lies 2 bytes further than over UDP.
TEST_F(DNS, OverTcpTheLengthComesFirst) {
  EXPECT_EQ(Summary(OverTCP(kQueryA)), "/IPV4/TCP (ACK PSH)/DNS/Query www.example.org");
  Tree(OverTCP(kQueryA));
  // 14 Ethernet, 20 IPv4 and 20 TCP header bytes without options. The DNS branch starts at the
  // length prefix.
  const size_t at = 14 + 20 + 20;
  const DetailNode* root = Find("Domain Name System");
  EXPECT_EQ(root->Offset, at);
  EXPECT_EQ(root->Length, kQueryA.size() + 2);
  // The length line shows the prefix's value, 33 for kQueryA.
  EXPECT_EQ(Find("Length")->Text, "Length (2 bytes) - " + std::to_string(kQueryA.size()));
  EXPECT_EQ(Find("Length")->Offset, at);
  EXPECT_EQ(Find("Transaction ID")->Offset, at + 2);
  EXPECT_EQ(Find("Queries")->Offset, at + 2 + 12);
  // A zero length is not shown; over UDP there is no length at all.
  Bytes zero = Concat({{0, 0}, kQueryA});
  IPv4Spec s;
  Tree(IPv4Packet(s, Concat({TCPHeader(52011, 53, 0x18), zero})));
  EXPECT_EQ(Find("Length"), nullptr);
  EXPECT_EQ(Find("Transaction ID")->Offset, at + 2);
  Tree(OverUDP(kQueryA));
  EXPECT_EQ(Find("Length"), nullptr);
  // A SYN carries no message.
  EXPECT_EQ(Summary(IPv4Packet(s, TCPHeader(52011, 53, 0x02))), "/IPV4/TCP (SYN)/DNS");
}

TEST_F(DNS, DynamicUpdateNamesItsSections) {
  // 0x2800 carries opcode 5 in bits 14 to 11. The four counts are then read as zones,
  // prerequisites, updates and additional records, and the sections take those names.
  const Bytes msg = Message(
      0x2800, {1, 0, 1, 0},
      Concat({Question(DomainNameBytes("example.org"), kSOA), Record(kWww, kA, {10, 0, 0, 9})}));
  // The summary names the zone, the one entry of the first section.
  EXPECT_EQ(Summary(OverUDP(msg)), "/IPV4/UDP/DNS/Query Dynamic Update example.org");
  Tree(OverUDP(msg));
  EXPECT_EQ(Find("Flags : ")->Text, "Flags : 0x2800 (Dynamic Update query)");
  EXPECT_EQ(Find(".010 1")->Text, ".010 1... .... .... = Dynamic Update (5)");
  EXPECT_EQ(Find("Zones (")->Text, "Zones (2 bytes) - 1");
  EXPECT_EQ(Find("Prerequisites (")->Text, "Prerequisites (2 bytes) - 0");
  EXPECT_EQ(Find("Updates (")->Text, "Updates (2 bytes) - 1");
  EXPECT_NE(Exact("Zones"), nullptr);
  EXPECT_NE(Exact("Updates"), nullptr);
  EXPECT_EQ(Exact("Queries"), nullptr);
  EXPECT_EQ(Exact("Authoritative nameservers"), nullptr);
}

// Response codes 3, 10 and 11 have names in the flags text. Code 12 adds none. 0x8800 is opcode 1
// with QR set, and 0x1000 is opcode 2, which only reads "query".
TEST_F(DNS, ResponseCodesAndOpcodesInFlags) {
  struct Case {
    uint16_t flags;
    std::string line;
  } cases[] = {
      {0x8183, "Flags : 0x8183 (Standard response, name error)"},
      {0x818A, "Flags : 0x818A (Standard response, NOTZONE)"},
      {0x818B, "Flags : 0x818B (Standard response, DSOTYPENI)"},
      {0x818C, "Flags : 0x818C (Standard response)"},
      {0x8800, "Flags : 0x8800 (Inverse response, no error)"},
      {0x1000, "Flags : 0x1000 (query)"},
  };
  for (const auto& k : cases) {
    // A header with zero counts and no body is enough for the flags lines.
    Tree(OverUDP(Message(k.flags, {0, 0, 0, 0}, {})));
    EXPECT_EQ(Find("Flags : ")->Text, k.line);
  }
  Tree(OverUDP(Message(0x818B, {0, 0, 0, 0}, {})));
  EXPECT_EQ(Find(".... .... .... 1011")->Text, ".... .... .... 1011 = DSOTYPENI");
  Tree(OverUDP(Message(0x818C, {0, 0, 0, 0}, {})));
  EXPECT_EQ(Find(".... .... .... 1100")->Text, ".... .... .... 1100 = Reserved");
  Tree(OverUDP(Message(0x1000, {0, 0, 0, 0}, {})));
  EXPECT_EQ(Find(".001 0")->Text, ".001 0... .... .... = Server status request");
}

// A name that loops through its pointers stops at the loop text, and the
// decode goes on after it.
TEST_F(DNS, PointerLoopEnds) {
  // The name at offset 12 is label "a" followed by a pointer back to 12, so expanding it never
  // reaches a root byte. Type A and class IN follow the 4 name bytes.
  const Bytes body = Concat({{1, 'a'}, Ptr(12), FrameBuilder().be16(kA).be16(1)});
  const Bytes msg = Message(0x0100, {1, 0, 0, 0}, body);
  EXPECT_EQ(Summary(OverUDP(msg)), "/IPV4/UDP/DNS/Query " + std::string(kNameLoopText));
  Tree(OverUDP(msg));
  // The name line still spans its 4 wire bytes, so the type at offset 16 is read where it lies.
  EXPECT_EQ(Find("Name")->Text, "Name (4 bytes) - " + std::string(kNameLoopText));
  EXPECT_EQ(Find("Type")->Text, "Type (2 bytes) - A");
}

// Names from the frame are shown safely and never rewritten.
TEST_F(DNS, NamesAreLiteral) {
  // Labels of 5 and 3 bytes and a root byte make 11 bytes. The parentheses and " -" mimic the line
  // format, and the 0x07 byte appears as a dot in the expected text.
  const Bytes name = {5, 'a', '(', ')', ' ', '-', 3, 'x', 0x07, 'y', 0};
  const Bytes msg = Message(0x0100, {1, 0, 0, 0}, Question(name, kA));
  EXPECT_EQ(Summary(OverUDP(msg)), "/IPV4/UDP/DNS/Query a() -.x.y");
  Tree(OverUDP(msg));
  EXPECT_EQ(Find("a()")->Text, "a() -.x.y: type A, class IN");
  EXPECT_EQ(Find("Name")->Text, "Name (11 bytes) - a() -.x.y");
}

// Records are walked while they start at offset 1399 at most: the section
// that reaches past it has no length and ends the decode.
TEST_F(DNS, RecordsPastTheLimitEndTheDecode) {
  Bytes answers;
  // 100 answers of 16 bytes each, starting at offset 33 right after the question.
  for (int i = 0; i < 100; ++i) answers = Concat({answers, Record(Ptr(12), kA, {10, 0, 0, 1})});
  const Bytes msg = Message(0x8180, {1, 100, 0, 1},
                            Concat({Question(kWww, kA), answers, Record(kWww, kA, {1, 2, 3, 4})}));
  Tree(OverUDP(msg, 53, 51812));
  const DetailNode* section = Exact("Answers");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->Length, 0u);
  // Answer i starts at 33+16i and is shown while that is at most 1399, so i runs 0 to 85:
  // (1399-33)/16 + 1 = 86 records.
  EXPECT_EQ(section->Children.size(), (1399 - 33) / 16 + 1);
  // The trailing additional record is declared but not decoded, because the decode ended in the
  // answers.
  EXPECT_EQ(Exact("Additional records"), nullptr);
}

// Malformed messages end cleanly: no line past the layer, no value that
// is not in the frame.
TEST_F(DNS, MalformedMessages) {
  struct Case {
    const char* name;
    Bytes dns;
    std::string summary;  // after "/IPV4/UDP"
    bool tree;            // a DNS branch
  } cases[] = {
      {"length 0", {}, "/DNS", false},
      {"three bytes", {0x7B, 0x21, 0x81}, "/DNS", false},
      {"one byte short of the header", Bytes(kQueryA.begin(), kQueryA.begin() + 11), "/DNS/Query",
       false},
      {"header only", Bytes(kQueryA.begin(), kQueryA.begin() + 12), "/DNS/Query", true},
      {"question cut short", Bytes(kQueryA.begin(), kQueryA.end() - 1), "/DNS/Query", true},
      {"counts of 0xFFFF", Message(0x8180, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, Question(kWww, kA)),
       "/DNS/Response", true},
      {"data length past the end",
       Message(0x8180, {0, 1, 0, 0}, Record(kWww, kA, {1}, 1, 1, 0xFFFF)), "/DNS/Response", true},
      {"name past the end", Message(0x0100, {1, 0, 0, 0}, {63, 'a', 'b'}), "/DNS/Query", true},
      {"pointer past the end", Message(0x0100, {1, 0, 0, 0}, {0xC0}), "/DNS/Query", true},
  };
  // Each case checks the summary and whether a DNS branch exists. The fixture's checks on line
  // bounds run during Tree.
  for (const auto& k : cases) {
    EXPECT_EQ(Summary(OverUDP(k.dns)), "/IPV4/UDP" + k.summary) << k.name;
    Tree(OverUDP(k.dns));
    EXPECT_EQ(Find("Domain Name System") != nullptr, k.tree) << k.name;
  }
  // A record whose data does not fit is not shown, nor are those after it.
  Tree(OverUDP(Message(0x8180, {0, 1, 0, 1}, Record(kWww, kA, {1}, 1, 1, 0xFFFF))));
  EXPECT_EQ(Find("www.example.org: type A"), nullptr);
  EXPECT_EQ(Exact("Additional records"), nullptr);
}

// The record types of today's zones, EDNS0 and a named response code; the
// values are those the independent decoder reads.
TEST(DnsCapture, TodaysRecords) {
  // Frame 1 holds many record types and an EDNS0 record. Text lines count the length byte, so
  // "v=spf1 -all" is 11 characters plus 1, and an empty regex or the root target name is 1 byte.
  // Frame 2 is a response whose response code 3 reads as name error.
  CheckValueCapture("dns.pcap",
                    {{1,
                      "Ethernet II/IPV4/UDP/DNS/Response",
                      "DNS",
                      {"Text (12 bytes) - v=spf1 -all",
                       "Text (14 bytes) - second string",
                       "Priority (2 bytes) - 10",
                       "Weight (2 bytes) - 60",
                       "Port (2 bytes) - 5060",
                       "Target (17 bytes) - sip.example.org",
                       "Order (2 bytes) - 100",
                       "Preference (2 bytes) - 10",
                       "Flags (2 bytes) - S",
                       "Service (8 bytes) - SIP+D2T",
                       "Regex (1 byte) - ",
                       "Replacement (23 bytes) - _sip._tcp.example.org",
                       "Tag (5 bytes) - issue",
                       "Value (15 bytes) - letsencrypt.org",
                       "SvcPriority (2 bytes) - 1",
                       "TargetName (1 byte) - <Root>",
                       "SvcParam: alpn (10 bytes) - h2,h3",
                       "SvcParam: ipv4hint (8 bytes) - 93.184.216.34",
                       "SvcParam: ipv6hint (20 bytes) - 2606:2800:220:1::248",
                       "Key Tag (2 bytes) - 31589",
                       "Algorithm (1 byte) - 8 (RSA/SHA-256)",
                       "Digest Type (1 byte) - 2 (SHA-256)",
                       "Flags (2 bytes) - 0x0101 (Zone Key Secure Entry Point)",
                       "Protocol (1 byte) - 3",
                       "Algorithm (1 byte) - 13 (ECDSA Curve P-256 with SHA-256)",
                       "Type Covered (2 bytes) - A",
                       "Labels (1 byte) - 2",
                       "Original TTL (4 bytes) - 3600",
                       "Signature Expiration (4 bytes) - 2021-04-13 08:00:00 UTC",
                       "Signature Inception (4 bytes) - 2021-03-14 08:00:00 UTC",
                       "Signer's Name (13 bytes) - example.org",
                       "Next Domain Name (17 bytes) - www.example.org",
                       "Types (8 bytes) - A NS SOA MX TXT AAAA RRSIG NSEC",
                       "UDP Payload Size (2 bytes) - 1232",
                       "EDNS0 Version (1 byte) - 0",
                       "Z (2 bytes) - 0x8000 (DO: accepts DNSSEC)",
                       "Option: COOKIE",
                       "Client Cookie (8 bytes) - 0x0001020304050607",
                       "Server Cookie (8 bytes) - 0x2021222324252627",
                       "Option: CLIENT_SUBNET",
                       "Family (2 bytes) - 1 (IPv4)",
                       "Source Netmask (1 byte) - 24",
                       "Client Subnet (3 bytes) - 192.0.2.0"}},
                     {2,
                      "Ethernet II/IPV4/UDP/DNS/Response name error",
                      "DNS",
                      {".... .... .... 0011 = name error"}}},
                    2);
}

}  // namespace
}  // namespace kestle::test
