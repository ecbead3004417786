#include "config/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/environment.h"
#include "config/read_file.h"

namespace kestle {
namespace {

// The text opens with a UTF-8 byte order mark, and "Options" still finds the section, so the mark
// does not become part of the first section name. Key and section names match without regard to
// case, so of TimeFormat=2 and timeformat=1 the first line gives the value. Spaces around a key
// and its value are trimmed, and only the first "=" splits the line, which leaves "v = w".
TEST(IniFile, NamesWithoutCaseFirstMatchCrLf) {
  IniFile ini;
  ini.Parse(
      "\xEF\xBB\xBF[options]\r\nTimeFormat=2\r\ntimeformat=1\r\n"
      "  Spaced Key  =  v = w  \r\n[OPTIONS]\r\nColourGrid=0\r\n");
  EXPECT_EQ(ini.ReadInteger("Options", "TIMEFORMAT", 0), 2);
  EXPECT_EQ(ini.ReadString("Options", "spaced key", ""), "v = w");
  // keys of a repeated section are not seen: the first section wins
  EXPECT_EQ(ini.ReadInteger("Options", "ColourGrid", 7), 7);
  EXPECT_EQ(ini.ReadString("Options", "Missing", "def"), "def");
}

TEST(IniFile, IntegersAndEmptyStrings) {
  IniFile ini;
  // 0x8000 is read as hexadecimal, giving 32768. "12a" is not a whole number, so the default comes
  // back.
  ini.Parse("[S]\nhex=0x8000\nHEX=1\nneg=-2\nbad=12a\nempty=\nbig=4294967294\n");
  EXPECT_EQ(ini.ReadInteger("S", "hex", 0), 32768);
  EXPECT_EQ(ini.ReadInteger("S", "neg", 0), -2);
  EXPECT_EQ(ini.ReadInteger("S", "bad", 5), 5);
  EXPECT_EQ(ini.ReadInteger("S", "empty", 5), 5);
  // An empty value is still a value to ReadString, which returns "" rather than the default.
  // ReadInteger treats the same value as unreadable and returns 5.
  EXPECT_EQ(ini.ReadString("S", "empty", "def"), "");
  EXPECT_EQ(ini.ReadInteger("S", "big", 9), 9);  // not a signed 32-bit number
  // Any integer other than zero counts as true, so -2 reads as true.
  EXPECT_TRUE(ini.ReadBool("S", "neg", false));
}

TEST(IniFile, UnknownLinesKeptAndSectionErasedBeforeRewrite) {
  IniFile ini;
  ini.Parse(
      "; comment\n[Files]\nFile1=a\nFile2=b\nFile3=c\n[Mine]\nKeep=1\n"
      "[Files]\nFile4=stale\n");
  // The name is matched without case, and both [Files] sections go, including the repeated one
  // holding File4. WriteString then starts a new [Files] at the end of the text, while the comment
  // line and [Mine] stay where they were.
  ini.EraseSection("files");
  ini.WriteString("Files", "File1", "x");
  EXPECT_FALSE(ini.Get("Files", "File2"));
  EXPECT_FALSE(ini.Get("Files", "File4"));
  // Whatever line endings the input had, Text() writes every line with CRLF.
  EXPECT_EQ(ini.Text(), "; comment\r\n[Mine]\r\nKeep=1\r\n[Files]\r\nFile1=x\r\n");
}

TEST(IniFile, WriteReplacesInPlaceAndAppendsBeforeBlankLines) {
  IniFile ini;
  ini.Parse("[A]\nk=1\n\n[B]\nz=2\n");
  // An existing key is rewritten on its own line and keeps its spelling "k". A new key goes after
  // the section's last key, ahead of the blank line that ends the section.
  ini.WriteString("a", "K", "3");
  ini.WriteInteger("A", "n", -4);
  EXPECT_EQ(ini.Text(), "[A]\r\nk=3\r\nn=-4\r\n\r\n[B]\r\nz=2\r\n");
  // Keys() lists a section's keys in file order, spelled as stored.
  EXPECT_EQ(ini.Keys("a"), (std::vector<std::string>{"k", "n"}));
}

class IniSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed plus the test name gives each test its own folder, so tests that run
    // together do not clear each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("kestle-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static std::string Slurp(const std::filesystem::path& p) {
    // Binary mode keeps the CR bytes, so the comparisons below see the exact line endings that
    // were written.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir;
};

TEST_F(IniSave, AtomicReplaceLeavesNoTemporaryFile) {
  const auto path = dir / "Kestle.ini";
  { std::ofstream(path) << "[Old]\nx=1\n"; }
  IniFile ini;
  // The file on disk uses LF, and after the save below the same lines come back as CRLF.
  ASSERT_TRUE(ini.Load(path.string()));
  ini.WriteString("New", "y", "2");
  ASSERT_TRUE(ini.Save(path.string()));
  EXPECT_EQ(Slurp(path), "[Old]\r\nx=1\r\n[New]\r\ny=2\r\n");
  // Save writes the text to "Kestle.ini.tmp" and then puts it in place of the file, so no
  // temporary file may be left once it succeeds.
  EXPECT_FALSE(std::filesystem::exists(dir / "Kestle.ini.tmp"));
}

TEST_F(IniSave, FailedSaveKeepsTheOldFile) {
  const auto path = dir / "Kestle.ini";
  { std::ofstream(path) << "[Old]\nx=1\n"; }
  // a directory in the way of the temporary file makes the write fail
  std::filesystem::create_directories(dir / "Kestle.ini.tmp");
  IniFile ini;
  ini.Parse("[New]\ny=2\n");
  EXPECT_FALSE(ini.Save(path.string()));
  // The old file is still byte for byte what was written, LF endings included, so a failed save
  // never half-writes it.
  EXPECT_EQ(Slurp(path), "[Old]\nx=1\n");
  // A save into a folder that does not exist fails as well, rather than creating the folder.
  EXPECT_FALSE(ini.Save((dir / "missing" / "Kestle.ini").string()));
}

// A settings or data file is read whole without waiting, and only a
// regular file within its bound: a FIFO without a writer, a device that
// never ends and a file too large are refused, each with its reason.
TEST_F(IniSave, SpecialAndOversizedFilesAreRefusedWithoutWaiting) {
  const auto fifo = dir / "fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto big = dir / "big.ini";
  { std::ofstream(big) << "[Options]\n" << std::string(kMaxSettingsFileBytes, ';'); }
  const auto small = dir / "small.ini";
  { std::ofstream(small) << "[Options]\nTimeFormat=1\n"; }
  struct Case {
    std::string path;
    size_t limit;
    bool ok;
    bool missing;
    std::string why;
  };
  // Only the path that does not exist sets Missing. Every other refusal gives its reason in Why:
  // the FIFO and the two devices are not regular files, the folder fails as a directory, and the
  // large file fails on its size.
  const Case cases[] = {
      {fifo.string(), kMaxSettingsFileBytes, false, false, "not a regular file"},
      {"/dev/zero", kMaxSettingsFileBytes, false, false, "not a regular file"},
      {"/dev/urandom", kMaxDataFileBytes, false, false, "not a regular file"},
      {big.string(), kMaxSettingsFileBytes, false, false, "larger than 4 MiB"},
      {dir.string(), kMaxSettingsFileBytes, false, false, "Is a directory"},
      {(dir / "missing.ini").string(), kMaxSettingsFileBytes, false, true,
       "No such file or directory"},
      {small.string(), kMaxSettingsFileBytes, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // text starts out non-empty so the test can show that every failed read clears it.
    std::string text = "left over";
    ReadFailure failure;
    EXPECT_EQ(ReadSmallFile(c.path, c.limit, text, &failure), c.ok);
    if (!c.ok) {
      EXPECT_EQ(failure.Missing, c.missing);
      EXPECT_EQ(failure.Why, c.why);
      EXPECT_EQ(text, "");
    }
  }
  IniFile ini;
  ReadFailure failure;
  // IniFile::Load refuses the FIFO for the same reason as ReadSmallFile and reports it through the
  // optional failure argument.
  EXPECT_FALSE(ini.Load(fifo.string(), &failure));
  EXPECT_EQ(failure.Why, "not a regular file");
  EXPECT_TRUE(ini.Load(small.string()));
  EXPECT_EQ(ini.ReadInteger("Options", "TimeFormat", 0), 1);
  SnmpNameTree names;
  // The SNMP name tree and the MAC vendor list also refuse special files, so none of these loaders
  // waits on a device or on a pipe with no writer.
  EXPECT_FALSE(names.Load("/dev/urandom", &failure));
  MacVendorList vendors;
  EXPECT_FALSE(vendors.Load(fifo.string(), &failure));

  // Saving never replaces what is not a file.
  EXPECT_FALSE(ini.Save(fifo.string()));
  // The FIFO is still a FIFO after the failed save, and no temporary file sits beside it.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_FALSE(std::filesystem::exists(dir / "fifo.ini.tmp"));
}

TEST_F(IniSave, EnvironmentRoundTripKeepsPortsUnknownKeysAndRecentFiles) {
  const auto path = dir / "Kestle.ini";
  {
    std::ofstream(path) << "[Options]\nTimeFormat=1\nFutureKey=abc\n"
                        << "[Files]\nFile1=/a.cap\nFile3=/c.cap\n"
                        << "[Ports]\nPortNum=1\nPort1=8080,1,5,0,Web proxy\n"
                        << "[Extra]\nwho=me\n";
  }
  IniFile ini;
  ASSERT_TRUE(ini.Load(path.string()));
  Environment env;
  env.Load(ini);
  EXPECT_EQ(env.settings.TimeFormat, 1);
  // File1 and File3 come back as a list of two with no gap, so the recent list does not keep the
  // value numbers.
  ASSERT_EQ(env.recent.Files(), (std::vector<std::string>{"/a.cap", "/c.cap"}));
  env.recent.Add("/d.cap");
  env.Save(ini);
  ASSERT_TRUE(ini.Save(path.string()));

  IniFile again;
  ASSERT_TRUE(again.Load(path.string()));
  EXPECT_EQ(again.ReadString("Options", "FutureKey", ""), "abc");
  EXPECT_EQ(again.ReadString("Extra", "who", ""), "me");
  EXPECT_EQ(again.ReadString("Ports", "Port1", ""), "8080,1,5,0,Web proxy");
  EXPECT_EQ(again.ReadString("Files", "File2", ""), "/c.cap");
  // The saved list is renumbered from 1: /c.cap becomes File2 and the added /d.cap becomes File3.
  // No File4 is left.
  EXPECT_EQ(again.ReadString("Files", "File3", ""), "/d.cap");
  EXPECT_FALSE(again.Get("Files", "File4"));
}

}  // namespace
}  // namespace kestle
