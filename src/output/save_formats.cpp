/*
 * Writes a chosen set of frames from the open capture to a new pcap or pcapng file, and hands the
 * sniffer format to SaveAsSniffer. It also maps format names and file-name endings to formats, and
 * builds the questions asked when they disagree. SaveFrames picks the writer. The pcap and pcapng
 * writers each give SaveLoop three lambdas: which frames to keep, the file header to write first,
 * and how to write one frame. SaveLoop refuses the open capture as target, creates the file,
 * rereads each kept frame from the input, reports progress and commits the file after the loop.
 * Each frame's time goes through TimeOf and its bytes through FrameBytesFor before its record is
 * appended.
 */
#include "output/save_formats.h"

#include <algorithm>
#include <vector>

#include "capture/bytes.h"
#include "capture/capture_writers.h"
#include "capture/pcap_format.h"
#include "capture/input.h"
#include "output/output_file.h"

namespace kestle {

namespace {

// Only ASCII A–Z are lowered; every other byte, including non-ASCII letters, passes unchanged, so
// name and ending matches ignore case for ASCII letters only.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  // The size test comes first, so std::equal never reads past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWith(std::string_view name, std::string_view ending) {
  // Strictly longer: a name that is only the ending, such as ".pcap", does not match; at least one
  // character must come before it.
  return name.size() > ending.size() && SameText(name.substr(name.size() - ending.size()), ending);
}

// A frame's time as a UTC instant: as the file held it when it keeps one,
// else from the local time the grid shows (the inverse of the zone offset
// the readers apply, so that a reload shows the same time).
struct UtcTime {
  int64_t Seconds = 0;
  uint32_t Nanos = 0;
  // The pcapng writer counts nanoseconds when this is 9 and microseconds for any other value.
  uint8_t Digits = 6;
};
UtcTime TimeOf(CaptureInput& in, const SaveFrameRef& f, const FrameHeaderRec& h) {
  // A nonzero TimeDigits means the frame header keeps the file's own UTC time; the nanoseconds are
  // clamped below one second.
  if (h.TimeDigits != 0)
    return {h.UtcSeconds, std::min<uint32_t>(h.Nanos, 999999999), h.TimeDigits};
  const int64_t local = f.Seconds;
  int64_t utc = local;
  // Each pass removes from the local time the gap LocalSeconds reports at the current guess. With
  // a constant gap of 3600, local 10000 gives 6400 after the first pass and stays 6400 after the
  // second. The second pass measures the gap at the corrected instant rather than at the local
  // time.
  for (int i = 0; i < 2; ++i) utc = local + (utc - int64_t{in.LocalSeconds(utc)});
  // Times before the epoch become 0; microseconds are clamped to 999999 and then scaled, so Nanos
  // is in nanoseconds on both paths.
  return {std::max<int64_t>(utc, 0), std::min<uint32_t>(f.Micro, 999999) * 1000, 6};
}

// The frame's bytes as this file's little-endian order wants them.
std::span<const uint8_t> FrameBytesFor(const FrameDataRec& frame, std::vector<uint8_t>& scratch) {
  const std::span<const uint8_t> bytes = frame.View();
  // Only null-link frames read from a big-endian file are changed: their first four bytes are a
  // value in the source's byte order. Frames shorter than four bytes pass unchanged.
  if (frame.Header.LinkType != pcapfile::kLinkTypeNull || !frame.Header.BigEndian || bytes.size() < 4)
    return bytes;
  // The copy goes into the caller's reused buffer, so the returned span stays valid only until the
  // next call with the same scratch.
  scratch.assign(bytes.begin(), bytes.end());
  std::reverse(scratch.begin(), scratch.begin() + 4);
  return scratch;
}

// What the three writers share: the refusal of the open capture, the file,
// the loop over the frames with its progress, and the outcome.
template <typename Holds, typename Begin, typename WriteFrame>
SaveOutcome SaveLoop(CaptureInput& in, std::span<const SaveFrameRef> frames,
                     const std::string& target, const SaveProgress& progress, Holds holds,
                     Begin begin, WriteFrame write) {
  // Ok stays false on every early return; only a loop that ends with a committed file sets it.
  SaveOutcome out;
  // Writing over the file being read would destroy the frames the loop rereads from it.
  if (SameFile(target, in.FileName)) {
    out.Message = FileMessage(savemsg::kOpenCapture, target);
    return out;
  }
  OutputFile file;
  if (!file.Create(target)) {
    out.Message = FileMessage(savemsg::kCannotCreate, target, file.Error(), file.Refusal());
    return out;
  }
  // The header write's result is not checked here; it is judged with the rest by the Failed and
  // Commit test after the loop.
  begin(file);
  FrameDataRec frame;
  const uint32_t total = static_cast<uint32_t>(frames.size());
  for (const SaveFrameRef& f : frames) {
    // Frames the format cannot hold, such as another link type for pcap, are counted as skipped
    // and do not advance the progress count.
    if (!holds(f)) {
      ++out.Skipped;
      continue;
    }
    // A frame that cannot be reread ends the save at once with the input file's error, and Ok
    // stays false.
    if (!in.Reread(f.RecordPos, f.CapLen, frame)) {
      out.Message = FileMessage(msg::kReadError, in.FileName, in.File.Error());
      return out;
    }
    // A failed frame write ends the loop without counting that frame; the outcome then rests on
    // the Failed and Commit test below.
    if (!write(file, f, frame)) break;
    ++out.Written;
    // The total counts skipped frames too, so a pcap save with skipped frames never reports
    // Written equal to total. A false return cancels the save, yet the frames written so far are
    // still committed and Ok is set.
    if (progress && !progress(out.Written, total)) {
      out.Cancelled = true;
      break;
    }
  }
  if (file.Failed() || !file.Commit()) {
    out.Message = FileMessage(savemsg::kWriteError, target, file.Error());
    // Nothing usable was saved, so no frame is reported as written.
    out.Written = 0;
    return out;
  }
  out.Ok = true;
  return out;
}

// Whether a frame was read with nanosecond times (a pcap file of
// nanoseconds, a pcapng interface finer than microseconds). Only the open
// file tells, before any frame is read again.
bool SourceHasNanoseconds(const CaptureInput& in) {
  // A pcap file's header says whether its times are in nanoseconds.
  if (in.Format == CaptureFormat::Pcap) return in.PcapNano;
  if (in.Format != CaptureFormat::Pcapng) return false;
  return std::any_of(in.Pcapng.Interfaces.begin(), in.Pcapng.Interfaces.end(),
                     [](const PcapngInterface& i) {
                       // As in pcapng's if_tsresol option, the high bit selects powers of two and
                       // the low seven bits hold the exponent: base-10 exponent 9 counts as
                       // nanoseconds and 6 does not; a base-2 exponent counts only above 20.
                       const unsigned e = i.Resolution & 0x7F;
                       return (i.Resolution & 0x80) ? e > 20 : e > 6;
                     });
}

}  // namespace

std::optional<SaveFormat> ParseSaveFormat(std::string_view text) {
  // The comparison ignores ASCII case, so "PCAPNG" parses as Pcapng; any other text gives nullopt.
  for (SaveFormat f : {SaveFormat::Sniffer, SaveFormat::Pcap, SaveFormat::Pcapng})
    if (SameText(text, SaveFormatName(f))) return f;
  return std::nullopt;
}

std::string_view SaveFormatName(SaveFormat f) {
  switch (f) {
    case SaveFormat::Pcap:
      return "pcap";
    case SaveFormat::Pcapng:
      return "pcapng";
    case SaveFormat::Sniffer:
      break;
  }
  // Sniffer, and any value outside the enumeration, get this name.
  return "sniffer";
}

std::optional<SaveFormat> SaveFormatOfName(std::string_view fileName) {
  // Endings ignore ASCII case: "trace.PCAP" is Pcap, while "x.cap" matches no format.
  if (EndsWith(fileName, ".pcapng")) return SaveFormat::Pcapng;
  if (EndsWith(fileName, ".pcap")) return SaveFormat::Pcap;
  if (EndsWith(fileName, ".enc") || EndsWith(fileName, ".trc")) return SaveFormat::Sniffer;
  return std::nullopt;
}

PcapLinkChoice ChoosePcapLinkType(std::span<const SaveFrameRef> frames) {
  PcapLinkChoice c;
  // With no frames, the default choice is returned and Others is 0.
  if (frames.empty()) return c;
  // The first frame's link type wins even if it is not the most common one: types A, B, A, C give
  // A with Others 2.
  c.LinkType = frames.front().LinkType;
  for (const SaveFrameRef& f : frames)
    if (f.LinkType != c.LinkType) ++c.Others;
  return c;
}

SaveOutcome SaveAsPcap(CaptureInput& in, std::span<const SaveFrameRef> frames,
                       const std::string& target, const SaveProgress& progress) {
  // The holds lambda below skips exactly the frames counted in link.Others.
  const PcapLinkChoice link = ChoosePcapLinkType(frames);
  const bool nano = SourceHasNanoseconds(in);
  // The lambdas capture these buffers by reference; that is sound because SaveLoop finishes before
  // this function returns.
  std::vector<uint8_t> record, scratch;
  return SaveLoop(
      in, frames, target, progress,
      [&](const SaveFrameRef& f) { return f.LinkType == link.LinkType; },
      [&](OutputFile& file) {
        std::vector<uint8_t> h;
        AppendPcapFileHeader(h, nano, link.LinkType);
        file.Write(h.data(), h.size());
      },
      [&](OutputFile& file, const SaveFrameRef& f, const FrameDataRec& frame) {
        const UtcTime t = TimeOf(in, f, frame.Header);
        const std::span<const uint8_t> bytes = FrameBytesFor(frame, scratch);
        record.clear();
        // Seconds are clamped into the 32-bit pcap field. The fraction follows the header's flag:
        // Nanos 123456789 is written as 123456 when the file counts microseconds.
        AppendPcapRecord(record, static_cast<uint32_t>(std::clamp<int64_t>(t.Seconds, 0, UINT32_MAX)),
                         nano ? t.Nanos : t.Nanos / 1000, bytes, WireLength(frame.Header));
        return file.Write(record.data(), record.size());
      });
}

SaveOutcome SaveAsPcapng(CaptureInput& in, std::span<const SaveFrameRef> frames,
                         const std::string& target, const SaveProgress& progress) {
  // The writer describes one pcapng interface for each distinct link type, snap length and time
  // digits; an interface's index in the vector is its id.
  struct Interface {
    uint16_t LinkType;
    uint32_t SnapLength;
    uint8_t Digits;
  };
  std::vector<Interface> interfaces;
  std::vector<uint8_t> block, scratch;
  return SaveLoop(
      in, frames, target, progress, [](const SaveFrameRef&) { return true; },
      [&](OutputFile& file) {
        std::vector<uint8_t> h;
        AppendPcapngSectionHeader(h);
        file.Write(h.data(), h.size());
      },
      [&](OutputFile& file, const SaveFrameRef& f, const FrameDataRec& frame) {
        const FrameHeaderRec& h = frame.Header;
        const UtcTime t = TimeOf(in, f, h);
        const auto known =
            std::find_if(interfaces.begin(), interfaces.end(), [&](const Interface& i) {
              return i.LinkType == h.LinkType && i.SnapLength == h.SnapLength &&
                     i.Digits == t.Digits;
            });
        // When no interface matches, id equals the vector's size, which is the index the push_back
        // below gives the new interface.
        const uint32_t id = static_cast<uint32_t>(known - interfaces.begin());
        block.clear();
        if (known == interfaces.end()) {
          // An interface is described before its first frame.
          interfaces.push_back({h.LinkType, h.SnapLength, t.Digits});
          // The interface block goes into the same buffer ahead of the packet block, so both are
          // written with one Write.
          AppendPcapngInterface(block, h.LinkType, h.SnapLength, t.Digits);
        }
        const std::span<const uint8_t> bytes = FrameBytesFor(frame, scratch);
        // Counts the time in the interface's units. With Digits 9: seconds × 1000000000 + Nanos.
        // Otherwise microseconds, e.g. 2 s with Nanos 500000000 gives 2 × 1000000 + 500000 =
        // 2500000.
        const uint64_t units = static_cast<uint64_t>(std::max<int64_t>(t.Seconds, 0)) *
                                   (t.Digits == 9 ? 1000000000u : 1000000u) +
                               (t.Digits == 9 ? t.Nanos : t.Nanos / 1000);
        AppendPcapngPacket(block, id, units, bytes, WireLength(h));
        return file.Write(block.data(), block.size());
      });
}

std::string_view SaveFormatCaption(SaveFormat f) {
  // Only Sniffer has a caption apart from its format name.
  return f == SaveFormat::Sniffer ? "Network Sniffer" : SaveFormatName(f);
}

std::string NameDisagreesQuestion(SaveFormat byName, SaveFormat chosen) {
  return "The file name asks for a " + std::string(SaveFormatCaption(byName)) +
         " file, but the file type chosen is " + std::string(SaveFormatCaption(chosen)) +
         ". Save it as a " + std::string(SaveFormatCaption(byName)) + " file?";
}

std::string PcapLeavesOutQuestion(uint32_t others) {
  return "A pcap file holds frames of one link type: " + std::to_string(others) +
         " frame(s) of another link type would not be saved. Save a pcapng file instead, which "
         "holds them all?";
}

SaveOutcome SaveFrames(SaveFormat format, CaptureInput& in, std::span<const SaveFrameRef> frames,
                       const std::string& target, const SaveProgress& progress) {
  // There is no default branch: Sniffer, and any value outside the enumeration, go to
  // SaveAsSniffer after the switch.
  switch (format) {
    case SaveFormat::Pcap:
      return SaveAsPcap(in, frames, target, progress);
    case SaveFormat::Pcapng:
      return SaveAsPcapng(in, frames, target, progress);
    case SaveFormat::Sniffer:
      break;
  }
  return SaveAsSniffer(in, frames, target, progress);
}

}  // namespace kestle
