// The Netmon reader, versions 1 and 2: a file header with the capture start,
// an index of record offsets, and records timed from the capture start.
// The records follow the 128-byte header area back to back, the index after
// them: a file cut short loses its index first, and its records are then
// found by walking them one after another.
#include <algorithm>
#include <vector>

#include "capture/bytes.h"
#include "capture/dates.h"
#include "capture/input.h"
#include "capture/readers.h"

namespace kestle {

namespace {

// File header fields, as offsets into the 60 bytes after the magic.
constexpr size_t kHeaderSize = 60;
constexpr size_t kNetwork = 2;
constexpr size_t kYear = 4;
constexpr size_t kMonth = 6;
constexpr size_t kDay = 10;
constexpr size_t kHour = 12;
constexpr size_t kMinute = 14;
constexpr size_t kSecond = 16;
constexpr size_t kMillisecond = 18;
constexpr size_t kIndexOffset = 20;
constexpr size_t kIndexLength = 24;

constexpr uint32_t kIndexBlock = 4096;  // index entries read at a time
constexpr uint64_t kFirstRecord = 128;  // where the records begin

struct NetmonRecord {
  uint64_t Time = 0;  // version 1: milliseconds, version 2: microseconds
  uint32_t OrigLen = 0;
  uint32_t CapLen = 0;
};

bool IsVersion2(const CaptureInput& s) { return s.Format == CaptureFormat::NetmonV2; }

bool ReadRecordHeader(CaptureInput& s, NetmonRecord& r) {
  uint8_t h[16];
  if (IsVersion2(s)) {
    if (!s.File.ReadExact(h, 16)) return false;
    r.Time = GetLE64(h);
    r.OrigLen = GetLE32(h + 8);
    r.CapLen = GetLE32(h + 12);
  } else {
    if (!s.File.ReadExact(h, 8)) return false;
    r.Time = GetLE32(h);
    r.OrigLen = GetLE16(h + 4);
    r.CapLen = GetLE16(h + 6);
  }
  return true;
}

// Frame time in microseconds since midnight of the capture day.
int64_t RecordTicks(const CaptureInput& s, const NetmonRecord& r) {
  const uint64_t base = static_cast<uint64_t>(s.TimeBase) * 1000;
  return static_cast<int64_t>(base + (IsVersion2(s) ? r.Time : r.Time * 1000));
}

// Hands the record just read to the sink, unless it lies before FirstFrame.
// False when the load ends at it (a damaged record, MaxPackets).
bool TakeRecord(CaptureInput& s, const NetmonRecord& r, uint32_t k, uint32_t first, int milli,
                int64_t startSeconds) {
  if (r.OrigLen == 0 || k < first) {
    if (s.File.Skip(r.CapLen)) return true;
    s.EndTruncated();
    return false;
  }
  if (!s.ReadFrameBytes(r.CapLen)) {
    s.EndTruncated();
    return false;
  }
  if (s.MaxPacketsReached()) return false;
  s.FakeFrame(RecordTicks(s, r), r.CapLen, r.OrigLen);
  const uint64_t us = uint64_t(milli) * 1000 + (IsVersion2(s) ? r.Time : r.Time * 1000);
  s.AddFrame(static_cast<uint32_t>(startSeconds + static_cast<int64_t>(us / 1000000)),
             static_cast<uint32_t>(us % 1000000));
  return true;
}

// Without a readable index, the records from `pos` on are read one after
// another, up to `limit` (where the index begins) or the end of the data;
// `k` numbers the record at `pos`. The index was damaged, so the load says
// it ended early whatever the walk finds. Returns the number of the record
// after the last one walked.
uint32_t WalkRecords(CaptureInput& s, uint64_t pos, uint64_t limit, uint32_t k, uint32_t first,
                     int milli, int64_t startSeconds) {
  s.EndTruncated();
  if (!s.File.Seek(pos)) return k;
  NetmonRecord r;
  const uint64_t headerBytes = IsVersion2(s) ? 16 : 8;
  for (;; ++k) {
    s.Progress(k);
    s.CurrentRecordPos = s.File.Tell();
    if (s.CurrentRecordPos >= limit || s.File.Eof()) return k;
    if (limit - s.CurrentRecordPos < headerBytes || !ReadRecordHeader(s, r)) return k;
    // A record running into the index is no record.
    if (r.CapLen > limit - s.File.Tell()) return k;
    if (!TakeRecord(s, r, k, first, milli, startSeconds)) return k;
  }
}

}  // namespace

void ReadNetmonFile(CaptureInput& s) {
  uint8_t h[kHeaderSize];
  if (!s.File.Seek(4) || !s.File.ReadExact(h, sizeof h)) {
    s.Fail(msg::kReadError);
    return;
  }
  if (GetLE16(h + kNetwork) != 1) {
    s.Fail(msg::kNotEthernet);
    return;
  }
  const int year = GetLE16(h + kYear), month = GetLE16(h + kMonth), day = GetLE16(h + kDay);
  const int hour = GetLE16(h + kHour), minute = GetLE16(h + kMinute);
  const int second = GetLE16(h + kSecond), milli = GetLE16(h + kMillisecond);
  // A start that is no real date, or 1970-01-01 00:00:00 exactly, is no
  // capture start.
  if (!ValidCivilDate(year, month, day) || hour > 23 || minute > 59 || second > 59 || milli > 999) {
    s.Fail(msg::kNotSupported);
    return;
  }
  const int64_t days = DaysFromCivil(year, month, day);
  const int64_t dayMs = hour * 3600000LL + minute * 60000LL + second * 1000LL + milli;
  const int64_t startSeconds = days * 86400 + dayMs / 1000;  // local time
  if (startSeconds == 0) {
    s.Fail(msg::kNotSupported);
    return;
  }
  const uint64_t indexOffset = GetLE32(h + kIndexOffset);
  const uint32_t indexLength = GetLE32(h + kIndexLength);
  // One u32 record offset per frame; an index shorter than one entry holds
  // no frame.
  const uint32_t entries = indexLength / 4;
  const uint32_t first = static_cast<uint32_t>(std::max(1, s.Options().FirstFrame));
  // The records end where the index begins, when it lies after them.
  const uint64_t limit = indexOffset >= kFirstRecord ? indexOffset : UINT64_MAX;
  // The size of a compressed file's data is not known before it is read:
  // there, an index past the end is found when it is read.
  // A header never completed (index offset 0) locates no index either.
  const bool indexLost =
      indexOffset == 0 || (s.File.Plain() && indexOffset + indexLength > s.File.Size());
  if (!indexLost && entries != 0 && entries < first) {
    s.Fail(msg::kFirstFrame);
    return;
  }

  s.AcceptFile();
  s.CaptureDate = kUnixEpochDays + static_cast<double>(days);
  s.CaptureTime = dayMs / 86400000.0;
  s.TimeBase = static_cast<double>(dayMs);
  s.StartProgress(entries);
  if (indexLost) {
    const uint32_t end = WalkRecords(s, kFirstRecord, limit, 1, first, milli, startSeconds);
    if (s.FrameCount == 0) s.Fail(end > first ? msg::kNotSupported : msg::kFirstFrame);
    s.EndProgress();
    return;
  }
  if (entries >= first) s.ReserveFrames(entries - first + 1);

  std::vector<uint8_t> index;
  uint32_t blockFirst = 0;       // first entry (1-based) in `index`; 0 = none held
  uint64_t next = kFirstRecord;  // where the record after the last one read begins,
  uint32_t nextK = 1;            // and its number
  NetmonRecord r;
  for (uint32_t k = first; k <= entries; ++k) {
    s.Progress(k);
    if (blockFirst == 0 || k < blockFirst || k >= blockFirst + index.size() / 4) {
      blockFirst = (k - 1) / kIndexBlock * kIndexBlock + 1;
      index.resize(4 * std::min<uint64_t>(kIndexBlock, uint64_t{entries} - blockFirst + 1));
      if (!s.File.Seek(indexOffset + 4 * uint64_t{blockFirst - 1}) ||
          !s.File.ReadExact(index.data(), index.size())) {
        // The index lost at the end of a compressed file cut short: the
        // records it no longer locates are walked to.
        WalkRecords(s, next, limit, nextK, first, milli, startSeconds);
        if (s.FrameCount == 0) s.Fail(msg::kReadError);
        break;
      }
    }
    const uint64_t pos = GetLE32(index.data() + 4 * (k - blockFirst));
    s.CurrentRecordPos = pos;
    // A record cut short at the end of the file ends the load; the frames
    // before it stay.
    if ((s.File.Tell() != pos && !s.File.Seek(pos)) || !ReadRecordHeader(s, r)) {
      s.EndTruncated();
      break;
    }
    if (!TakeRecord(s, r, k, first, milli, startSeconds)) break;
    next = s.File.Tell();
    nextK = k + 1;
  }
  s.EndProgress();
}

bool RereadNetmonRecord(CaptureInput& s) {
  NetmonRecord r;
  if (!ReadRecordHeader(s, r) || !s.ReadFrameBytes(r.CapLen)) return false;
  s.FakeFrame(RecordTicks(s, r), r.CapLen, r.OrigLen);
  return true;
}

}  // namespace kestle
