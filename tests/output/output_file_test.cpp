// OutputFile: what stands at the target's name is never replaced by
// anything but a file, a signal never leaves a temporary file behind, and
// the temporary files of a writer killed outright are cleared.
#include "output/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace kestle::test {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<std::string> TempDirNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

bool WriteWhole(const std::string& target, const std::string& text, OutputFile& file) {
  return file.Create(target) && file.Write(text) && file.Commit();
}

// The file writes go through each link to the file it names. None of the links is replaced. The
// temporary file sits beside the final file in real/, so the rename never crosses folders.
TEST(OutputFile, ALinkIsFollowedAndTheFileItNamesReplacedInItsOwnFolder) {
  TempDir dir;
  fs::create_directory(dir.file("real"));
  std::ofstream(dir.file("real/data.pcap")) << "old";
  // Absolute, relative and chained links, and one to a name not yet there.
  fs::create_symlink(dir.file("real/data.pcap"), dir.file("absolute"));
  // A relative link's target resolves against the folder holding the link, not the working
  // directory, so "real/data.pcap" names the same file as the absolute link.
  fs::create_symlink("real/data.pcap", dir.file("relative"));
  fs::create_symlink("relative", dir.file("chained"));
  // The dangling link names a file that does not exist yet, so writing through it has to create
  // real/new.pcap.
  fs::create_symlink("real/new.pcap", dir.file("dangling"));
  struct Case {
    const char* link;
    const char* file;
  };
  // Each case pairs the name written to with the file that must end up holding "via " plus that
  // name. Since every case rewrites or creates a file, each later case sees the result of the
  // earlier ones.
  for (const Case& c : {Case{"absolute", "real/data.pcap"}, Case{"relative", "real/data.pcap"},
                        Case{"chained", "real/data.pcap"}, Case{"dangling", "real/new.pcap"}}) {
    SCOPED_TRACE(c.link);
    OutputFile file;
    ASSERT_TRUE(WriteWhole(dir.file(c.link), std::string("via ") + c.link, file));
    EXPECT_TRUE(fs::is_symlink(dir.file(c.link)));
    EXPECT_EQ(Read(dir.file(c.file)), std::string("via ") + c.link);
  }
  // After all four writes, neither folder holds anything extra: no temporary file remains, and no
  // link was turned into a regular file.
  EXPECT_EQ(Sorted(dir.Names()),
            (std::vector<std::string>{"absolute", "chained", "dangling", "real", "relative"}));
  EXPECT_EQ(Sorted(TempDirNames(dir.file("real"))),
            (std::vector<std::string>{"data.pcap", "new.pcap"}));
}

// The two links name each other, so resolution never ends. Create must fail with ELOOP and must
// leave the link in place.
TEST(OutputFile, ALoopOfLinksIsRefused) {
  TempDir dir;
  fs::create_symlink("b", dir.file("a"));
  fs::create_symlink("a", dir.file("b"));
  OutputFile file;
  EXPECT_FALSE(file.Create(dir.file("a")));
  EXPECT_EQ(file.Error(), ELOOP);
  EXPECT_TRUE(fs::is_symlink(dir.file("a")));
}

// A character device gets no temporary name and is written in place. The 200000 bytes go straight
// to it, and lstat then confirms that the node at that path is still a character device.
TEST(OutputFile, ADeviceIsWrittenDirectlyAndSurvives) {
  OutputFile file;
  ASSERT_TRUE(file.Create("/dev/null"));
  EXPECT_TRUE(file.Direct());
  EXPECT_TRUE(file.TempName().empty());
  EXPECT_TRUE(file.Write(std::string(200000, 'x')));
  EXPECT_TRUE(file.Commit());
  struct stat st {};
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(OutputFile, AFifoWithAReaderIsWrittenDirectly) {
  TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader opens first, without waiting for a writer.
  const int in = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(in, 0);
  OutputFile file;
  ASSERT_TRUE(file.Create(fifo));
  EXPECT_TRUE(file.Direct());
  std::string got;
  std::thread reader([&] {
    ::fcntl(in, F_SETFL, 0);
    char buf[4096];
    for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  });
  // The text is larger than a pipe's buffer usually holds, so Write blocks until the reader thread
  // drains it; this is why the reader runs on its own thread.
  const std::string text(300000, 'p');
  EXPECT_TRUE(file.Write(text));
  EXPECT_TRUE(file.Commit());
  // The join returns only after read sees end of file. That happens only once Commit has closed
  // the writing end.
  reader.join();
  ::close(in);
  EXPECT_EQ(got, text);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"pipe"});
}

// A FIFO with no reader, a socket and a directory must each be refused at once. The first two
// carry a refusal text with Error 0, and the directory carries EISDIR with no text.
TEST(OutputFile, WhatCannotBeWrittenDirectlyIsRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string socketName = dir.file("socket");
  // The strict less-than leaves room in sun_path for the terminating zero that addr{} already set.
  ASSERT_LT(socketName.size(), sizeof addr.sun_path);
  std::copy(socketName.begin(), socketName.end(), addr.sun_path);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  fs::create_directory(dir.file("folder"));
  struct Case {
    const char* name;
    int error;
    const char* refusal;
  };
  for (const Case& c :
       {Case{"fifo", 0, "no program reads from this FIFO"},
        Case{"socket", 0, "a socket cannot be written"}, Case{"folder", EISDIR, ""}}) {
    SCOPED_TRACE(c.name);
    OutputFile file;
    EXPECT_FALSE(file.Create(dir.file(c.name)));
    EXPECT_EQ(file.Error(), c.error);
    EXPECT_EQ(file.Refusal(), c.refusal);
  }
  ::close(s);
  EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
  EXPECT_TRUE(fs::is_socket(dir.file("socket")));
  EXPECT_EQ(Sorted(dir.Names()), (std::vector<std::string>{"fifo", "folder", "socket"}));
}

TEST(OutputFile, DashIsTheStandardOutput) {
  TempDir dir;
  const std::string out = dir.file("stdout");
  const int saved = ::dup(STDOUT_FILENO);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  // The inner block lets OutputFile be destroyed before the check that descriptor 1 is still open.
  bool ok = false;
  {
    OutputFile file;
    ok = WriteWhole("-", "to standard output", file);
  }
  // F_GETFD fails on a closed descriptor, so this records whether OutputFile closed the standard
  // output. The check runs before the original is restored with dup2.
  const bool open = ::fcntl(STDOUT_FILENO, F_GETFD) >= 0;
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(open) << "the standard output stays open";
  EXPECT_EQ(Read(out), "to standard output");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"stdout"});
}

// A signal during the writing: the temporary file goes, the target stays
// as it was, and the signal then ends the writer as it would have.
class OutputFileSignal : public ::testing::TestWithParam<int> {};

// The writer runs in a forked child so the signal ends only the child. Exit codes 10, 11 and 12
// tell the parent which step went wrong instead.
TEST_P(OutputFileSignal, RemovesTheTemporaryFileAndThenTakesItsCourse) {
  TempDir dir;
  const std::string target = dir.file("out.pcap");
  std::ofstream(target) << "old";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputFile file;
    if (!file.Create(target)) ::_exit(10);
    const std::string block(100000, 'x');
    file.Write(block);
    ::kill(::getpid(), GetParam());
    // The writing stops at the signal; nothing more is written.
    for (int i = 0; i < 100 && file.Write(block); ++i) {
    }
    // A Write made after the signal must fail with EINTR. The loop is capped at 100 tries so a
    // writer that ignores the signal still gets here.
    if (file.Error() != EINTR) ::_exit(11);
    // The child must not get past Commit alive; the parent checks that it died by the very signal
    // it sent itself.
    file.Commit();
    ::_exit(12);  // not reached: the signal ends the process
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), GetParam());
  // The pre-existing target keeps its old text, and no temporary file is left beside it.
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pcap"});
}

INSTANTIATE_TEST_SUITE_P(Signals, OutputFileSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// The target did not exist before, so an empty folder shows that both the temporary file and any
// partial target are gone.
TEST(OutputFile, ASignalBeforeTheRenameLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::string target = dir.file("out.pcap");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputFile file;
    if (!file.Create(target) || !file.Write(std::string("small"))) ::_exit(10);
    ::kill(::getpid(), SIGTERM);
    ::_exit(file.Commit() ? 11 : 12);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_TRUE(dir.Names().empty());
}

// A signal the program ignores (nohup) does not stop the writing.
TEST(OutputFile, AnIgnoredSignalLetsTheWritingGoOn) {
  TempDir dir;
  const std::string target = dir.file("out.pcap");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);
    OutputFile file;
    if (!file.Create(target)) ::_exit(10);
    file.Write(std::string(100000, 'x'));
    ::kill(::getpid(), SIGHUP);
    file.Write(std::string(100000, 'y'));
    ::_exit(file.Commit() ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Both 100000-byte blocks arrived, for 200000 bytes in all.
  EXPECT_EQ(Read(target).size(), 200000u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pcap"});
}

TEST(OutputFile, TheTemporaryFilesOfAWriterNoLongerRunningAreCleared) {
  TempDir dir;
  // Beyond the largest process number: no such process runs.
  const std::string stale = ".capture.pcap.kestle-4194305-0123abcd.tmp";
  // The parent process is running, so a temporary file named with its number belongs to a live
  // writer and must be kept.
  const std::string live = ".capture.pcap.kestle-" + std::to_string(::getppid()) + "-0123abcd.tmp";
  // Each of these names lacks some part of the pattern: the leading dot and target name, the
  // tool's name and process number, or the hex part. They must all be left alone.
  const std::vector<std::string> others = {".capture.pcap.0123abcd.tmp", ".notes.tmp",
                                           "kestle-4194305-0123abcd.tmp"};
  for (const std::string& n : others) std::ofstream(dir.file(n)) << "theirs";
  std::ofstream(dir.file(stale)) << "left by a killed writer";
  std::ofstream(dir.file(live)) << "being written";
  OutputFile file;
  // Clearing happens while writing an unrelated target. The stale file belongs to capture.pcap,
  // yet it is removed when out.pcap is written.
  ASSERT_TRUE(WriteWhole(dir.file("out.pcap"), "new", file));
  std::vector<std::string> expected = others;
  expected.push_back(live);
  expected.push_back("out.pcap");
  EXPECT_EQ(Sorted(dir.Names()), Sorted(expected));
}

TEST(OutputFile, ATemporaryFileIsNamedForItsMakerAndRemovedOnDiscard) {
  TempDir dir;
  OutputFile file;
  ASSERT_TRUE(file.Create(dir.file("out.pcap")));
  // The temporary name is built as a dot, the target's name, the tool's name, this process's
  // number, a hex part and ".tmp", as checked below.
  const std::string temp = fs::path(file.TempName()).filename().string();
  EXPECT_TRUE(temp.starts_with(".out.pcap.kestle-" + std::to_string(::getpid()) + "-")) << temp;
  EXPECT_TRUE(temp.ends_with(".tmp")) << temp;
  file.Write(std::string(100000, 'x'));
  // Discard after a partial write removes the temporary file and creates no target.
  file.Discard();
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace kestle::test
