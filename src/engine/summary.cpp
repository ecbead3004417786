/*
 * Runs a frame's summary decode during the load, walks loaded frames again for taps, and picks a
 * frame's grid colour. ProcessFrame fills the entry at FrameCount, which the sink has already
 * advanced and sized. It then runs the link unit's summary with c.Rec pointing at that entry, so
 * decoders write its protocol and stations into it. FrameWalker repeats that decode over a reread
 * frame with its own registries and unit states, so nothing the load built is changed.
 * GetProtocolColour climbs the protocol path from the frame's entry to the first protocol that has
 * a colour.
 */
#include "engine/summary.h"

#include <cstring>

#include "config/environment.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/protocol_ids.h"
#include "engine/session.h"

namespace kestle {

void ProcessFrame(CaptureSession& s, DecodeContext& c, const CapturedFrame& f) {
  const FrameHeaderRec& h = f.Header;
  FrameTabRec& rec = s.FrameTable[s.FrameCount];
  // Starting from an empty entry makes fields no decoder writes, such as SrcNode and DstNode, read
  // as 0 below.
  rec = FrameTabRec{};

  rec.RelTime = f.RelTime;
  rec.RecordPos = f.RecordPos;
  s.Times.Set(s.FrameCount, rec, f.Seconds, f.Micro);
  rec.CapLen = h.Size;
  rec.TrueLen = h.TrueSize != 0 ? h.TrueSize : h.Size;
  rec.LinkType = h.LinkType;
  rec.BigEndian = h.BigEndian ? 1 : 0;

  c.FrameProtocol = 0;
  c.Stream = {};
  const uint8_t* bytes = f.Bytes.data();
  const LinkTypeEntry* link = LinkTypeOf(h.LinkType);
  // A frame of a link type with no entry, or one shorter than the link's minimum, is not decoded
  // and gets only the unknown protocol path.
  if (link && f.Bytes.size() >= link->MinLength) {
    c.FrameNo = s.FrameCount;
    c.Rec = &rec;
    c.Tree = nullptr;
    c.Desc.clear();
    c.ViewFrame(bytes, static_cast<uint32_t>(f.Bytes.size()));
    c.LinkType = h.LinkType;
    c.LinkBigEndian = h.BigEndian;
    const bool ethernet = h.LinkType == kLinkEthernet;
    // For Ethernet the first six bytes, the destination MAC, are copied before the decode.
    if (ethernet) std::memcpy(c.DstMac, bytes, 6);
    CallSummary(c, &link->Unit);
    // A frame whose link unit hands nothing on is of an unknown protocol.
    if (c.FrameProtocol == 0 || IsLinkUnit(s.Paths.ProtocolOf(c.FrameProtocol)))
      c.SetProtocol(ProtoUnknown);
    // The entry keeps what Descriptions.Add returns for the text the decoders built in c.Desc.
    rec.Description = s.Descriptions.Add(c.Desc);
    rec.Protocol = c.FrameProtocol;
    // Stations by their MAC addresses when nothing above named them; a
    // link without MAC addresses names only those it has.
    if (rec.SrcNode == 0 && c.NamesMac(c.SrcMac)) c.RegisterMacLater(&rec.SrcNode, c.SrcMac);
    if (rec.DstNode == 0 && c.NamesMac(c.DstMac)) c.RegisterMacLater(&rec.DstNode, c.DstMac);
    // Rec is cleared because it points into FrameTable, which may move when the sink grows the
    // table.
    c.Rec = nullptr;
  } else {
    // Extend(0, ProtoUnknown) gives a path holding the unknown protocol alone, from the root.
    rec.Protocol = s.Paths.Extend(0, ProtoUnknown);
  }
}

FrameWalker::FrameWalker(CaptureSession& s, const TapSet& taps)
    : s_(s), taps_(taps), states_(UnitStateTable()), c_(paths_, nodes_, states_, s.Env) {}

bool FrameWalker::Walk(uint32_t n) {
  if (n < 1 || n > s_.FrameCount) return false;
  const FrameTabRec& rec = s_.FrameTable[n];
  // As in the tree pass, a 0 from ReadFrame is a failure only when bytes were captured.
  if (s_.ReadFrame(n, frame_) == 0 && rec.CapLen != 0) return false;
  const LinkTypeEntry* link = LinkTypeOf(rec.LinkType);
  // A frame that was read but cannot be decoded still counts as walked.
  if (!link || frame_.Size() < link->MinLength) return true;
  // No entry is filled: the stations, ports and sessions stay the load's.
  c_.FrameNo = n;
  c_.Rec = nullptr;
  c_.Tree = nullptr;
  c_.Desc.clear();
  c_.FrameProtocol = 0;
  c_.ViewFrame(frame_.Bytes.data(), frame_.Size());
  c_.LinkType = rec.LinkType;
  c_.LinkBigEndian = rec.BigEndian != 0;
  if (rec.LinkType == kLinkEthernet) std::memcpy(c_.DstMac, frame_.Bytes.data(), 6);
  // Taps points at the caller's set only during this decode and is cleared afterwards.
  c_.Taps = &taps_;
  CallSummary(c_, &link->Unit);
  c_.Taps = nullptr;
  return true;
}

uint32_t GetProtocolColour(const CaptureSession& s, uint32_t frame) {
  // 0 means no colour: grid colouring is off or the frame number is out of range.
  if (!s.Env.settings.ColourGrid || frame < 1 || frame > s.FrameCount) return 0;
  uint32_t p = s.FrameTable[frame].Protocol;
  // Each entry's parent was added before it, so the walk always ends.
  while (p != 0 && p <= s.Paths.Count()) {
    const ProtocolPathRec& r = s.Paths[p];
    if (r.Protocol == 0) return 0;
    const uint32_t colour = s.Env.Protocols.Colour(r.Protocol);
    if (colour != kWhite) return colour;
    if (r.Parent >= p) return 0;
    p = r.Parent;
  }
  return 0;
}

}  // namespace kestle
