/*
 * Tests that Settings loads its [Options] keys from an IniFile with a check on each key and a
 * fall-back value, writes them back, and sets single keys from text. It also tests that
 * RecentFiles closes numbering gaps and keeps eight names, and that IniFile keeps lines it does
 * not know while parsing integers. Read is the shared helper: it puts an [Options] header in front
 * of the given key lines, parses them and loads a fresh Settings, so each validation case sees its
 * key alone.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include "config/ini.h"

namespace kestle {
namespace {

Settings Read(const std::string& options) {
  IniFile ini;
  // The header ends in CRLF while the option lines use LF, so every Read case also mixes line
  // endings within one parse.
  ini.Parse("[Options]\r\n" + options);
  Settings s;
  s.Load(ini);
  return s;
}

TEST(Settings, DefaultsWithoutAnOptionsSection) {
  IniFile ini;
  ini.Parse("[Files]\nFile1=a.cap\n");
  Settings s;
  // MaxPackets is moved off its default before Load, so the equality below shows that Load resets
  // a field with no key rather than leaving it as it was.
  s.MaxPackets = 7;
  s.Load(ini);
  const Settings d;
  EXPECT_EQ(s.MaxPackets, d.MaxPackets);
  EXPECT_EQ(s.ColumnSel, "ABCDEFGIH");
  EXPECT_TRUE(s.DisplayLength);
  EXPECT_FALSE(s.AutoExpand);
  EXPECT_EQ(s.MaxTCPSessions, 5000);
}

TEST(Settings, ValidationRules) {
  // An out-of-range TimeFormat of 3 falls back to 0, while 2 is kept.
  EXPECT_EQ(Read("TimeFormat=3\n").TimeFormat, 0);
  EXPECT_EQ(Read("TimeFormat=2\n").TimeFormat, 2);
  // MaxPackets of 0 is raised to 1, -1 is stored as 4294967294, and a non-number falls back to
  // 512000.
  EXPECT_EQ(Read("MaxPackets=0\n").MaxPackets, 1u);
  EXPECT_EQ(Read("MaxPackets=-1\n").MaxPackets, 4294967294u);
  EXPECT_EQ(Read("MaxPackets=abc\n").MaxPackets, 512000u);
  // A letter outside the set or a selection of ten letters falls back to "ABCDEFGH", while "HA"
  // shows that a subset is kept in its own order.
  EXPECT_EQ(Read("ColumnSel=ABZ\n").ColumnSel, "ABCDEFGH");
  EXPECT_EQ(Read("ColumnSel=ABCDEFGHIA\n").ColumnSel, "ABCDEFGH");
  EXPECT_EQ(Read("ColumnSel=HA\n").ColumnSel, "HA");
  // FirstFrame below 1 is clamped to 1. Any nonzero AutoExpand counts as true, and hex text goes
  // through ParseInteger.
  EXPECT_EQ(Read("FirstFrame=0\n").FirstFrame, 1);
  EXPECT_EQ(Read("FirstFrame=-5\n").FirstFrame, 1);
  EXPECT_TRUE(Read("AutoExpand=5\n").AutoExpand);
  EXPECT_EQ(Read("MaxTCPSessions=0x10\n").MaxTCPSessions, 16);
  // Names compare without case; the first key wins.
  EXPECT_EQ(Read("timeformat=1\nTimeFormat=2\n").TimeFormat, 1);
}

// Save writes MaxPackets as a signed integer, so the 4294967294 loaded from -1 goes out as "-2".
// UseZLib is not written at all.
TEST(Settings, MaxPacketsIsWrittenBackSigned) {
  Settings s = Read("MaxPackets=-1\n");
  IniFile out;
  s.Save(out);
  EXPECT_EQ(out.ReadString("Options", "MaxPackets", ""), "-2");
  EXPECT_FALSE(out.Get("Options", "UseZLib").has_value());
}

// Set matches key names regardless of case and returns false only for a key it does not know.
TEST(Settings, SetOneKeyFromText) {
  Settings s;
  EXPECT_TRUE(s.Set("MaxPackets", "10"));
  EXPECT_TRUE(s.Set("firstframe", "5"));
  EXPECT_TRUE(s.Set("ColumnSel", "HA"));
  EXPECT_TRUE(s.Set("UseZLib", "0"));
  EXPECT_FALSE(s.Set("NoSuchKey", "1"));
  EXPECT_EQ(s.MaxPackets, 10u);
  EXPECT_EQ(s.FirstFrame, 5);
  EXPECT_EQ(s.ColumnSel, "HA");
  EXPECT_FALSE(s.UseZLib);
}

// Load skips missing File numbers, so File1 and File3 give two entries. Save renumbers them from
// File1 and removes keys past the count, such as File7.
TEST(RecentFiles, GapsCloseAndTheOldestIsDropped) {
  IniFile ini;
  ini.Parse("[Files]\nFile1=a\nFile3=c\n");
  RecentFiles r;
  r.Load(ini);
  ASSERT_EQ(r.Files(), (std::vector<std::string>{"a", "c"}));
  IniFile out;
  out.Parse("[Files]\nFile7=stale\n");
  r.Save(out);
  EXPECT_EQ(out.ReadString("Files", "File2", ""), "c");
  EXPECT_FALSE(out.Get("Files", "File7").has_value());

  RecentFiles full;
  for (int i = 1; i <= 8; ++i) full.Add("f" + std::to_string(i));
  // Adding a name already present changes nothing. A ninth distinct name drops the front entry, so
  // the size stays 8.
  full.Add("f3");  // already there: nothing moves
  EXPECT_EQ(full.Files().front(), "f1");
  full.Add("f9");
  EXPECT_EQ(full.Files().size(), 8u);
  EXPECT_EQ(full.Files().front(), "f2");
  EXPECT_EQ(full.Files().back(), "f9");
}

// The comment, the unknown section and the value with a comma and a backslash survive unchanged in
// Text(). ParseInteger takes 0x or 0X hex, reading 0XFFFFFFFF as -1. It accepts INT32_MIN, rejects
// one past INT32_MAX, rejects trailing letters and empty text, and trims spaces.
TEST(IniFile, KeepsUnknownLinesAndParsesIntegers) {
  IniFile ini;
  ini.Parse("; comment\r\n[Custom]\r\nKey=Value, with comma\\x\r\n[Options]\r\nTimeFormat=1\r\n");
  ini.WriteInteger("Options", "TimeFormat", 2);
  const std::string text = ini.Text();
  EXPECT_NE(text.find("; comment"), std::string::npos);
  EXPECT_NE(text.find("Key=Value, with comma\\x"), std::string::npos);
  EXPECT_NE(text.find("TimeFormat=2"), std::string::npos);
  EXPECT_EQ(IniFile::ParseInteger("0x10"), 16);
  EXPECT_EQ(IniFile::ParseInteger("0XFFFFFFFF"), -1);
  EXPECT_EQ(IniFile::ParseInteger("-2147483648"), INT32_MIN);
  EXPECT_FALSE(IniFile::ParseInteger("2147483648"));
  EXPECT_FALSE(IniFile::ParseInteger("12a"));
  EXPECT_FALSE(IniFile::ParseInteger(""));
  EXPECT_EQ(IniFile::ParseInteger(" 42 "), 42);
}

}  // namespace
}  // namespace kestle
