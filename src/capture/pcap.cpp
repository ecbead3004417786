// The pcap (tcpdump) reader: little-endian, big-endian, the modified
// variant with 24-byte record headers, and nanosecond times (kept to the
// microsecond, as the frame table holds them). Every frame has the file's
// link type.
#include <algorithm>
#include <string>

#include "capture/bytes.h"
#include "capture/input.h"
#include "capture/readers.h"

namespace kestle {

namespace {

struct PcapRecord {
  uint32_t Seconds = 0;
  uint32_t Micro = 0;
  uint32_t Nanos = 0;
  uint32_t InclLen = 0;
  uint32_t OrigLen = 0;
  bool AllZero = false;
};

size_t RecordHeaderSize(const CaptureInput& s) { return s.PcapModified ? 24 : 16; }

// Reads one record header; false when the file holds fewer bytes than a
// whole header.
bool ReadRecordHeader(CaptureInput& s, PcapRecord& r) {
  uint8_t h[24];
  const size_t n = RecordHeaderSize(s);
  if (!s.File.ReadExact(h, n)) return false;
  auto get = [&s](const uint8_t* p) { return s.PcapSwapped ? GetBE32(p) : GetLE32(p); };
  // Nanoseconds in a file with nanosecond times. A fraction of a second
  // of a second or more carries into the seconds, for the time of day and
  // the arrival alike.
  uint32_t rest = get(h + 4);
  const uint32_t perSecond = s.PcapNano ? 1000000000 : 1000000;
  r.Seconds = get(h);
  if (rest >= perSecond) [[unlikely]] {
    r.Seconds = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{r.Seconds} + rest / perSecond, UINT32_MAX));
    rest %= perSecond;
  }
  r.Micro = s.PcapNano ? rest / 1000 : rest;
  r.Nanos = s.PcapNano ? rest : rest * 1000;
  r.InclLen = get(h + 8);
  r.OrigLen = get(h + 12);
  r.AllZero = std::all_of(h, h + 16, [](uint8_t b) { return b == 0; });
  return true;
}

// Normalises the record read into FrameHeader, with the time as the file
// holds it. The frame check sequence the file announces ends the frame on
// the wire and is not shown: a frame cut short by the snap length may have
// lost some or all of it.
void FakeRecord(CaptureInput& s, const PcapRecord& r) {
  const int64_t ticks = (static_cast<int64_t>(r.Seconds) - s.DayBase) * 1000000 + r.Micro;
  // The check sequence's bytes, when the file announces them, end what
  // was captured too; without one every captured byte is the frame's, even
  // past the length on the wire.
  const uint32_t fcs = std::min<uint32_t>(s.PcapFcsBytes, r.OrigLen);
  const uint32_t wire = r.OrigLen - fcs;
  s.FakeFrame(ticks, fcs != 0 ? std::min(r.InclLen, wire) : r.InclLen, wire);
  s.RecordHeader().UtcSeconds = r.Seconds;
  s.RecordHeader().Nanos = r.Nanos;
  s.RecordHeader().TimeDigits = s.PcapNano ? 9 : 6;
}

// Whether the data hold nothing but zero bytes from here to their end. The
// position is left where it was.
bool OnlyZerosFollow(CaptureInput& s) {
  const uint64_t at = s.File.Tell();
  uint8_t b[4096];
  bool zeros = true;
  for (size_t n; zeros && (n = s.File.Read(b, sizeof b)) > 0;)
    zeros = std::all_of(b, b + n, [](uint8_t x) { return x == 0; });
  s.File.Seek(at);
  return zeros;
}

}  // namespace

void ReadWindumpFile(CaptureInput& s) {
  uint8_t h[20];
  if (!s.File.Seek(4) || !s.File.ReadExact(h, sizeof h)) {
    s.Fail(msg::kReadError);
    return;
  }
  // The link type is the field's low 16 bits. Bit 26 says that frames end
  // with a frame check sequence, the top four bits its length in 16-bit
  // words; the bits between are reserved.
  const uint32_t field = s.PcapSwapped ? GetBE32(h + 16) : GetLE32(h + 16);
  const auto linkType = static_cast<uint16_t>(field & 0xFFFF);
  if (!s.TakesLinkType(linkType)) {
    s.Fail(msg::kNotSupported, "link type " + std::to_string(linkType));
    return;
  }
  s.PcapFcsBytes = (field & 0x04000000) ? static_cast<uint8_t>((field >> 28) * 2) : 0;
  s.AcceptFile();
  s.SetLinkType(linkType, s.PcapSwapped);
  s.StartProgress(s.File.Size());
  s.ReserveFrames(s.File.Size() / 200);

  PcapRecord r;
  if (!s.SkipToFirstFrame([&]() -> const char* {
        return ReadRecordHeader(s, r) && s.File.Skip(r.InclLen) ? nullptr : msg::kFirstFrame;
      }))
    return;
  using Record = CaptureInput::Record;
  s.RecordLoop(
      [&] {
        // A record cut short at the end of the file, or with a length no
        // frame can have, ends the load; a zero header is padding at the end
        // of a preallocated file when nothing but zeros follows it, and
        // damage when anything else does.
        if (!ReadRecordHeader(s, r)) return Record::Truncated;
        if (r.AllZero) return OnlyZerosFollow(s) ? Record::End : Record::Truncated;
        return s.ReadFrameBytes(r.InclLen) ? Record::Frame : Record::Truncated;
      },
      [&] {
        if (s.FrameCount == 0) {
          s.DayBase = static_cast<int64_t>(r.Seconds / 86400) * 86400;
          s.CaptureDate = 25569.0 + r.Seconds / 86400;
        }
        FakeRecord(s, r);
        s.AddFrame(s.LocalSeconds(r.Seconds), r.Micro);
      });
}

bool RereadWindumpRecord(CaptureInput& s) {
  PcapRecord r;
  if (!ReadRecordHeader(s, r) || !s.ReadFrameBytes(r.InclLen)) return false;
  FakeRecord(s, r);
  return true;
}

}  // namespace kestle
