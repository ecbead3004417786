/*
 * Runs the kestle-dump tool end to end and checks its exit status, standard output and error text.
 * test::Dump returns all three; RunDump is called directly where a vendor list or SNMP names file
 * is passed in. Expected rows come from the core where possible: a SessionFixture opens the same
 * capture and FrameCellText gives each grid cell, so the tool must print what the core shows. The
 * statuses checked are 0 for success, including loads that warn (truncated by MaxPackets, or a
 * damaged file), 1 when the capture cannot be opened or is not a known format, 2 for usage errors
 * and 3 when nothing is selected.
 */
#include "app/dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "output/grid.h"
#include "support/builders.h"
#include "support/dump_run.h"
#include "support/expected.h"
#include "support/session_fixture.h"
#include "support/temp_dir.h"

namespace kestle {
namespace {

using test::Dump;
using Result = test::DumpResult;

TEST(KestleDump, ExitStatusAndMessages) {
  // Seventeen 'x' bytes match no capture format, giving status 1 rather than a usage error.
  test::TempFile garbage(test::Bytes(17, 'x'));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{}, 2, "no capture file named"},
      {{"--bogus", "x"}, 2, "unknown option"},
      {{"--set", "Nope=1", test::CapturePath("mixed.pcap")}, 2, "unknown setting"},
      {{"--set", "MaxPackets", test::CapturePath("mixed.pcap")}, 2, "KEY=VALUE"},
      {{"--frames", "x-y", test::CapturePath("mixed.pcap")}, 2, "--frames"},
      {{"/nonexistent.pcap"}, 1, "Selected file could not be opened"},
      {{garbage.path()}, 1, "The selected file is not in a format supported by Kestle"},
      {{"--set", "MaxPackets=10", test::CapturePath("mixed.pcap")},
       0,
       "Maximum Frames exceeded - display truncated"},
  };
  for (const auto& c : cases) {
    const Result r = Dump(c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    // Each case checks only that its message appears within the error text, not the whole text.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_EQ(Dump({"--help"}).status, 0);
}

// A file cut short shows its whole frames and says so; the load still
// counts as one.
TEST(KestleDump, DamagedFileShowsItsFramesAndTheMessage) {
  // Two 60-byte frames; dropping the last byte cuts frame 2's record short. Only frame 1 is shown,
  // and the message is followed by the file's path.
  test::Bytes cut = test::PcapFile({{test::Bytes(60, 1)}, {test::Bytes(60, 2)}});
  cut.resize(cut.size() - 1);
  test::TempFile file(cut);
  const Result r = Dump({"--tsv", file.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "File is malformed and has been truncated\n" + file.path() + "\n");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);  // the header and frame 1
}

// Rows are formatted in blocks, half of each on a second thread: every row
// still is its frame's cells, in order, over blocks and their remainder.
TEST(KestleDump, TsvRowsOfAManyBlockCaptureComeInOrder) {
  std::vector<test::PcapFrame> frames;
  // 70000 frames so the rows span many formatting blocks plus a remainder. Addresses, ports and
  // times vary with i, so rows that came out of order would differ.
  for (uint32_t i = 0; i < 70000; ++i) {
    test::FrameBuilder f;
    f.ether("00:00:5e:00:53:01", "00:00:5e:00:53:02", 0x0800);
    // An IPv4 header: version 4 with a 20-byte header, total length 32 (20 + 12), TTL 64, protocol
    // 17 (UDP), checksum 0. The UDP header follows: length 12 is 8 bytes of header plus the 4-byte
    // payload i. The destination port is 53, or 123 when i is a multiple of 3.
    f.u8(0x45).u8(0).be16(32).be16(0).be16(0).u8(64).u8(17).be16(0);
    f.be32(0x0A000000 | (i % 5000)).be32(0xC0A80001);
    f.be16(static_cast<uint16_t>(1024 + i % 3000)).be16(i % 3 ? 53 : 123).be16(12).be16(0).be32(i);
    frames.push_back({f.bytes(), 1000000000 + i / 1000, i % 1000 * 1000});
  }
  test::TempFile file(test::PcapFile(frames));
  const Result r = Dump({"--tsv", file.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  test::SessionFixture fx;
  ASSERT_TRUE(fx.Open(file.path()));
  // All 70000 frames must load; otherwise the row comparison below would cover only part of the
  // capture.
  ASSERT_EQ(fx.session.FrameCount, frames.size());
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);  // the header
  for (uint32_t n = 1; n <= fx.session.FrameCount; ++n) {
    ASSERT_TRUE(std::getline(in, line)) << n;
    std::string want;
    for (char letter : std::string_view("ABCDEFGHI"))
      want += (letter == 'A' ? "" : "\t") + FrameCellText(fx.session, n, letter);
    ASSERT_EQ(line, want) << n;
  }
  // No line follows the last frame's row.
  EXPECT_FALSE(std::getline(in, line));
}

TEST(KestleDump, TsvHasHeaderAndOneLinePerFrame) {
  const Result r = Dump({"--tsv", "--set", "MaxPackets=10", test::CapturePath("mixed.pcap")});
  ASSERT_EQ(r.status, 0);
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line,
            "No.\tTime\tLength\tSource Node\tS-Port\tDest Node\tD-Port\tDescription\tProtocol");
  int rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    // Eight tabs means nine cells, one for each heading.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 8);
  }
  EXPECT_EQ(rows, 10);
}

TEST(KestleDump, FramesRangeCountsShownNumbers) {
  const Result r =
      Dump({"--tsv", "--set", "FirstFrame=5", "--frames", "7-8", test::CapturePath("mixed.pcap")});
  ASSERT_EQ(r.status, 0);
  // FirstFrame=5 changes the numbers shown, and --frames selects by those shown numbers. Three
  // newlines are the header plus rows 7 and 8.
  EXPECT_NE(r.out.find("\n7\t"), std::string::npos);
  EXPECT_NE(r.out.find("\n8\t"), std::string::npos);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
}

TEST(KestleDump, EndianTwinsPrintTheSame) {
  // Both loads use the same TimeFormat, so the compressed big-endian copy must print byte for byte
  // like the little-endian original.
  const Result le = Dump({"--tsv", "--set", "TimeFormat=1", test::CapturePath("mixed.pcap")});
  const Result be = Dump({"--tsv", "--set", "TimeFormat=1", test::CapturePath("mixed-be.pcap.gz")});
  ASSERT_EQ(le.status, 0);
  EXPECT_EQ(le.out, be.out);
}

TEST(KestleDump, VendorListNamesMakers) {
  // Each vendor line is six hex digits of a MAC prefix followed by the maker's name.
  test::TempFile vendors(std::string_view("001B21Intel Corporate\n"), ".txt");
  std::ostringstream out, err;
  ASSERT_EQ(RunDump({"--frames", "1", "--detail", test::CapturePath("mixed.pcap")}, out, err,
                    vendors.path()),
            0);
  EXPECT_NE(out.str().find("00:1B:21:3A:4F:10 (Intel Corporate)"), std::string::npos);
  // A vendor list that cannot be read is a usage error, status 2.
  EXPECT_EQ(Dump({"--vendors", "/nonexistent.txt", test::CapturePath("mixed.pcap")}).status, 2);
}

TEST(KestleDump, SnmpNamesFile) {
  EXPECT_EQ(Dump({"--snmp-names", "/nonexistent.txt", test::CapturePath("mixed.pcap")}).status, 2);
  EXPECT_NE(Dump({"--help"}).out.find("--snmp-names FILE"), std::string::npos);
  // The names given, or those found beside the program, name objects.
  test::TempFile names(std::string_view("iso 1\norg 1.3\nsysName 1.3.6.1.2.1.1.5\n"), ".txt");
  const std::string named = "iso.org.6.1.2.1.1.sysName.0";
  std::ostringstream out, err;
  // The empty argument gives no vendor list; the names file is passed as the last argument.
  ASSERT_EQ(RunDump({"--frames", "34", "--detail", test::CapturePath("mixed.pcap")}, out, err, "",
                    names.path()),
            0);
  EXPECT_NE(out.str().find(named), std::string::npos);
  EXPECT_NE(Dump({"--snmp-names", names.path(), "--frames", "34", "--detail",
                  test::CapturePath("mixed.pcap")})
                .out.find(named),
            std::string::npos);
  // Through Dump without --snmp-names, frame 34's object stays all numbers.
  EXPECT_NE(Dump({"--frames", "34", "--detail", test::CapturePath("mixed.pcap")})
                .out.find("1.3.6.1.2.1.1.5.0"),
            std::string::npos);
}

// The settings file's keys apply, but its MaxPackets (the window's bound)
// does not: every frame is read unless --set bounds the load.
TEST(KestleDump, SettingsFileAndTheFrameBound) {
  // CRLF line ends, as a Windows settings file has. ColumnSel applies, but MaxPackets=2 from this
  // file is ignored.
  test::TempFile ini(std::string_view("[Options]\r\nColumnSel=HA\r\nMaxPackets=2\r\n"), ".ini");
  const std::string mixed = test::CapturePath("mixed.pcap");
  const Result r = Dump({"--ini", ini.path(), "--date-line", "D", mixed});
  ASSERT_EQ(r.status, 0);
  // Plain output starts with a title naming the file and the --date-line text, then a line holding
  // a single space, then the heading.
  EXPECT_EQ(r.out.substr(0, r.out.find("\nDescription")),
            " Kestle print from file " + mixed + " on D\n ");
  // The title, its blank line and the heading, then 246 rows.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3 + 246);
  EXPECT_EQ(r.err, "");
  // --set does bound the load, and its key matches regardless of letter case.
  for (const char* key : {"MaxPackets=2", "maxpackets=2"}) {
    const Result bounded = Dump({"--ini", ini.path(), "--set", key, "--date-line", "D", mixed});
    ASSERT_EQ(bounded.status, 0) << key;
    EXPECT_EQ(std::count(bounded.out.begin(), bounded.out.end(), '\n'), 3 + 2) << key;
    EXPECT_NE(bounded.err.find("Maximum Frames exceeded - display truncated"), std::string::npos);
  }
  // A settings file that cannot be read is a usage error, status 2.
  EXPECT_EQ(Dump({"--ini", "/nonexistent.ini", mixed}).status, 2);
}

// A usage error: one line says what is wrong, a second where to look; no
// output and no help text.
TEST(KestleDump, UsageErrorsSayWhatIsWrongOnOneLine) {
  const std::string mixed = test::CapturePath("mixed.pcap");
  struct Case {
    std::vector<std::string> args;
    std::string what;
  } cases[] = {
      {{"--find"}, "--find needs a pattern"},
      {{mixed, "--find-hex"}, "--find-hex needs a pattern"},
      {{mixed, "--frames"}, "--frames needs a range of frames"},
      {{mixed, "--graph"}, "--graph needs a number from 1 to 6"},
      {{mixed, "--save"}, "--save needs a file name"},
      {{mixed, "--set"}, "--set needs KEY=VALUE"},
      {{"--graph", "9", mixed}, "--graph takes a number from 1 to 6, not '9'"},
      {{"--bogus", mixed}, "unknown option '--bogus'"},
      {{mixed, mixed}, "only one capture file at a time"},
      {{"--tsv"}, "no capture file named"},
  };
  for (const Case& c : cases) {
    const Result r = Dump(c.args);
    EXPECT_EQ(r.status, 2) << c.what;
    // Exactly two lines: the problem with the tool's prefix, then the help hint.
    EXPECT_EQ(r.err, "kestle-dump: " + c.what + "\nTry 'kestle-dump --help'\n");
    EXPECT_EQ(r.out, "");
  }
}

// Whatever selects nothing, the answer is the same: the message and status
// 3, and --save makes no file.
TEST(KestleDump, NoFrameSelectedHasOneExitStatus) {
  const std::string mixed = test::CapturePath("mixed.pcap");
  test::TempDir dir;
  const std::string none = dir.file("none.enc");
  const std::vector<std::string> selections[] = {
      {"--frames", "900-999"},
      {"--frames", "247-"},
      {"--find", "zzzzqqqq"},
      {"--find-hex", "de ad be ef fe ed"},
      {"--filter-protocol", "ARP", "--filter-station", "192.168.10.254"},
  };
  for (const auto& selection : selections) {
    for (const char* output : {"", "--tsv", "--json", "--save"}) {
      std::vector<std::string> args = selection;
      // An empty string means the default text output. --save also needs a file name, which is
      // checked afterwards to make sure it was never created.
      if (*output) args.push_back(output);
      if (std::string(output) == "--save") args.push_back(none);
      args.push_back(mixed);
      const Result r = Dump(args);
      EXPECT_EQ(r.status, 3) << selection[0] << " " << output << r.err;
      EXPECT_EQ(r.err, "No Frames were selected\n") << selection[0] << " " << output;
      EXPECT_EQ(r.out, "") << selection[0] << " " << output;
      EXPECT_FALSE(std::filesystem::exists(none)) << selection[0];
    }
  }
}

}  // namespace
}  // namespace kestle
