// A file written whole or not at all: the bytes go to a temporary file
// beside the target, which replaces the target only when every write, the
// flush to disk and the rename succeeded. Until then the target is
// untouched; a failed or abandoned file leaves nothing behind.
//
// What stands at the target's name is never replaced by anything but a
// file: a symbolic link is followed (the file it names is replaced, in its
// own folder); a character device or a FIFO is written directly, as it
// comes, and never replaced; a block device, a socket or a folder is
// refused. "-" is the standard output, written directly.
//
// While the temporary file exists, SIGINT, SIGTERM and SIGHUP (those not
// ignored) wait for it in the thread writing: one that arrives stops the
// writing (Error() is EINTR), the file is removed, and the signal then
// takes its course. The
// temporary files of a writer that was killed outright are cleared by the
// next one that writes into their folder.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestle {

// True when both names lead to the same existing file (links included).
bool SameFile(const std::string& a, const std::string& b);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // discards the file unless it was committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside the file `target` names, or opens a
  // device, FIFO or the standard output to write directly. False when it
  // cannot be (Error() or Refusal() says why).
  bool Create(const std::string& target);
  // Appends bytes. False, from the first failure on, when they could not
  // be written.
  bool Write(const void* data, size_t n);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Writes what is buffered, flushes the file to disk, closes it and
  // renames it to the target. False when any step failed; the temporary
  // file is then removed.
  bool Commit();
  // Removes the temporary file.
  void Discard();

  bool Failed() const { return failed_; }
  // The system's error number of the first failure (0: none).
  int Error() const { return error_; }
  // Why Create refused what stands at the target ("" otherwise).
  const std::string& Refusal() const { return refusal_; }
  const std::string& TempName() const { return temp_; }
  // Whether the bytes go straight to the target (a device, a FIFO, "-").
  bool Direct() const { return direct_; }

 private:
  bool Flush();
  bool CreateTemporary(const std::string& final);
  bool OpenDirect(const std::string& target, mode_t type);
  // A signal the writing gives way to is waiting.
  bool Interrupted();
  void Unmask();

  int fd_ = -1;
  bool failed_ = false;
  bool direct_ = false;
  bool ownsFd_ = true;
  bool masked_ = false;
  sigset_t oldMask_{};
  sigset_t watched_{};  // the signals the writing gives way to
  int error_ = 0;
  std::string refusal_;
  std::string target_;
  std::string temp_;
  std::vector<uint8_t> buf_;
};

}  // namespace kestle
