/*
 * Checks the frame grid's cell texts, time forms, row building, text export layout, tree lines and
 * the hex dump's printable set against literal expected strings. GridFixture writes frames to a
 * temporary pcap and opens it through SessionFixture. Settings such as FirstFrame, ColumnSel and
 * TimeFormat are changed on the fixture's environment between calls, and the next cell read
 * reflects the change. Other tests build a session by hand or use a fixture with no file.
 */
#include "output/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <sstream>

#include "decode/tree.h"
#include "output/hexdump.h"
#include "output/textexport.h"
#include "support/builders.h"
#include "support/hand_session.h"
#include "support/session_fixture.h"

namespace kestle {
namespace {

using test::FrameBuilder;
using test::PcapFrame;
using test::SessionFixture;
using test::TempFile;

// A broadcast Ethernet header with an unknown EtherType, padded to size, so the Length column
// shows size and no IP fields are set.
test::Bytes Frame(size_t size) {
  FrameBuilder f;
  f.ether("ff:ff:ff:ff:ff:ff", "00:11:22:33:44:55", 0x9999);
  return f.padTo(size).bytes();
}

TEST(TimeColumn, RelativeTimeForms) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0.0000"},    {12.34567, "12.3457"}, {3600, "3600.0000"}, {7200.5, "> 2h"},
               {86400, "> 24h"}, {90000, "> 1d"},       {-0.5, "-0.5000"},   {0.00005, "0.0001"}};
  // Four decimals up to two hours; 7200.5 becomes "> 2h", 86400 "> 24h" and 90000 "> 1d", while
  // 0.00005 rounds up to 0.0001.
  for (const auto& c : cases) EXPECT_EQ(FormatRelativeTime(c.v), c.text) << c.v;
  EXPECT_EQ(FormatRelativeTime(1.5, ","), "1,5000");
  // The whole day is dropped: 3723 s is 01:02:03, and 45678 microseconds show as 045 milliseconds.
  EXPECT_EQ(FormatTimeOfDay(86400 + 3723, 45678), "01:02:03.045");
}

class GridFixture : public ::testing::Test {
 protected:
  // The file is held in the fixture so it lasts as long as the session opened from it.
  void Load(std::vector<PcapFrame> frames) {
    file_ = std::make_unique<TempFile>(test::PcapFile(frames));
    ASSERT_TRUE(fx.Open(file_->path())) << fx.LastMessage();
  }
  SessionFixture fx;
  std::unique_ptr<TempFile> file_;
};

TEST_F(GridFixture, CellsByTimeFormatAndFirstFrame) {
  // Capture times are 1000 s, 1001.5 s and 1003 s.
  Load({{Frame(60), 1000, 0, 0}, {Frame(70), 1001, 500000, 0}, {Frame(80), 1003, 0, 0}});
  CaptureSession& s = fx.session;
  fx.env.settings.FirstFrame = 100;
  // FirstFrame offsets the shown number, so row 0 shows 100.
  EXPECT_EQ(GetGridCell(s, 0, 0), "100");
  fx.env.settings.ColumnSel = "ABCDEFGHI";
  EXPECT_EQ(GetGridCell(s, 1, 2), "70");
  EXPECT_EQ(GetGridCell(s, 0, 3), "00:11:22:33:44:55");
  EXPECT_EQ(GetGridCell(s, 0, 5), "FF:FF:FF:FF:FF:FF");
  // Column E is the source port, and it is 0 because the frame carries no IP.
  EXPECT_EQ(GetGridCell(s, 0, 4), "0");
  EXPECT_EQ(GetGridCell(s, 3, 0), "");  // past the last row
  EXPECT_EQ(GetGridCell(s, 0, 9), "");  // past the last column
  // Time format 0 is the time of day: 1000 s is 00:16:40.
  EXPECT_EQ(GetGridCell(s, 0, 1), "00:16:40.000");
  fx.env.settings.TimeFormat = 1;
  // Format 1 is the time since the first frame: 1003 - 1000 = 3.
  EXPECT_EQ(GetGridCell(s, 2, 1), "3.0000");
  fx.env.settings.TimeFormat = 2;
  EXPECT_EQ(GetGridCell(s, 0, 1), "0.0000");
  // Format 2 is the time since the previous frame: 1001.5 - 1000 = 1.5.
  EXPECT_EQ(GetGridCell(s, 1, 1), "1.5000");
  // The time since the nearest earlier frame that passes the filter.
  s.FrameTable[2].Visible = 0;
  // FrameTable is indexed by frame number; with frame 2 hidden, frame 3 is measured from frame 1,
  // giving 3.0.
  EXPECT_EQ(FrameCellText(s, 3, 'B'), "3.0000");
  s.FrameTable[1].Visible = 0;
  // With no earlier visible frame, the delta is 0.
  EXPECT_EQ(FrameCellText(s, 3, 'B'), "0.0000");
}

// A row is the nine cells joined by tabs, each with its own tabs and line
// ends made spaces, wherever they lie in the text (the blanking looks at
// eight bytes at a time).
TEST(FrameRows, RowIsTheCellsWithBreaksBlanked) {
  test::HandSession h;
  const std::string plain = "TCP/HTTP GET /index.html";
  h.Add({.capLen = 60, .description = plain, .srcMac = "00:11:22:33:44:55", .srcIPv4 = 0x0A000001,
         .srcPort = 80, .dstPort = 1025, .protocol = 1, .relTime = 1.25});
  const std::vector<std::string> broken = {"\t", "a\nb", "0123456\r89abcdef\tx",
                                           "\xC3\xA9t\xC3\xA9 \xFF\x0D\x0E\x1F end of a longer text\n"};
  for (const std::string& d : broken) h.Add({.capLen = 70, .description = d, .relTime = 2.5});
  CaptureSession& s = h.session;
  const FrameRowFormatter rows(s);
  for (uint16_t format : {0, 1, 2}) {
    h.env.settings.TimeFormat = format;
    // The loop runs one frame past the last, to check an out-of-range row as well.
    for (uint32_t n = 1; n <= s.FrameCount + 1; ++n) {
      std::string want;
      for (char letter = 'A'; letter <= 'I'; ++letter) {
        std::string cell = FrameCellText(s, n, letter);
        std::replace_if(
            cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
            ' ');
        want += (letter == 'A' ? "" : "\t") + cell;
      }
      // AppendRow appends, so text already in the string must stay in front.
      std::string got = "kept";
      rows.AppendRow(got, n);
      EXPECT_EQ(got, "kept" + want + "\n") << "frame " << n << ", time format " << format;
    }
  }
  std::string row;
  // Frame 4 holds the third broken text, whose CR and tab fall on either side of an eight-byte
  // boundary.
  rows.AppendRow(row, 4);
  EXPECT_NE(row.find("0123456 89abcdef x"), std::string::npos) << row;
  // A list of rows, in any order, with frames out of range and longer than
  // the rows read ahead, is the rows one by one.
  std::vector<uint32_t> frames;
  // With five frames, the numbers run 0 to 6 in scrambled order, so 0 and 6 are out of range.
  for (uint32_t k = 0; k < 40; ++k) frames.push_back(k * 7 % (s.FrameCount + 2));
  std::string each, all;
  for (const uint32_t n : frames) rows.AppendRow(each, n);
  rows.AppendRows(all, frames);
  EXPECT_EQ(all, each);
}

TEST_F(GridFixture, TextExportLayout) {
  Load({{Frame(20), 1000, 0, 0}, {Frame(60), 1001, 0, 0}});
  fx.env.settings.ColumnSel = "AH";
  std::ostringstream out;
  TextExportWriter w(out, fx.session, false, false);
  w.WriteTitle("x.pcap", "Tue 01/01/2030 10:00:00");
  w.WriteFrame(1, nullptr, {});
  EXPECT_EQ(out.str(),
            " Kestle print from file x.pcap on Tue 01/01/2030 10:00:00\n \nNo.   Description\n"
            "1     " +
                std::string(fx.session.Description(1)) + "\n");
  // Without detail or dump the heading is written once.
  w.WriteFrame(2, nullptr, {});
  const std::string all = out.str();
  // Title, blank line, heading and two rows make five lines; the heading is not repeated.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5);

  // With a dump the heading is repeated and the dump follows.
  std::ostringstream dumped;
  TextExportWriter d(dumped, fx.session, false, true);
  const auto bytes = Frame(20);
  d.WriteFrame(1, nullptr, bytes);
  d.WriteFrame(1, nullptr, bytes);
  const std::string text = dumped.str();
  EXPECT_EQ(text.find("No.   Description\n"), 0u);
  EXPECT_NE(text.find("No.   Description\n", 5), std::string::npos);
  // The 20-byte frame's second dump line has four bytes, padded by three spaces for each of the
  // twelve missing ones.
  EXPECT_NE(text.find("\n \n  0x0000  FF FF FF FF FF FF 00 11 22 33 44 55 99 99 00 00   "),
            std::string::npos);
  EXPECT_NE(text.find("\n  0x0010  00 00 00 00 " + std::string(12 * 3, ' ') + "  ....\n \n"),
            std::string::npos);
}

// A text as wide as its column or wider is kept apart from the next one
// by a blank; the columns after it move along.
TEST(TextExport, ColumnTextsTooLongKeepABlankBeforeTheNext) {
  test::SessionFixture fx;
  fx.env.settings.ColumnSel = "ABC";
  TextExportWriter w(std::cout, fx.session, false, false);
  struct Case {
    std::array<std::string, 3> texts;
    std::string line;
  };
  const Case cases[] = {
      {{"12345", "01:48:19.999", "60"}, "12345 01:48:19.999  60"},
      {{"100000", "01:48:19.999", "60"}, "100000 01:48:19.999 60"},
      {{"1234567", "x", "60"}, "1234567 x           60"},
      {{"1", "01:48:19.999012345", "60"}, "1     01:48:19.999012345 60"},
  };
  // Columns start at 0, 6 and 20; "1234567" pushes "x" to 8 with one blank, yet "60" still starts
  // at 20.
  for (const Case& c : cases) EXPECT_EQ(w.ColumnLine(c.texts.data()), c.line);
}

TEST(TextExport, TreeLines) {
  DetailTree tree(true);
  DetailNode* top = tree.Add(nullptr, "Ethernet II", 0, 14, TreeImage::Network);
  tree.Add(top, "Label - 4", 0, 1, TreeImage::Field);
  tree.Add(top, "No value", 0, 1, TreeImage::Field);
  tree.Add(top, "Hyphen-ated - value", 0, 1, TreeImage::Field);
  // literalFrom 0 makes the whole text literal, so no " - " is split.
  tree.Add(top, "Payload - raw - text", 0, 1, TreeImage::Field, /*literalFrom=*/0);
  // Only the label before the frame's text is split.
  tree.Add(top, "Name - a - b", 0, 1, TreeImage::Field, /*literalFrom=*/7);
  // Here the " - " lies after position 5, inside the literal part, so it stays unsplit.
  tree.Add(top, "Name=a - b", 0, 1, TreeImage::Field, /*literalFrom=*/5);
  std::ostringstream out;
  TextExportWriter::WriteTree(out, tree);
  EXPECT_EQ(out.str(),
            "  Ethernet II\n"
            "    Label " +
                std::string(40, ' ') +
                "  4\n"
                "    No value\n"
                "    Hyphen" +
                std::string(40, ' ') +
                " ated - value\n"
                "    Payload - raw - text\n"
                "    Name " +
                std::string(41, ' ') +
                "  a - b\n"
                "    Name=a - b\n");
}

TEST(HexDump, PrintableSet) {
  EXPECT_EQ(DumpChar('A'), 'A');
  EXPECT_EQ(DumpChar('a'), 'a');
  EXPECT_EQ(DumpChar('.'), '.');
  // Quote characters and backtick print as '.', while backslash and braces are kept.
  EXPECT_EQ(DumpChar('"'), '.');
  EXPECT_EQ(DumpChar('\''), '.');
  EXPECT_EQ(DumpChar('`'), '.');
  EXPECT_EQ(DumpChar('\\'), '\\');
  EXPECT_EQ(DumpChar('{'), '{');
  EXPECT_EQ(DumpChar(0), '.');
  EXPECT_EQ(DumpChar(0xC1), '.');
  EXPECT_EQ(DumpChar(' '), ' ');
}

}  // namespace
}  // namespace kestle
