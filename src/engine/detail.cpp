/*
 * Rebuilds one frame's detail tree on demand. It rereads the frame from the capture, adds the
 * Frame item with its five information lines, then runs the link type's tree decoder with the
 * context pointed at the tree. The context is borrowed: BuildFrameTree sets FrameNo, Shown, Tree
 * and PrintMode for the decode. Afterwards it resets the layer and clears the tree pointers, but
 * keeps the frame's bytes so that ShownFrameBytes can hand them to the hex dump. Day names, month
 * names and number separators come from the environment's locale.
 */
#include "engine/detail.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <span>
#include <string>

#include "config/environment.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "engine/session.h"
#include "decode/text.h"
#include "decode/tree.h"

namespace kestle {

namespace {

// "Thu, Mar 14, 2021 09:20:00.274": the arrival time (seconds since 1970
// in local time, already) with the locale's day and month names.
std::string ArrivalTime(const LocaleInfo& locale, uint32_t seconds, uint32_t micro) {
  // gmtime_r is used because the stored seconds already hold local time; a second conversion would
  // shift them by the zone offset.
  const std::time_t t = seconds;
  struct tm tm {};
  gmtime_r(&t, &tm);
  char buf[96];
  // The modulo keeps a bad tm value from indexing past the seven day and twelve month names; micro
  // 274500 prints as 274 milliseconds.
  std::snprintf(buf, sizeof buf, "%s, %s %d, %04d %02d:%02d:%02d.%03u",
                locale.ShortDayNames[tm.tm_wday % 7].c_str(),
                locale.ShortMonthNames[tm.tm_mon % 12].c_str(), tm.tm_mday, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min, tm.tm_sec, (micro / 1000) % 1000);
  return buf;
}

// Seconds from the frame numbered one lower, with five decimals.
std::string TimeDelta(const LocaleInfo& locale, const CaptureSession& s, uint32_t n) {
  double delta = 0;
  // Frame 1 has no predecessor and shows 0.00000.
  if (n > 1) {
    const FrameArrival a = s.Arrival(n - 1);
    const FrameArrival b = s.Arrival(n);
    // Signed 64-bit differences let the microseconds borrow: from 10 s 900000 us to 11 s 100000 us
    // gives 1 - 0.8 = 0.2 s.
    delta = static_cast<double>(int64_t{b.Seconds} - int64_t{a.Seconds}) +
            static_cast<double>(int64_t{b.Micro} - int64_t{a.Micro}) / 1e6;
  }
  return FormatFixed(delta, 5, locale.DecimalSep);
}

}  // namespace

bool BuildFrameTree(CaptureSession& s, DecodeContext& c, DetailTree& tree, uint32_t n) {
  tree.Clear();
  FrameDataRec frame;
  const uint32_t len = s.ReadFrame(n, frame);
  // ReadFrame returns 0 both on failure and for a zero-length frame, so 0 counts as an error only
  // when the table says bytes were captured; LoadFrame(nullptr, 0) drops the previous frame's
  // bytes so ShownFrameBytes comes back empty.
  if (n < 1 || n > s.FrameCount || (len == 0 && s.FrameTable[n].CapLen != 0)) {
    // Nothing of a frame that could not be read, nor of the one before it.
    c.LoadFrame(nullptr, 0);
    return false;
  }
  const FrameHeaderRec& h = frame.Header;
  const FrameTabRec& rec = s.FrameTable[n];
  const FrameArrival arrival = s.Arrival(n);
  const LocaleInfo& locale = c.Env.Locale;

  c.LoadFrame(frame.Bytes.data(), frame.Size());
  c.FrameNo = n;
  // Rec stays null so the tree pass writes nothing into the frame table entry, while Shown gives
  // decoders read access to it.
  c.Rec = nullptr;
  c.Shown = &rec;
  c.Desc.clear();
  c.Tree = &tree;
  c.PrintMode = tree.PrintMode;

  // A header without a true size counts its captured size as the true one.
  const uint32_t trueLen = h.TrueSize != 0 ? h.TrueSize : h.Size;
  const int64_t shown = ShownFrameNumber(c.Set, n);
  DetailNode* top = AddField(
      c, nullptr,
      "Frame " + FormatThousands(static_cast<uint64_t>(shown), locale.ThousandsSep) +
          " (True Size: " + std::to_string(trueLen) + " captured: " + std::to_string(h.Size) + ")",
      0, 0, TreeImage::Frame);
  AddField(c, top, "Arrival Time - " + ArrivalTime(locale, arrival.Seconds, arrival.Micro), 0, 0);
  AddField(c, top, "Time delta from previous Packet - " + TimeDelta(locale, s, n), 0, 0);
  AddField(c, top, "Frame Number - " + std::to_string(n), 0, 0);
  AddField(c, top, "Packet Length - " + std::to_string(trueLen), 0, 0);
  AddField(c, top, "Capture Length - " + std::to_string(h.Size), 0, 0);

  c.LinkType = rec.LinkType;
  c.LinkBigEndian = rec.BigEndian != 0;
  // The link unit's items are added at the top level (parent nullptr), beside the Frame item.
  CallTree(c, LinkTypeUnit(rec.LinkType), nullptr);

  // Back to the first layer; the frame's bytes stay for the hex dump.
  c.PacketOffset = 0;
  // The layer is reset to the whole frame, and Tree and Shown are cleared because they point into
  // the caller's tree and the session's table.
  c.PacketLen = c.FrameLen;
  c.Tree = nullptr;
  c.Shown = nullptr;
  return true;
}

std::span<const uint8_t> ShownFrameBytes(const DecodeContext& c) {
  return {c.PacketBuf, c.FrameLen};
}

}  // namespace kestle
