#include "capture/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace kestle {

namespace {
constexpr size_t kBufferSize = 256 * 1024;
constexpr size_t kAheadBlock = 1024 * 1024;  // bytes per block read ahead
constexpr size_t kAheadBlocks = 4;           // blocks read ahead at most

bool EndsWithGz(const std::string& name) {
  if (name.size() < 3) return false;
  const char* t = name.c_str() + name.size() - 3;
  return t[0] == '.' && std::toupper(static_cast<unsigned char>(t[1])) == 'G' &&
         std::toupper(static_cast<unsigned char>(t[2])) == 'Z';
}
}  // namespace

std::string ZLibVersionText() { return zlibVersion(); }

bool ZLibUsable() { return ZLibVersionAcceptable(zlibVersion()); }

bool ZLibVersionAcceptable(const char* v) {
  // Compare major.minor numerically: "1.2.13" and later are accepted.
  if (!v) return false;
  int major = 0, minor = 0;
  if (std::sscanf(v, "%d.%d", &major, &minor) < 2) return false;
  return major > 1 || (major == 1 && minor >= 2);
}

// The second thread of a read-ahead: it reads blocks into a queue, at most
// kAheadBlocks ahead of the reader, until the stream ends or it is stopped.
class CaptureFile::ReadAhead {
 public:
  // The blocks are made here, by the thread that lets go of them: what a
  // second thread allocates lies in a heap of its own, and the free end of
  // that heap is not handed back to the system when the load is over.
  explicit ReadAhead(CaptureFile& f) : f_(f), spare_(Blocks()), thread_([this] { Run(); }) {}
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block in place of `buf` (whose storage is used again), its
  // length and how its read ended. Never called after a block that ended
  // the stream.
  void Next(std::vector<uint8_t>& buf, size_t& len, SourceStatus& st) {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return !ready_.empty(); });
    Block b = std::move(ready_.front());
    ready_.pop_front();
    spare_.push_back(std::move(buf));
    buf = std::move(b.Data);
    len = b.Len;
    st = b.Status;
    // The reading thread, once it filled the queue, waits until half of it
    // was taken: it is woken once for every few blocks, not for each.
    const bool wake = ready_.size() <= kAheadBlocks / 2;
    l.unlock();
    if (wake) cv_.notify_all();
  }

 private:
  // As many as are ever in use at once: those waiting, the one being
  // read, and the reader's current and held ones.
  static std::vector<std::vector<uint8_t>> Blocks() {
    std::vector<std::vector<uint8_t>> blocks(kAheadBlocks + 3);
    for (auto& b : blocks) b.resize(kAheadBlock);
    return blocks;
  }

  struct Block {
    std::vector<uint8_t> Data;
    size_t Len = 0;
    SourceStatus Status;
  };

  void Run() {
    size_t room = kAheadBlocks;  // read while fewer blocks than this wait
    for (;;) {
      std::vector<uint8_t> data;
      {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [&] { return stop_ || ready_.size() < room; });
        if (stop_) return;
        if (!spare_.empty()) {
          data = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      if (data.size() < kAheadBlock) data.resize(kAheadBlock);
      Block b;
      b.Len = f_.ReadSource(data.data(), kAheadBlock, b.Status);
      b.Data = std::move(data);
      const bool last = b.Status.End || b.Status.Failed;
      {
        std::lock_guard<std::mutex> l(m_);
        ready_.push_back(std::move(b));
        room = ready_.size() >= kAheadBlocks ? kAheadBlocks / 2 + 1 : kAheadBlocks;
      }
      cv_.notify_all();
      if (last) return;
    }
  }

  CaptureFile& f_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Block> ready_;
  std::vector<std::vector<uint8_t>> spare_;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is built
};

CaptureFile::CaptureFile() = default;
CaptureFile::~CaptureFile() { Close(); }

void CaptureFile::StartReadAhead() {
  // A small plain file is read at once anyway.
  readAhead_ = open_ && (!plain_ || fileBytes_ > kAheadBlock);
}

void CaptureFile::StopReadAhead() {
  readAhead_ = false;
  EndReadAhead();
  // Blocks of a megabyte each, not held while the file stays open for
  // frames read again: the stream is positioned afresh by the next read.
  if (open_) {
    rawPos_ = pos_;
    rawEnd_ = false;
    resync_ = true;
  }
  buf_ = {};
  bufPos_ = bufLen_ = 0;
  held_ = {};
  holding_ = false;
}

void CaptureFile::EndReadAhead() {
  if (!ahead_) return;
  ahead_.reset();
  // The blocks read past rawPos_ are dropped with it.
  resync_ = true;
}

bool CaptureFile::Open(const std::string& name, bool useZLib) {
  Close();
  error_ = 0;
  refusal_.clear();
  // Opening a FIFO without a writer would wait for one.
  int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error_ = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return false;
  }
  // A capture is read again and again where its frames lie: a FIFO, a
  // device or a socket cannot be (nor told from one that never ends).
  if (!S_ISREG(st.st_mode)) {
    refusal_ = "not a regular file";
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fileBytes_ = static_cast<uint64_t>(st.st_size);
  FileSizeEstimate = fileBytes_;
  if (EndsWithGz(name)) FileSizeEstimate *= 4;
  // zlib passes a file without the gzip magic through unchanged; such a file
  // is read directly, saving zlib's copy of every byte.
  uint8_t magic[2] = {0, 0};
  const bool gzip = ::pread(fd, magic, 2, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
  plain_ = !(useZLib && ZLibUsable() && gzip);
  if (!plain_) {
    gzFile gz = gzdopen(fd, "rb");
    if (!gz) {
      error_ = errno ? errno : ENOMEM;
      ::close(fd);
      return false;
    }
    gzbuffer(gz, 128 * 1024);
    gz_ = gz;
  } else {
    fd_ = fd;
  }
  buf_.resize(kBufferSize);
  holding_ = false;
  bufPos_ = bufLen_ = 0;
  pos_ = rawPos_ = 0;
  rawEnd_ = failed_ = cutShort_ = false;
  open_ = true;
  return true;
}

void CaptureFile::Close() {
  readAhead_ = false;
  ahead_.reset();
  resync_ = false;
  if (gz_) gzclose(static_cast<gzFile>(gz_));
  if (fd_ >= 0) ::close(fd_);
  gz_ = nullptr;
  fd_ = -1;
  open_ = false;
  bufPos_ = bufLen_ = 0;
  pos_ = rawPos_ = 0;
  rawEnd_ = false;
}

size_t CaptureFile::ReadSource(uint8_t* buf, size_t n, SourceStatus& st) {
  size_t got = 0;
  while (got < n) {
    long r;
    if (gz_) {
      const unsigned chunk = static_cast<unsigned>(std::min<size_t>(n - got, 1u << 30));
      r = gzread(static_cast<gzFile>(gz_), buf + got, chunk);
    } else {
      r = ::read(fd_, buf + got, n - got);
      if (r < 0 && errno == EINTR) continue;
    }
    if (r < 0) {
      if (gz_) {
        int err = Z_OK;
        gzerror(static_cast<gzFile>(gz_), &err);
        st.Error = err == Z_ERRNO ? errno : 0;
      } else {
        st.Error = errno;
      }
      st.Failed = true;
      st.End = true;
      break;
    }
    if (r == 0) {
      // zlib ends a stream cut short like a whole one, but remembers why.
      if (gz_) {
        int err = Z_OK;
        gzerror(static_cast<gzFile>(gz_), &err);
        if (err == Z_BUF_ERROR) st.CutShort = true;
      }
      st.End = true;
      break;
    }
    got += static_cast<size_t>(r);
  }
  return got;
}

void CaptureFile::Apply(const SourceStatus& st) {
  if (st.Failed) {
    error_ = st.Error;
    failed_ = true;
  }
  if (st.End) rawEnd_ = true;
  if (st.CutShort) cutShort_ = true;
}

size_t CaptureFile::RawRead(uint8_t* buf, size_t n) {
  if (resync_ && !RawSeek(rawPos_)) return 0;
  SourceStatus st;
  const size_t got = ReadSource(buf, n, st);
  Apply(st);
  rawPos_ += got;
  return got;
}

bool CaptureFile::RawSeek(uint64_t pos) {
  EndReadAhead();
  resync_ = false;
  rawEnd_ = false;
  if (gz_) {
    gzclearerr(static_cast<gzFile>(gz_));
    z_off_t r = gzseek(static_cast<gzFile>(gz_), static_cast<z_off_t>(pos), SEEK_SET);
    if (r < 0 || static_cast<uint64_t>(r) != pos) {
      // gzseek cannot go past the end of the data: position at the end.
      rawPos_ = r < 0 ? 0 : static_cast<uint64_t>(r);
      rawEnd_ = true;
      return false;
    }
  } else {
    if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) {
      error_ = errno;
      failed_ = true;
      return false;
    }
  }
  rawPos_ = pos;
  return true;
}

bool CaptureFile::Fill() {
  if (bufPos_ < bufLen_) return true;
  if (!open_ || rawEnd_) return false;
  bufPos_ = 0;
  if (holding_) {
    // Bytes handed out in place lie in buf_: it is kept aside, and the
    // block held before (no longer looked at) takes its place.
    held_.swap(buf_);
    holding_ = false;
  }
  if (readAhead_) {
    if (!ahead_) {
      if (resync_ && !RawSeek(rawPos_)) {
        bufLen_ = 0;
        return false;
      }
      ahead_ = std::make_unique<ReadAhead>(*this);
    }
    SourceStatus st;
    ahead_->Next(buf_, bufLen_, st);
    Apply(st);
    rawPos_ += bufLen_;
    return bufLen_ > 0;
  }
  if (buf_.size() < kBufferSize) buf_.resize(kBufferSize);
  bufLen_ = RawRead(buf_.data(), buf_.size());
  return bufLen_ > 0;
}

const uint8_t* CaptureFile::ReadInPlace(size_t n) {
  if (!open_ || n == 0) return nullptr;
  if (bufPos_ == bufLen_ && !Fill()) return nullptr;
  if (bufLen_ - bufPos_ < n) return nullptr;
  const uint8_t* p = buf_.data() + bufPos_;
  bufPos_ += n;
  pos_ += n;
  holding_ = true;
  return p;
}

size_t CaptureFile::Read(void* out, size_t n) {
  if (!open_) return 0;
  auto* dst = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < n) {
    if (bufPos_ == bufLen_) {
      // A large read bypasses the buffer (not the blocks read ahead).
      if (!readAhead_ && n - got >= buf_.size()) {
        if (rawEnd_) break;
        size_t r = RawRead(dst + got, n - got);
        got += r;
        pos_ += r;
        break;
      }
      if (!Fill()) break;
    }
    size_t take = std::min(n - got, bufLen_ - bufPos_);
    std::memcpy(dst + got, buf_.data() + bufPos_, take);
    bufPos_ += take;
    got += take;
    pos_ += take;
  }
  return got;
}

bool CaptureFile::Seek(uint64_t pos) {
  if (!open_) return false;
  // Within the buffered block: just move inside it.
  const uint64_t blockStart = rawPos_ - bufLen_;
  if (bufLen_ > 0 && pos >= blockStart && pos <= rawPos_) {
    bufPos_ = static_cast<size_t>(pos - blockStart);
    pos_ = pos;
    return true;
  }
  bufPos_ = bufLen_ = 0;
  // Forward skips within a compressed stream read through rather than seek.
  bool ok = RawSeek(pos);
  pos_ = ok ? pos : rawPos_;
  return ok;
}

bool CaptureFile::Skip(uint64_t n) {
  if (!open_) return false;
  if (Plain()) {
    // The file's own bytes: their size is known.
    if (n > fileBytes_ || pos_ > fileBytes_ - n) {
      Seek(fileBytes_);
      return false;
    }
    return Seek(pos_ + n);
  }
  // A compressed stream is read through, which is what seeking in it does
  // anyway, so that its end is noticed.
  while (n > 0) {
    if (bufPos_ == bufLen_ && !Fill()) return false;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, bufLen_ - bufPos_));
    bufPos_ += take;
    pos_ += take;
    n -= take;
  }
  return true;
}

bool CaptureFile::Plain() const { return plain_; }

bool CaptureFile::Eof() {
  if (!open_) return true;
  return !Fill();
}

}  // namespace kestle
