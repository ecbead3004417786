// Capture file access: every read of a capture file goes through CaptureFile.
// Plain files and gzip-compressed files are read alike when zlib is in use:
// a file that starts with the gzip magic is inflated, any other is read as
// it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestle {

// True when the linked zlib is recent enough to be trusted with untrusted
// input (1.2 or later). Older versions had exploitable inflate faults.
bool ZLibUsable();
// The rule behind ZLibUsable for a version text such as "1.2.13".
bool ZLibVersionAcceptable(const char* version);
// The version text the linked zlib reports.
std::string ZLibVersionText();

class CaptureFile {
 public:
  CaptureFile();
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  // Opens the file for reading; through zlib when useZLib is set and the
  // library is usable. Returns false when the file cannot be opened or is
  // not a regular file (Refusal()), without waiting for a FIFO's writer.
  bool Open(const std::string& name, bool useZLib);
  void Close();
  bool IsOpen() const { return open_; }
  // True when the data are inflated from a gzip stream.
  bool Compressed() const { return gz_ != nullptr; }
  // True when the data are the file's own bytes, not gzip-compressed ones,
  // so that Size() is their exact size. Known once the first bytes are read.
  bool Plain() const;

  // From here until StopReadAhead(), a Seek out of the bytes held or Close(),
  // the data are read (and inflated) ahead on a second thread, in large
  // blocks, while the caller works on those before them. The bytes
  // delivered are the same either way.
  void StartReadAhead();
  // Bytes handed out in place before it are no longer looked at, and the
  // blocks read are let go of: the next read starts at the position.
  void StopReadAhead();

  // Reads up to n bytes; returns how many were delivered (fewer only at the
  // end of the data or on an error).
  size_t Read(void* buf, size_t n);
  // Reads exactly n bytes; false when fewer were available.
  bool ReadExact(void* buf, size_t n) { return Read(buf, n) == n; }
  // The next n bytes where they lie in the buffer, the stream moved past
  // them; nullptr, nothing moved, when they are not all there (across the
  // end of a block, or at the end of the data): read them then. They stay
  // there, whatever is read, skipped or sought meanwhile, until the next
  // ReadInPlace, Open or the end of the CaptureFile.
  const uint8_t* ReadInPlace(size_t n);
  // Positions the stream at an absolute offset of the uncompressed data.
  bool Seek(uint64_t pos);
  // Skips n bytes forward; false when the data end before n bytes, the
  // stream then standing at their end.
  bool Skip(uint64_t n);
  uint64_t Tell() const { return pos_; }
  // True when no further byte can be read.
  bool Eof();
  // The size estimate taken at open: the file's size, times 4 for a name
  // ending in ".gz" (an estimate of the uncompressed size for progress).
  uint64_t Size() const { return FileSizeEstimate; }
  // True after an input error other than the end of the data.
  bool Failed() const { return failed_; }
  // The system's error number of the last open or input that failed (0:
  // none since the last Open).
  int Error() const { return error_; }
  // Why Open refused what the name leads to (a FIFO, a device, a socket);
  // "" otherwise.
  const std::string& Refusal() const { return refusal_; }
  // True when the data ended before the file's own end: a gzip stream cut
  // short or damaged, or an input error.
  bool CutShort() const { return failed_ || cutShort_; }

  uint64_t FileSizeEstimate = 0;

 private:
  // How a read of the underlying stream ended.
  struct SourceStatus {
    bool End = false;       // the stream reported its end
    bool Failed = false;    // an input error
    bool CutShort = false;  // a gzip stream ended before its end mark
    int Error = 0;          // the system's error number of the failure
  };
  class ReadAhead;

  bool Fill();
  // Reads from the file or the gzip stream only, so that the read-ahead
  // thread can call it; RawRead applies its status to the file's own.
  size_t ReadSource(uint8_t* buf, size_t n, SourceStatus& st);
  size_t RawRead(uint8_t* buf, size_t n);
  void Apply(const SourceStatus& st);
  bool RawSeek(uint64_t pos);
  void EndReadAhead();

  bool open_ = false;
  bool failed_ = false;
  int error_ = 0;
  std::string refusal_;
  void* gz_ = nullptr;  // gzFile when reading through zlib
  int fd_ = -1;         // plain file otherwise
  std::vector<uint8_t> buf_;
  // The block that bytes handed out in place lie in, once buf_ moved on;
  // holding_: they lie in buf_ itself.
  std::vector<uint8_t> held_;
  bool holding_ = false;
  size_t bufPos_ = 0;       // next byte to deliver in buf_
  size_t bufLen_ = 0;       // valid bytes in buf_
  uint64_t pos_ = 0;        // stream position of the next byte delivered
  uint64_t rawPos_ = 0;     // stream position just after buf_
  bool rawEnd_ = false;     // the underlying stream reported its end
  bool cutShort_ = false;   // the gzip stream ended before its end mark
  bool plain_ = true;       // no gzip stream
  uint64_t fileBytes_ = 0;  // the file's size on disk
  bool readAhead_ = false;  // StartReadAhead() is in force
  // The underlying stream stands after rawPos_ (a read-ahead stopped): the
  // next read positions it first.
  bool resync_ = false;
  std::unique_ptr<ReadAhead> ahead_;
};

}  // namespace kestle
