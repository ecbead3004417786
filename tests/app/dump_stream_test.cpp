// kestle-dump --save in pcap and pcapng, --filter and --follow: the same
// results as the core gives the window.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/session.h"
#include "output/follow_stream.h"
#include "query/display_filter.h"
#include "support/dump_run.h"
#include "support/expected.h"
#include "support/session_fixture.h"
#include "support/temp_dir.h"

namespace kestle::test {
namespace {

// Every test in this file reads this one capture, so each expected value is computed from it
// rather than written as a fixed count.
const std::string kMixed = CapturePath("mixed.pcap");

// Counts newline characters only, so a last line without a trailing newline is not counted. For
// --tsv output the result is the header plus one line per frame.
size_t Lines(const std::string& t) {
  return static_cast<size_t>(std::count(t.begin(), t.end(), '\n'));
}

TEST(DumpStream, SaveFormatByNameOrOption) {
  TempDir dir;
  struct Case {
    std::vector<std::string> extra;
    const char* name;
    CaptureFormat format;
  };
  // With no --save-format, the extension picks the format: .pcap gives pcap, .pcapng gives pcapng,
  // and any other extension (.enc, .out) gives Sniffer. --save-format overrides the extension, for
  // example e.enc is written as pcapng, and it still holds when --filter is also given.
  const Case cases[] = {
      {{}, "a.pcap", CaptureFormat::Pcap},
      {{}, "b.pcapng", CaptureFormat::Pcapng},
      {{}, "c.enc", CaptureFormat::Sniffer},
      {{}, "d.out", CaptureFormat::Sniffer},
      {{"--save-format", "pcapng"}, "e.enc", CaptureFormat::Pcapng},
      {{"--save-format", "pcap", "--filter", "tcp"}, "f.bin", CaptureFormat::Pcap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.extra;
    // The save target and the capture follow the case's extra options, so every option comes
    // before the capture's name.
    args.insert(args.end(), {"--save", dir.file(c.name), kMixed});
    const DumpResult r = Dump(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // A fresh session reopens the saved file, so the format checked is the one the core detects on
    // reading, not what the tool reports.
    SessionFixture f;
    ASSERT_TRUE(f.Open(dir.file(c.name)));
    EXPECT_EQ(f.session.Format(), c.format);
  }
  // 'cap' is not one of the three names, so this is a usage error with status 2 and the two-line
  // message.
  const DumpResult bad = Dump({"--save-format", "cap", "--save", dir.file("x"), kMixed});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "kestle-dump: --save-format takes pcapng, pcap or sniffer, not 'cap'\n"
            "Try 'kestle-dump --help'\n");
}

TEST(DumpStream, FilterExpressions) {
  SessionFixture f;
  ASSERT_TRUE(f.Open(kMixed));
  FilterError e;
  const auto dns = FilterExpression::Parse("udp and port == 53", f.env.Protocols, e);
  ASSERT_TRUE(dns);
  // The expected count is the core's own filter result on the same session, so the dump must agree
  // with the core. The ASSERT_GT keeps the comparison from passing on zero frames.
  const size_t want = MatchingFrames(BoundFilter(*dns, f.session), f.session).size();
  ASSERT_GT(want, 0u);
  DumpResult r = Dump({"--tsv", "--filter", "udp and port == 53", kMixed});
  ASSERT_EQ(r.status, 0) << r.err;
  // One line per matching frame plus the header line.
  EXPECT_EQ(Lines(r.out), want + 1);
  // With the filter dialog's options both must hold.
  r = Dump({"--tsv", "--filter", "port == 53", "--filter-protocol", "UDP", kMixed});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), want + 1);

  // A filter that does not parse is a usage error (status 2) and names the column. A filter that
  // parses but matches no frame gets status 3 and the shared no-selection message.
  r = Dump({"--filter", "ip.addr ==", kMixed});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kestle-dump: --filter: expected a value after '==' at column 11\n");
  r = Dump({"--filter", "tcp and udp", kMixed});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "No Frames were selected\n");
}

TEST(DumpStream, FollowPrintsTheCoreText) {
  SessionFixture f;
  ASSERT_TRUE(f.Open(kMixed));
  for (const char* format : {"ascii", "hex", "raw", "ebcdic"}) {
    SCOPED_TRACE(format);
    FollowedStream st;
    std::string error;
    // The core follows TCP stream 38 for each format, and the dump's output must equal the core's
    // FollowText byte for byte.
    ASSERT_TRUE(FollowStream(f.session, StreamTransport::Tcp, 38, st, error));
    FollowFormat ff;
    ASSERT_TRUE(ParseFollowFormat(format, ff));
    const DumpResult r = Dump({"--follow", "tcp,38", "--follow-format", format, kMixed});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, FollowText(st, ff));
  }
  const DumpResult ascii = Dump({"--follow", "tcp,38", kMixed});
  // Without --follow-format, the 18 characters at offset 68 are the title line, so the default
  // output is the titled text.
  EXPECT_EQ(ascii.out.substr(68, 18), "Follow TCP Stream\n");

  struct Bad {
    std::vector<std::string> args;
    const char* err;
  };
  // All three exit with status 2. The bad protocol and the bad format are usage errors and add the
  // help hint. A frame past the capture's end gets a one-line message without the hint.
  for (const Bad& b :
       {Bad{{"--follow", "icmp,1"},
            "kestle-dump: --follow takes tcp,N or udp,N, not 'icmp,1'\n"
            "Try 'kestle-dump --help'\n"},
        Bad{{"--follow", "tcp,1", "--follow-format", "octal"},
            "kestle-dump: --follow-format takes ascii, ebcdic, hex or raw, not 'octal'\n"
            "Try 'kestle-dump --help'\n"},
        Bad{{"--follow", "tcp,999999"}, "kestle-dump: --follow tcp,999999: no such frame\n"}}) {
    std::vector<std::string> args = b.args;
    args.push_back(kMixed);
    const DumpResult r = Dump(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, b.err);
  }
}

}  // namespace
}  // namespace kestle::test
