// kestle-dump never destroys what stands at a name it writes, never waits
// on a file that does not end, says why a load kept fewer frames than the
// file holds, reads a capture from standard input, and refuses options
// that would do nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/dump.h"
#include "capture/input.h"
#include "support/builders.h"
#include "support/dump_run.h"
#include "support/expected.h"
#include "support/session_fixture.h"
#include "support/temp_dir.h"

namespace kestle {
namespace {

namespace fs = std::filesystem;
using test::Dump;
using Result = test::DumpResult;

// Counts newline characters only, so TSV output of a header and N rows gives N+1.
size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each frame is 60 bytes built from its index i, and the first time field counts up from
// 1000000000.
test::Bytes Capture(int frames) {
  std::vector<test::PcapFrame> v;
  for (int i = 0; i < frames; ++i)
    v.push_back(
        {test::Frame(60, static_cast<uint8_t>(i)), 1000000000u + static_cast<uint32_t>(i), 0, 0});
  return test::PcapFile(v);
}

void WriteBytes(const std::string& path, const test::Bytes& b) {
  // The temporary stream is flushed and closed at the end of this statement.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Runs the dump with the standard output sent to `path`.
Result DumpToStandardOutput(const std::vector<std::string>& args, const std::string& path) {
  // The real standard output is kept so it can be restored after the run; the test then checks
  // that the saved bytes reach the file and not r.out.
  const int saved = ::dup(STDOUT_FILENO);
  // O_TRUNC makes each call start from an empty file, since the loop below reuses one path.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  Result r = Dump(args);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  return r;
}

// Runs the dump with `input` on its standard input, written by a thread of
// its own as a pipe delivers it.
Result DumpFromPipe(const std::vector<std::string>& args, const test::Bytes& input) {
  int p[2];
  // A status of -1 marks that no pipe could be made; the dump was not run.
  if (::pipe(p) != 0) return {-1, "", "no pipe"};
  // A pipe buffer holds only so much, so writing the whole input before the dump reads could block
  // forever; the thread writes in pieces of at most 5000 bytes as the reader drains them.
  std::thread writer([&] {
    size_t done = 0;
    while (done < input.size()) {
      const ssize_t n =
          ::write(p[1], input.data() + done, std::min<size_t>(input.size() - done, 5000));
      // A failed write, such as once the read end is closed, ends the writer early.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(p[1]);
  });
  std::ostringstream out, err;
  const int status = RunDump(args, out, err, "", "", false, p[0]);
  // What was not read is not waited for: the writer's next write fails.
  ::signal(SIGPIPE, SIG_IGN);
  ::close(p[0]);
  // Joined only after closing p[0], so a writer blocked on a full pipe is released first.
  writer.join();
  return {status, out.str(), err.str()};
}

TEST(KestleDumpOutput, ASaveFollowsALinkAndWritesADeviceWithoutReplacingIt) {
  test::TempDir dir;
  const std::string capture = dir.file("in.pcap");
  WriteBytes(capture, Capture(3));
  fs::create_directory(dir.file("real"));
  std::ofstream(dir.file("real/out.pcap")) << "old";
  // The relative target resolves from the link's folder, so link.pcap points at real/out.pcap
  // holding "old".
  fs::create_symlink("real/out.pcap", dir.file("link.pcap"));

  Result r = Dump({"--save", dir.file("link.pcap"), capture});
  ASSERT_EQ(r.status, 0) << r.err;
  // The link itself survives; the saved frames land in the file it names.
  EXPECT_TRUE(fs::is_symlink(dir.file("link.pcap")));
  test::SessionFixture saved;
  ASSERT_TRUE(saved.Open(dir.file("real/out.pcap")));
  EXPECT_EQ(saved.session.FrameCount, 3u);

  // The device stays what it is.
  r = Dump({"--save", "/dev/null", "--save-format", "pcap", capture});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  // lstat reports the name itself, so a regular file left in place of the device would show here.
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A FIFO nobody reads is not waited for.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  r = Dump({"--save", dir.file("fifo"), capture});
  // Status 4 is the failed-save status, the same one the save tests expect.
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "kestle-dump: Unable to create output file\n" + dir.file("fifo") +
                       ": no program reads from this FIFO\n");
  EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
  std::vector<std::string> names = dir.Names();
  std::sort(names.begin(), names.end());
  // The failed FIFO save and the link save left no temporary or partial files beside the targets.
  EXPECT_EQ(names, (std::vector<std::string>{"fifo", "in.pcap", "link.pcap", "real"}));
}

TEST(KestleDumpOutput, SaveDashWritesTheStandardOutput) {
  test::TempDir dir;
  const std::string capture = dir.file("in.pcap");
  WriteBytes(capture, Capture(4));
  // Through the undecoded save and the decoded one (a filter).
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--filter", "arp"}}) {
    std::vector<std::string> args = {"--save", "-", "--save-format", "pcap", capture};
    // The extra options go first, before --save and the capture path.
    args.insert(args.begin(), extra.begin(), extra.end());
    const Result r = DumpToStandardOutput(args, dir.file("stdout.pcap"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The capture went to the redirected descriptor, so nothing reaches the captured text.
    EXPECT_EQ(r.out, "");
    test::SessionFixture saved;
    ASSERT_TRUE(saved.Open(dir.file("stdout.pcap")));
    EXPECT_EQ(saved.session.FrameCount, 4u);
  }
}

// A small bound stands for a machine without memory to spare: the load
// keeps what fits, says how many, the frames kept are written, and the
// exit status says they are not all.
TEST(KestleDumpLoad, AFrameTableThatCannotGrowEndsTheLoadWithItsFrames) {
  test::TempDir dir;
  const std::string capture = dir.file("big.pcap");
  WriteBytes(capture, Capture(20000));
  // MaxLoadMemory=1 is the bound. Status 5 marks a load cut short, and the line count minus one
  // drops the TSV header.
  const Result r = Dump({"--set", "MaxLoadMemory=1", "--tsv", capture});
  ASSERT_EQ(r.status, 5) << r.err;
  const size_t kept = Lines(r.out) - 1;
  // Bounds rather than an exact count, since how many frames fit depends on the memory each one
  // takes.
  EXPECT_GT(kept, 10000u);
  EXPECT_LT(kept, 20000u);
  // The message carries the kept count, and the capture path follows on its own line.
  EXPECT_EQ(r.err, msg::MemoryShortText(static_cast<uint32_t>(kept)) + "\n" + capture + "\n");
  EXPECT_EQ(msg::MemoryShortText(7),
            "Insufficient memory to load every frame: the first 7 were kept");

  // Without decoding (a save), the index is bounded alike.
  const Result saved = Dump({"--set", "MaxLoadMemory=1", "--save", dir.file("out.pcap"), capture});
  EXPECT_EQ(saved.status, 5) << saved.err;
  test::SessionFixture reloaded;
  ASSERT_TRUE(reloaded.Open(dir.file("out.pcap")));
  EXPECT_GT(reloaded.session.FrameCount, 10000u);
  EXPECT_LT(reloaded.session.FrameCount, 20000u);

  // A small gzip file of very many empty records stops at the bound too.
  std::vector<test::PcapFrame> empty(400000, test::PcapFrame{{}, 1000000000u, 1, 60});
  const test::Bytes gz = test::Gzip(test::PcapFile(empty));
  // 400000 records without stored bytes compress below 200000 bytes, so the memory bound, not the
  // file size, has to stop this load.
  ASSERT_LT(gz.size(), 200000u);
  WriteBytes(dir.file("empty.pcap.gz"), gz);
  const Result bomb = Dump({"--set", "MaxLoadMemory=1", "--info", dir.file("empty.pcap.gz")});
  EXPECT_EQ(bomb.status, 5);
  EXPECT_NE(bomb.err.find("Insufficient memory to load every frame: the first "), std::string::npos)
      << bomb.err;
}

TEST(KestleDumpInput, ACaptureOnStandardInputIsHeldWhileTheProgramRuns) {
  test::TempDir spool;
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string restore = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", spool.path().c_str(), 1);
  const test::Bytes capture = Capture(300);
  const Result plain = DumpFromPipe({"--tsv", "-"}, capture);
  const Result gz = DumpFromPipe({"--tsv", "-"}, test::Gzip(capture));
  const Result info = DumpFromPipe({"--info", "-"}, capture);
  const Result garbage = DumpFromPipe({"-"}, test::Bytes(1000000, 'x'));
  const Result empty = DumpFromPipe({"-"}, {});
  // Only the first 50 bytes of the capture, cut short inside the file.
  const Result cut = DumpFromPipe({"-"}, test::Bytes(capture.begin(), capture.begin() + 50));
  // Restored before any ASSERT, since a failed ASSERT returns at once and would leave TMPDIR
  // changed.
  if (oldTmp)
    ::setenv("TMPDIR", restore.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ASSERT_EQ(plain.status, 0) << plain.err;
  // 300 frames plus the header line give 301.
  EXPECT_EQ(Lines(plain.out), 301u);
  EXPECT_EQ(gz.status, 0) << gz.err;
  EXPECT_EQ(gz.out, plain.out);
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("Name:"), std::string::npos);
  EXPECT_EQ(garbage.status, 1);
  // The message comes first, then "-" standing as the file name.
  EXPECT_EQ(garbage.err, std::string(msg::kUnknownFormat) + "\n-\n");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, std::string(msg::kEmpty) + "\n-\n");
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, std::string(msg::kCutShort) + "\n-\n");
  // Nothing is left in the temporary folder.
  EXPECT_TRUE(spool.Names().empty());
}

// Files that never end, or do not end until someone writes, are refused
// at once.
TEST(KestleDumpInput, SpecialFilesAreRefusedWithoutWaiting) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const std::string mixed = test::CapturePath("mixed.pcap");
  // 5 << 20 semicolons, 5 MiB, are over the 4 MiB limit the case below expects.
  std::ofstream(dir.file("huge.ini")) << "[Options]\n" << std::string(5 << 20, ';') << "\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{dir.file("fifo")},
       1,
       "Selected file could not be opened\n" + dir.file("fifo") + ": not a regular file\n"},
      {{"/dev/zero"}, 1, "Selected file could not be opened\n/dev/zero: not a regular file\n"},
      {{"--ini", dir.file("fifo"), mixed},
       2,
       "kestle-dump: cannot read settings file '" + dir.file("fifo") + "': not a regular file\n"},
      {{"--ini", "/dev/zero", mixed},
       2,
       "kestle-dump: cannot read settings file '/dev/zero': not a regular file\n"},
      {{"--ini", dir.file("huge.ini"), mixed},
       2,
       "kestle-dump: cannot read settings file '" + dir.file("huge.ini") +
           "': larger than 4 MiB\n"},
      {{"--snmp-names", "/dev/urandom", mixed},
       2,
       "kestle-dump: cannot read SNMP object names '/dev/urandom': not a regular file\n"},
      {{"--vendors", dir.file("fifo"), mixed},
       2,
       "kestle-dump: cannot read MAC vendor list '" + dir.file("fifo") + "': not a regular file\n"},
      {{"--ini", "/nonexistent.ini", mixed},
       2,
       "kestle-dump: cannot read settings file '/nonexistent.ini': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const auto start = std::chrono::steady_clock::now();
    const Result r = Dump(c.args);
    // Each case must end within ten seconds; a read that waited on the FIFO or on /dev/zero would
    // not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Status 1 when the capture itself cannot be opened, 2 for a settings, names or vendor file.
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  // The FIFO is left as a FIFO, not replaced.
  EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
}

TEST(KestleDumpOptions, EveryGraphAskedIsPrinted) {
  const std::string mixed = test::CapturePath("mixed.pcap");
  const Result all = Dump({"--graph", "1", "--graph", "2", "--graph", "6", mixed});
  ASSERT_EQ(all.status, 0) << all.err;
  std::string expected;
  for (const char* n : {"1", "2", "6"}) {
    const Result one = Dump({"--graph", n, mixed});
    ASSERT_EQ(one.status, 0);
    // One graph alone per run, joined with a newline between them, must equal the output of the
    // run that asks for all three.
    expected += (expected.empty() ? "" : "\n") + one.out;
  }
  EXPECT_EQ(all.out, expected);
}

TEST(KestleDumpOptions, AnOptionThatWouldDoNothingIsAUsageError) {
  const std::string mixed = test::CapturePath("mixed.pcap");
  struct Case {
    std::vector<std::string> args;
    std::string what;
  } cases[] = {
      {{"--save-format", "pcap", mixed}, "--save-format needs --save"},
      {{"--follow-format", "hex", mixed}, "--follow-format needs --follow"},
      {{"--info", "--sessions", mixed}, "--sessions does nothing with --info"},
      {{"--nodes", "--info", mixed}, "--nodes does nothing with --info"},
      {{"--info", "--tsv", mixed}, "--tsv does nothing with --info"},
      {{"--sessions", "--save", "x.pcap", mixed}, "--sessions does nothing with --save"},
      {{"--tsv", "--save", "x.pcap", mixed}, "--tsv does nothing with --save"},
      {{"--detail", "--tsv", mixed}, "--detail does nothing with --tsv"},
      {{"--dump", "--nodes", mixed}, "--dump does nothing with --nodes"},
      {{"--tree-offsets", "--json", mixed}, "--tree-offsets does nothing with --json"},
      {{"--date-line", "D", "--tsv", mixed}, "--date-line does nothing with --tsv"},
      {{"--frames", "1-2", "--graph", "3", mixed}, "--frames does nothing with --graph"},
      {{"--find", "x", "--sessions", mixed}, "--find does nothing with --sessions"},
      {{"--filter", "tcp", "--info", mixed}, "--filter does nothing with --info"},
      {{"--follow", "tcp,1", "--nodes", mixed}, "--nodes does nothing with --follow"},
      {{"--follow", "tcp,1", "--save", "x.pcap", mixed}, "--follow does nothing with --save"},
      {{"--direction", "back", mixed}, "--direction needs --filter-station"},
      {{"--info", "--save", "-", mixed},
       "--info does nothing with --save -: the saved file is the standard output"},
  };
  for (const Case& c : cases) {
    const Result r = Dump(c.args);
    EXPECT_EQ(r.status, 2) << c.what;
    // A usage error is status 2, the reason and a help hint on standard error, and nothing on
    // standard output.
    EXPECT_EQ(r.err, "kestle-dump: " + c.what + "\nTry 'kestle-dump --help'\n");
    EXPECT_EQ(r.out, "");
  }
  // What acts together stays allowed.
  test::TempDir dir;
  // Combinations whose options act together must still run with status 0.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--info", "--save", dir.file("a.pcap"), mixed},
           {"--filter", "tcp", "--nodes", "--sessions", "--graph", "3", mixed},
           {"--detail", "--dump", "--tree-offsets", "--frames", "1", mixed},
           {"--json", "--detail", "--frames", "1", mixed},
           {"--filter-station", "Any", "--direction", "back", "--frames", "1", mixed},
       }) {
    const Result r = Dump(args);
    EXPECT_EQ(r.status, 0) << args[0] << " " << r.err;
  }
}

// A fraction of a second of a second or more: the time of day and the
// arrival both carry it into the seconds.
TEST(KestleDumpOutput, OneRuleForAnOversizedFractionOfASecond) {
  test::TempDir dir;
  WriteBytes(dir.file("f.pcap"), test::PcapFile({{test::Frame(60, 1), 0, 0, 0},
                                                 {test::Frame(60, 2), 5, 1999999999u, 0}}));
  const Result r = Dump({"--json", dir.file("f.pcap")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The absolute and relative times must both carry the oversized fraction into the seconds the
  // same way.
  EXPECT_NE(r.out.find("\"timestamp\":2004.999999,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"rel_time\":2004.999999,"), std::string::npos) << r.out;
}

// Frame numbers of six digits and more stay apart from the time.
TEST(KestleDumpOutput, LongFrameNumbersStayApartFromTheTime) {
  test::TempDir dir;
  // 100001 frames, so the frame numbers reach six digits.
  WriteBytes(dir.file("many.pcap"), Capture(100001));
  const Result r = Dump({"--frames", "99999-100001", "--date-line", "D", dir.file("many.pcap")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::vector<std::string> numbers;
  // Lines that start with a digit are frame lines. The number is the text up to the first space,
  // so a number run into the time would not match.
  while (std::getline(lines, line))
    if (!line.empty() && line[0] >= '0' && line[0] <= '9')
      numbers.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(numbers, (std::vector<std::string>{"99999", "100000", "100001"}));
}

}  // namespace
}  // namespace kestle
