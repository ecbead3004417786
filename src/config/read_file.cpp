/*
 * Reads a whole file into a string after checking, on the opened descriptor, that it is a regular
 * file within the byte limit. Every failure leaves the text empty and fills the optional
 * ReadFailure.
 */
#include "config/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kestle {

namespace {
// Always returns false, so callers can end with return Fail(...).
bool Fail(ReadFailure* failure, std::string why, bool missing = false) {
  if (failure) *failure = {missing, std::move(why)};
  return false;
}
}  // namespace

bool ReadSmallFile(const std::string& path, size_t limit, std::string& text, ReadFailure* failure) {
  text.clear();
  // Opening a FIFO without a writer would wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(failure, std::strerror(errno), errno == ENOENT);
  // fstat checks the file that was actually opened, not whatever the name leads to by now.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return Fail(failure, std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(failure, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
  }
  // limit >> 20 counts whole MiB, so a limit of 4 << 20 reads "larger than 4 MiB".
  const std::string bound = "larger than " + std::to_string(limit >> 20) + " MiB";
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return Fail(failure, bound);
  }
  // The size may change while it is read: no more than the bound is taken.
  text.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (text.size() > limit) break;
      // Grows by at most 4096 bytes and never past limit + 1, so a file that grew during the read
      // shows up as one byte too many. Example: a file that now holds limit + 1 bytes fills the
      // buffer to limit + 1, the loop stops and the check below fails.
      text.resize(std::min(limit + 1, text.size() + 4096));
    }
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      text.clear();
      return Fail(failure, std::strerror(e));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > limit) {
    text.clear();
    return Fail(failure, bound);
  }
  text.resize(got);
  return true;
}

}  // namespace kestle
