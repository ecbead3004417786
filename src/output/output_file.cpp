#include "output/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace kestle {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
// Symbolic links followed at most before the name counts as a loop (the
// system's own bound).
constexpr int kMaxLinks = 40;
// Temporary files are named ".NAME.kestle-PID-XXXXXXXX.tmp".
constexpr std::string_view kTempMark = ".kestle-";
constexpr std::string_view kTempEnd = ".tmp";

// The signals that would end the program: SIGINT, SIGTERM and SIGHUP,
// those of them it does not ignore (nohup, a shell's background job).
sigset_t WritingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    if (::sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  return set;
}

// The name a chain of symbolic links ends at (the name itself when it is
// none); the file there need not exist. False, with errno set, on a loop
// or an unreadable link.
bool FinalName(std::string& name) {
  namespace fs = std::filesystem;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    if (hops == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    std::error_code ec;
    const fs::path to = fs::read_symlink(name, ec);
    if (ec) {
      errno = ec.value();
      return false;
    }
    name = (to.is_absolute() ? to : fs::path(name).parent_path() / to).string();
  }
}

// The process that made a temporary file of ours, from its name; 0 when
// the name is not one of ours.
pid_t TempMaker(std::string_view name) {
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kTempEnd)) return 0;
  name.remove_suffix(kTempEnd.size());
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  const std::string_view rest = name.substr(mark + kTempMark.size());  // PID-XXXXXXXX
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 8 || dash > 9)
    return 0;
  pid_t pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : rest.substr(dash + 1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
  return pid;
}

// Removes the temporary files in `folder` left by writers of ours that
// no longer run (killed before they could remove them): files of this
// user whose maker's process is gone.
void ClearStaleTemporaries(const std::filesystem::path& folder) {
  const std::string dirName = folder.empty() ? "." : folder.string();
  DIR* dir = ::opendir(dirName.c_str());
  if (!dir) return;
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const pid_t pid = TempMaker(e->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(dir);
}
}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Create(const std::string& target) {
  Discard();
  failed_ = direct_ = false;
  ownsFd_ = true;
  error_ = 0;
  refusal_.clear();
  target_ = target;
  if (target == "-") {
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    direct_ = true;
    buf_.reserve(kBufferSize);
    return true;
  }
  if (std::filesystem::path(target).filename().empty()) {
    error_ = EISDIR;
    return false;
  }
  // What stands there, through any links: a file is replaced, anything
  // else written directly or refused.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return OpenDirect(target, st.st_mode & S_IFMT);
    char* real = ::realpath(target.c_str(), nullptr);
    if (!real) {
      error_ = errno;
      return false;
    }
    const std::string final = real;
    std::free(real);
    return CreateTemporary(final);
  }
  if (errno != ENOENT) {
    error_ = errno;
    return false;
  }
  // Nothing there yet, or a link to a name where nothing is yet.
  std::string final = target;
  if (!FinalName(final)) {
    error_ = errno;
    return false;
  }
  return CreateTemporary(final);
}

bool OutputFile::OpenDirect(const std::string& target, mode_t type) {
  if (type == S_IFDIR) {
    error_ = EISDIR;
    return false;
  }
  if (type == S_IFBLK) {
    refusal_ = "a block device is never written";
    return false;
  }
  if (type == S_IFSOCK) {
    refusal_ = "a socket cannot be written";
    return false;
  }
  // A FIFO without a reader, or a device that would wait, is not waited for.
  fd_ = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    if (errno == ENXIO && type == S_IFIFO) {
      refusal_ = "no program reads from this FIFO";
    } else {
      error_ = errno;
    }
    return false;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  direct_ = true;
  buf_.reserve(kBufferSize);
  return true;
}

bool OutputFile::CreateTemporary(const std::string& final) {
  target_ = final;
  const std::filesystem::path t(final);
  ClearStaleTemporaries(t.parent_path());
  // The signals that would end the program wait until the temporary file
  // is gone again (Discard, Commit), so that none leaves it behind.
  watched_ = WritingSignals();
  masked_ = ::pthread_sigmask(SIG_BLOCK, &watched_, &oldMask_) == 0;
  // A file of its own beside the target, so that the rename stays within
  // one file system; the mode is what a new file gets (the umask applies).
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%.*s%ld-%08x%.*s", static_cast<int>(kTempMark.size()),
                  kTempMark.data(), static_cast<long>(::getpid()), static_cast<unsigned>(rd()),
                  static_cast<int>(kTempEnd.size()), kTempEnd.data());
    const std::filesystem::path name = t.parent_path() / ("." + t.filename().string() + suffix);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = name.string();
      break;
    }
    if (errno != EEXIST) {
      error_ = errno;
      Unmask();
      return false;
    }
  }
  if (fd_ < 0) {
    error_ = EEXIST;
    Unmask();
    return false;
  }
  // Replacing a file keeps its permissions.
  struct stat st {};
  if (::stat(final.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
  buf_.reserve(kBufferSize);
  return true;
}

bool OutputFile::Interrupted() {
  if (!masked_) return false;
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  bool waiting = false;
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    waiting = waiting || (sigismember(&watched_, sig) == 1 && sigismember(&pending, sig) == 1);
  if (!waiting) return false;
  if (!failed_) {
    error_ = EINTR;
    failed_ = true;
  }
  return true;
}

void OutputFile::Unmask() {
  if (!masked_) return;
  masked_ = false;
  // A signal that waited takes its course now.
  ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

bool OutputFile::Flush() {
  Interrupted();
  size_t done = 0;
  while (!failed_ && done < buf_.size()) {
    const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      failed_ = true;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  buf_.clear();
  return !failed_;
}

bool OutputFile::Write(const void* data, size_t n) {
  if (fd_ < 0) failed_ = true;
  if (failed_) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  if (buf_.size() + n > kBufferSize && !Flush()) return false;
  if (n >= kBufferSize) {
    buf_.assign(p, p + n);
    return Flush();
  }
  buf_.insert(buf_.end(), p, p + n);
  return true;
}

bool OutputFile::Commit() {
  if (fd_ < 0) return false;
  bool ok = Flush();
  auto fail = [&] {
    if (ok && error_ == 0) error_ = errno;
    ok = false;
  };
  if (direct_) {
    if (ownsFd_ && ::close(fd_) != 0) fail();
    fd_ = -1;
    if (!ok) failed_ = true;
    return ok;
  }
  // A file system that cannot sync (EINVAL) has nothing more to write.
  if (ok && ::fsync(fd_) != 0 && errno != EINVAL) fail();
  if (::close(fd_) != 0) fail();
  fd_ = -1;
  if (ok && Interrupted()) ok = false;
  if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) fail();
  if (!ok) {
    failed_ = true;
    ::unlink(temp_.c_str());
  }
  temp_.clear();
  Unmask();
  return ok;
}

void OutputFile::Discard() {
  if (fd_ >= 0) {
    if (ownsFd_) ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  buf_.clear();
  Unmask();
}

}  // namespace kestle
