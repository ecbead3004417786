#include "capture/input.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "capture/readers.h"
#include "capture/vector_state.h"

namespace kestle {

namespace {

struct Magic {
  size_t Length;
  const char* Bytes;
  CaptureFormat Format;
  bool Modified;
  bool Swapped;
  bool Nano = false;
  // Compared as bytes, not as text up to the first zero byte, with four
  // more bytes at offset 8 (a pcapng section header: its block type, its
  // length, which is not compared, and its byte-order magic).
  const char* BytesAt8 = nullptr;
};

// The first match wins. The later formats come after the first eight, so
// that no file of those changes its format.
constexpr Magic kMagics[] = {
    {17, "TRSNIFF data    \x1A", CaptureFormat::Sniffer, false, false},
    {4, "RTSS", CaptureFormat::NetmonV1, false, false},
    {4, "\xD4\xC3\xB2\xA1", CaptureFormat::Pcap, false, false},
    {4, "\x34\xCD\xB2\xA1", CaptureFormat::Pcap, true, false},
    {3, "XCP", CaptureFormat::NetXRay, false, false},
    {4, "\xA1\xB2\xC3\xD4", CaptureFormat::Pcap, false, true},
    {4, "GMBU", CaptureFormat::NetmonV2, false, false},
    {4, "\xAA\xAA\xAA\xAA", CaptureFormat::FiveView, false, false},
    {4, "\x4D\x3C\xB2\xA1", CaptureFormat::Pcap, false, false, true},
    {4, "\xA1\xB2\x3C\x4D", CaptureFormat::Pcap, false, true, true},
    {4, "\x0A\x0D\x0D\x0A", CaptureFormat::Pcapng, false, false, false, "\x4D\x3C\x2B\x1A"},
    {4, "\x0A\x0D\x0D\x0A", CaptureFormat::Pcapng, false, true, false, "\x1A\x2B\x3C\x4D"},
};

// Minutes to add to local time to get UTC at the given instant.
int ZoneBiasMinutes(std::time_t at) {
  struct tm local {};
  if (!localtime_r(&at, &local)) return 0;
  return static_cast<int>(-local.tm_gmtoff / 60);
}

}  // namespace

DetectedFormat DetectCaptureFormat(const uint8_t head[17]) {
  // The header is taken as text up to its first zero byte.
  const size_t textLen = std::find(head, head + 17, 0) - head;
  for (const Magic& m : kMagics) {
    if (m.BytesAt8 ? std::memcmp(head + 8, m.BytesAt8, 4) != 0 : textLen < m.Length) continue;
    if (std::memcmp(head, m.Bytes, m.Length) == 0) return {m.Format, m.Modified, m.Swapped, m.Nano};
  }
  return {};
}

namespace msg {
std::string SkippedFramesText(uint32_t n) {
  return std::to_string(n) + " frames of an unsupported link type were skipped";
}
std::string SkippedVersionFramesText(uint32_t n) {
  return std::to_string(n) + " frames of a pcapng section of an unsupported version were skipped";
}
std::string UndescribedFramesText(uint32_t n) {
  return std::to_string(n) + " frames of an interface never described were skipped";
}
std::string MemoryShortText(uint32_t n) {
  return "Insufficient memory to load every frame: the first " + std::to_string(n) + " were kept";
}
}  // namespace msg

uint64_t SystemMemoryLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  uint64_t limit = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : UINT64_MAX;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit r {};
    if (::getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
      limit = std::min<uint64_t>(limit, r.rlim_cur);
  }
  return limit;
}

uint64_t PlannedCapacity(uint64_t capacity, uint64_t entryBytes, uint64_t memoryLimit) {
  if (entryBytes == 0) return 2 * capacity + 1024;
  const uint64_t held = capacity * entryBytes;
  if (held >= memoryLimit) return capacity;
  // The new table beside the old one.
  const uint64_t fits = (memoryLimit - held) / entryBytes;
  const uint64_t next = std::min(2 * capacity + 1024, fits);
  return next > capacity + capacity / 8 ? next : capacity;
}

CaptureInput::CaptureInput(Notifier& notifier)
    : RawFrame(kMaxFrameLength, 0), notifier_(notifier) {}

void CaptureInput::Close() {
  File.Close();
  FileOpen = false;
  Format = CaptureFormat::None;
  FrameCount = 0;
  SkippedFrames = 0;
  SkippedVersionFrames = 0;
  UndescribedFrames = 0;
  Pcapng.Clear();
  ForgetFrame();
}

bool CaptureInput::Load(const std::string& name, const LoadOptions& options, FrameSink& sink,
                        LoadObserver* observer) {
  Close();
  FileName = ShownName.empty() ? name : ShownName;
  PcapModified = PcapSwapped = PcapNano = false;
  PcapFcsBytes = 0;
  options_ = options;

  if (!File.Open(name, options.UseZLib)) {
    Notify(msg::kCannotOpen, File.Refusal());
    return false;
  }
  if (File.Size() < 17) {
    Notify(msg::kEmpty);
    File.Close();
    return false;
  }
  uint8_t head[17];
  if (!File.ReadExact(head, sizeof head)) {
    // A compressed stream shorter than 17 bytes holds no capture either.
    Notify(File.Compressed() && !File.Failed() ? msg::kUnknownFormat : msg::kHeaderRead);
    File.Close();
    return false;
  }
  const DetectedFormat detected = DetectCaptureFormat(head);
  Format = detected.Format;
  PcapModified = detected.PcapModified;
  PcapSwapped = detected.PcapSwapped;
  PcapNano = detected.PcapNano;
  if (Format == CaptureFormat::None) {
    Notify(msg::kUnknownFormat);
    File.Close();
    return false;
  }
  const CaptureReader* reader = ReaderFor(Format);
  if (!reader) {
    Notify(msg::kNotSupported);
    Close();
    return false;
  }

  sink_ = &sink;
  observer_ = observer;
  truncated_ = limitReached_ = framesCut_ = otherLinkType_ = cutShort_ = false;
  endedAtData_ = memoryShort_ = false;
  memoryLimit_ = options.MemoryLimit != 0 ? options.MemoryLimit : SystemMemoryLimit();
  SetFrameLimit();
  // Reading and inflating go on beside the summary pass, which decodes
  // each frame where the file's buffer holds it. The thread reading ahead
  // starts with this one's vector state.
  ClearUpperVectorState();
  File.StartReadAhead();
  inPlace_ = true;
  try {
    reader->Load(*this);
  } catch (const std::bad_alloc&) {
    // Memory ran out where the sink's planned growth does not reach: what
    // the sink holds may be half-made, so nothing of it is kept.
    memoryShort_ = true;
    frameView_ = nullptr;
    Fail(msg::kNoMemory);
  }
  inPlace_ = false;
  ForgetFrame();
  File.StopReadAhead();
  sink_ = nullptr;
  observer_ = nullptr;

  if (!FileOpen) {
    Close();
    return false;
  }
  if (FrameCount == 0) {
    NotifyNoFrame();
    Close();
    return false;
  }
  // A gzip stream may end early at a record boundary, or lack only its
  // end mark; a load stopped at MaxPackets never reached that end.
  if (framesCut_) Notify(msg::kTooLong);
  if (SkippedFrames != 0) Notify(msg::SkippedFramesText(SkippedFrames));
  if (SkippedVersionFrames != 0) Notify(msg::SkippedVersionFramesText(SkippedVersionFrames));
  if (UndescribedFrames != 0) Notify(msg::UndescribedFramesText(UndescribedFrames));
  if (memoryShort_) {
    Notify(msg::MemoryShortText(FrameCount));
    return true;
  }
  cutShort_ = !limitReached_ && File.CutShort();
  if (truncated_ || cutShort_) Notify(msg::kMalformed);
  return true;
}

void CaptureInput::NotifyNoFrame() {
  // Nothing of a link type the sink takes: not an empty file.
  if (SkippedVersionFrames != 0 && SkippedFrames == 0 && !otherLinkType_)
    Notify(msg::SkippedVersionFramesText(SkippedVersionFrames));
  else if (SkippedFrames != 0 || otherLinkType_)
    Notify(msg::kNotEthernet);
  else if (UndescribedFrames != 0)
    Notify(msg::UndescribedFramesText(UndescribedFrames));
  else if (memoryShort_)
    Notify(msg::kNoMemory);
  else if (File.CutShort() || (truncated_ && endedAtData_))
    Notify(msg::kCutShort);
  else if (truncated_)
    Notify(msg::kDamaged);
  else
    Notify(msg::kEmpty);
}

bool CaptureInput::Reread(uint64_t recordPos, uint32_t capLen, FrameDataRec& out) {
  const CaptureReader* reader = ReaderFor(Format);
  CurrentRecordPos = recordPos;
  const bool read =
      File.IsOpen() && reader && File.Seek(recordPos) && reader->Reread(*this) &&
      FrameHeader.Size == capLen;
  if (!read) {
    ForgetFrame();
    out.Clear();
    return false;
  }
  const std::span<const uint8_t> bytes = RecordBytes();
  out.Header = FrameHeader;
  out.Bytes.assign(bytes.begin(), bytes.end());
  ForgetFrame();
  return true;
}

// ---------------------------------------------------------------- readers' side

void CaptureInput::AcceptFile() {
  FileOpen = true;
  FrameCount = 0;
  SkippedFrames = 0;
  SkippedVersionFrames = 0;
  UndescribedFrames = 0;
  FirstFrameTicks = 0;
  FirstFrameTicksSet = false;
  TickMicroseconds = 1.0;
  TimeBase = 0;
  CaptureDate = 25569;  // 1970-01-01
  CaptureTime = 0;
  CurrentRecordPos = 0;
  DayBase = 0;
  RecordHeaderBytes = 0;
  SnifferVersion = {};
  Pcapng.Clear();
  SetLinkType(kLinkTypeEthernet, false);
  biasBlock_ = INT64_MIN;
}

void CaptureInput::Notify(const std::string& text, const std::string& detail) {
  notifier_.Message(FileMessage(text, FileName, File.Error(), detail));
}

void CaptureInput::Fail(const char* message, const std::string& detail) {
  Notify(message, detail);
  File.Close();
  FileOpen = false;
}

bool CaptureInput::FrameLimitReached() {
  while (FrameCount >= frameLimit_) {
    if (FrameCount >= options_.MaxPackets) {
      Notify(msg::kMaxFrames);
      limitReached_ = true;
      return true;
    }
    const uint64_t room = sink_->Room();
    if (!sink_->Grow(memoryLimit_) || sink_->Room() <= room) {
      memoryShort_ = true;
      return true;
    }
    SetFrameLimit();
  }
  return false;
}

void CaptureInput::FakeFrame(int64_t ticks, uint32_t captured, uint32_t trueSize) {
  FrameHeader.Ticks = ticks;
  FrameHeader.TimeDay = 0;
  FrameHeader.Fs = FrameHeader.Flags = 0;
  frameCut_ = captured > kMaxFrameLength;
  FrameHeader.Size = frameCut_ ? kMaxFrameLength : captured;
  FrameHeader.TrueSize = frameCut_ && trueSize == 0 ? captured : trueSize;
  FrameHeader.LinkType = linkType_;
  FrameHeader.BigEndian = linkBigEndian_;
  FrameHeader.UtcSeconds = 0;
  FrameHeader.Nanos = 0;
  FrameHeader.TimeDigits = 0;
  FrameHeader.SnapLength = 0;
}

void CaptureInput::ReserveFrames(uint64_t n) {
  n = std::min<uint64_t>(n, uint64_t{options_.MaxPackets} + 1);
  n = std::min<uint64_t>(n, 64u << 20);
  if (!sink_) return;
  sink_->Reserve(n, memoryLimit_);
  SetFrameLimit();
}

void CaptureInput::AddFrame(uint32_t seconds, uint32_t micro) {
  ++FrameCount;
  if (frameCut_) framesCut_ = true;
  const double t = static_cast<double>(FrameHeader.Ticks) / 1000000.0 * TickMicroseconds;
  if (!FirstFrameTicksSet) {
    FirstFrameTicks = t;
    FirstFrameTicksSet = true;
  }
  CapturedFrame f;
  f.RecordPos = CurrentRecordPos;
  f.Header = FrameHeader;
  f.RelTime = t - FirstFrameTicks;
  f.Seconds = seconds;
  f.Micro = micro;
  f.Bytes = RecordBytes();
  sink_->AddFrame(f);
}

void CaptureInput::LookUpBias(int64_t block, int64_t utc) {
  biasBlock_ = block;
  biasMinutes_ = ZoneBiasMinutes(static_cast<std::time_t>(utc));
}

bool CaptureInput::SkipToFirstFrame(const std::function<const char*()>& skipRecord) {
  const int64_t first = std::max<int64_t>(1, options_.FirstFrame);
  for (int64_t n = 1; n < first; ++n) {
    // Every record counts, whatever it holds.
    const char* error = File.Eof() ? msg::kFirstFrame : skipRecord();
    if (error) {
      Fail(error);
      EndProgress();
      return false;
    }
    Progress(static_cast<uint64_t>(n + 1));
  }
  // Skipping to the very end leaves no first frame either.
  if (first > 1 && File.Eof()) {
    Fail(msg::kFirstFrame);
    EndProgress();
    return false;
  }
  return true;
}

void CaptureInput::StartProgress(uint64_t total) {
  LoadPercent = 0;
  LoadStep = total <= 100 ? 1 : total / 100 + 1;
  if (observer_) observer_->LoadStarted();
  ClearUpperVectorState();
}

void CaptureInput::Progress(uint64_t value) {
  const uint64_t p = value / LoadStep;
  if (p > LoadPercent) {
    LoadPercent = static_cast<unsigned>(std::min<uint64_t>(p, 99));
    if (observer_) {
      // The observer may draw.
      observer_->LoadProgress(LoadPercent);
      ClearUpperVectorState();
    }
  }
}

void CaptureInput::EndProgress() {
  if (observer_) observer_->LoadFinished();
}

}  // namespace kestle
