/*
 * Saves chosen frames into a Sniffer file. SaveFrameRefs collects each frame's record position,
 * arrival, length and link type, either from the session or from a frame index. SaveAsSniffer then
 * writes the file head and one record per Ethernet frame through OutputFile. It copies records as
 * they are when the input is already Sniffer, and builds new records otherwise. For new records,
 * PlanSnifferTiming picks a base day and the finest time unit whose tick count fits 40 bits, and
 * SnifferTicks counts each arrival in those ticks from that day.
 */
#include "output/save.h"

#include <algorithm>
#include <cmath>

#include "capture/bytes.h"
#include "capture/capture_writers.h"
#include "capture/dates.h"
#include "capture/frame_index.h"
#include "capture/input.h"
#include "capture/sniffer_format.h"
#include "engine/session.h"
#include "output/output_file.h"

namespace kestle {

namespace {

namespace ver = sniffer::version;
namespace fr = sniffer::frame;

// Tick counts are kept within 40 bits.
constexpr uint64_t kMaxTicks = (uint64_t{1} << 40) - 1;
constexpr int64_t kDay = 86400;

// The time units tried for frames of other formats, finest first.
constexpr uint8_t kUnitsFinestFirst[] = {5, 4, 0};  // 1 µs, 2 µs, 15 µs

static_assert(kMaxFrameLength + sniffer::kFrameHeaderSize <= 0xFFFF,
              "a frame record's body length is 16 bits");

struct Civil {
  int64_t Year;
  int Month, Day;
};

// The date of a day counted from 1970-01-01.
Civil CivilFromDays(int64_t z) {
  // Shifts the count to days from 0000-03-01, so a leap day ends its year; each 400-year era has
  // 146097 days. Tracing z=0: doe 135080, yoe 369, doy 306, mp 10, giving 1970-01-01.
  z += 719468;
  // Rounds toward minus infinity, so days before that origin fall into the right era.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// The DOS date of a day, kept within the years a DOS date holds.
uint16_t DosDateOfDay(int64_t days) {
  const Civil c = CivilFromDays(days);
  // Dates outside the DOS years are clamped to the first or last day that can be stored.
  if (c.Year < sniffer::kFirstDosYear) return sniffer::MakeDosDate(sniffer::kFirstDosYear, 1, 1);
  if (c.Year > sniffer::kLastDosYear) return sniffer::MakeDosDate(sniffer::kLastDosYear, 12, 31);
  return sniffer::MakeDosDate(static_cast<int>(c.Year), c.Month, c.Day);
}

// The DOS time of a time of day given as a fraction of a day.
uint16_t DosTimeOfFraction(double fraction) {
  const double f = fraction - std::floor(fraction);
  // Only the fraction's part within a day is used, rounded to milliseconds and kept below
  // 86400000, so rounding never reaches 24:00:00.
  const int64_t ms = std::clamp<int64_t>(std::llround(f * 86400000.0), 0, 86399999);
  const int s = static_cast<int>(ms / 1000);
  return sniffer::MakeDosTime(s / 3600, s / 60 % 60, s % 60);
}

// A Sniffer record as it is in the file: its header and body.
bool ReadSnifferRecord(CaptureInput& in, const SaveFrameRef& f, FrameDataRec& frame,
                       std::vector<uint8_t>& record) {
  if (!in.Reread(f.RecordPos, f.CapLen, frame)) return false;
  uint8_t h[sniffer::kRecordHeaderSize];
  if (!in.File.Seek(f.RecordPos) || !in.File.ReadExact(h, sizeof h)) return false;
  const uint16_t type = GetLE16(h);
  const uint16_t length = GetLE16(h + 2);
  record.resize(sniffer::kRecordHeaderSize + length);
  // The header is rebuilt from the type and length just read, and the body is then read as it
  // stands, so the record is the header plus length bytes.
  PutSnifferRecordHeader(record.data(), type, length);
  return in.File.ReadExact(record.data() + sniffer::kRecordHeaderSize, length);
}

}  // namespace

std::vector<SaveFrameRef> SaveFrameRefs(const CaptureSession& s, std::span<const uint32_t> frames) {
  std::vector<SaveFrameRef> refs;
  refs.reserve(frames.size());
  for (uint32_t n : frames) {
    // Numbers out of range are skipped, so the list can be shorter than `frames`.
    if (n < 1 || n > s.FrameCount) continue;
    const FrameTabRec& r = s.FrameTable[n];
    const FrameArrival t = s.Arrival(n);
    refs.push_back({r.RecordPos, t.Seconds, t.Micro, r.CapLen, r.LinkType});
  }
  return refs;
}

std::vector<SaveFrameRef> SaveFrameRefs(const FrameIndex& index, std::span<const uint32_t> frames) {
  std::vector<SaveFrameRef> refs;
  refs.reserve(frames.size());
  for (uint32_t n : frames) {
    if (n < 1 || n > index.Count()) continue;
    const FrameIndexRec& r = index[n];
    refs.push_back({r.RecordPos, r.Seconds, r.Micro, r.CapLen, r.LinkType});
  }
  return refs;
}

bool SnifferHoldsFrame(const CaptureInput& /*in*/, const SaveFrameRef& frame) {
  return frame.LinkType == kLinkTypeEthernet;
}

std::string SkippedFramesNote(uint32_t skipped) {
  if (skipped == 0) return {};
  return std::to_string(skipped) + " frame(s) of another link type were not saved";
}

SnifferTiming PlanSnifferTiming(const CaptureInput& in, std::span<const SaveFrameRef> frames) {
  SnifferTiming t;
  int64_t day;
  if (frames.empty()) {
    // With no frames, the base day comes from the capture date, shifted by kUnixEpochDays to count
    // days from 1970 like the frames' seconds.
    day = static_cast<int64_t>(std::floor(in.CaptureDate - kUnixEpochDays));
  } else {
    uint32_t first = UINT32_MAX;
    for (const SaveFrameRef& f : frames) first = std::min(first, f.Seconds);
    // The base day is that of the earliest frame, so no frame's offset from it is negative.
    day = first / kDay;
  }
  t.DaySeconds = day * kDay;
  uint64_t latest = 0;
  for (const SaveFrameRef& f : frames)
    latest = std::max(latest, static_cast<uint64_t>(f.Seconds - t.DaySeconds) * 1000000 + f.Micro);
  // Units are tried from the finest. The first unit for which the latest arrival stays within
  // kMaxTicks is kept. If none fits, the last and coarsest unit stays, and SnifferTicks clamps. At
  // 1 µs a tick, 2^40 ticks cover about 12.7 days.
  for (uint8_t unit : kUnitsFinestFirst) {
    t.TimeUnit = unit;
    t.TickPicoseconds = sniffer::kTickPicoseconds[unit];
    if (latest / (t.TickPicoseconds / 1000000) <= kMaxTicks) break;
  }
  t.DosDate = DosDateOfDay(day);
  // The DOS time comes from the capture's time of day, not from the frames.
  t.DosTime = DosTimeOfFraction(in.CaptureTime);
  return t;
}

uint64_t SnifferTicks(const SnifferTiming& t, const SaveFrameRef& f) {
  const int64_t seconds = int64_t{f.Seconds} - t.DaySeconds;
  // Frames before the base day get tick 0.
  if (seconds < 0) return 0;
  const uint64_t us = static_cast<uint64_t>(seconds) * 1000000 + f.Micro;
  return std::min(us / (t.TickPicoseconds / 1000000), kMaxTicks);
}

std::array<uint8_t, 18> NewVersionRecord(const SnifferTiming& t) {
  std::array<uint8_t, 18> v{};
  PutLE16(&v[ver::kMajor], 1);
  PutLE16(&v[ver::kMinor], 16);
  PutLE16(&v[ver::kTime], t.DosTime);
  PutLE16(&v[ver::kDate], t.DosDate);
  v[ver::kFileType] = 4;
  v[ver::kNetwork] = sniffer::kNetworkEthernet;
  v[ver::kFormat] = sniffer::kFormatVersion;
  v[ver::kTimeUnit] = t.TimeUnit;
  return v;
}

SaveOutcome SaveAsSniffer(CaptureInput& in, std::span<const SaveFrameRef> frames,
                          const std::string& target, const SaveProgress& progress) {
  SaveOutcome out;
  if (SameFile(target, in.FileName)) {
    out.Message = FileMessage(savemsg::kOpenCapture, target);
    return out;
  }
  // A file of none of the frames chosen would look like a save that worked.
  if (!frames.empty() && std::none_of(frames.begin(), frames.end(), [&](const SaveFrameRef& f) {
        return SnifferHoldsFrame(in, f);
      })) {
    out.Skipped = static_cast<uint32_t>(frames.size());
    out.Message = FileMessage(savemsg::kNothingToSave, target, 0, SkippedFramesNote(out.Skipped));
    return out;
  }
  OutputFile file;
  if (!file.Create(target)) {
    out.Message = FileMessage(savemsg::kCannotCreate, target, file.Error(), file.Refusal());
    return out;
  }
  // When the input is already a Sniffer file, its records are copied as they are.
  const bool copy = in.Format == CaptureFormat::Sniffer;
  const SnifferTiming timing = PlanSnifferTiming(in, frames);

  std::vector<uint8_t> head;
  // Copied records keep their tick counts, so the input's version record, which holds their time
  // unit, goes with them.
  AppendSnifferFileHead(head, copy ? in.SnifferVersion : NewVersionRecord(timing));
  // A failure here is not checked directly; later writes return false, and Failed() catches it at
  // the end.
  file.Write(head.data(), head.size());

  std::vector<uint8_t> record;
  FrameDataRec frame;
  const uint32_t total = static_cast<uint32_t>(frames.size());
  for (const SaveFrameRef& f : frames) {
    if (!SnifferHoldsFrame(in, f)) {
      ++out.Skipped;
      continue;
    }
    const bool read = copy ? ReadSnifferRecord(in, f, frame, record)
                           : in.Reread(f.RecordPos, f.CapLen, frame);
    if (!read) {
      // Returning here leaves the OutputFile to its destructor, which discards the temporary file
      // and leaves the target untouched.
      out.Message = FileMessage(msg::kReadError, in.FileName, in.File.Error());
      return out;
    }
    if (!copy) BuildSnifferFrameRecord(frame, SnifferTicks(timing, f), record);
    if (!file.Write(record.data(), record.size())) break;
    ++out.Written;
    // The total counts the skipped frames too, so Written can end below it.
    if (progress && !progress(out.Written, total)) {
      out.Cancelled = true;
      break;
    }
  }
  // As in printing, a file that failed is not committed; on a cancel, the records written so far
  // are committed.
  if (file.Failed() || !file.Commit()) {
    out.Message = FileMessage(savemsg::kWriteError, target, file.Error());
    out.Written = 0;
    return out;
  }
  out.Ok = true;
  return out;
}

}  // namespace kestle
