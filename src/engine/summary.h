// The summary pass: every frame is decoded once while the file loads to
// fill its frame table entry (Description, protocol stack, stations, ports).
#pragma once

#include <cstdint>

#include "capture/frame.h"
#include "decode/context.h"
#include "decode/registry.h"
#include "decode/unit_state.h"

namespace kestle {

class CaptureSession;
struct CapturedFrame;

// Fills entry FrameCount of the frame table from a frame as the capture
// input hands it on, decoding it with `c`.
void ProcessFrame(CaptureSession& s, DecodeContext& c, const CapturedFrame& f);

// Walks frames of a session again as the summary pass does, publishing
// what the units find to the listeners of `taps` (the TCP segments, UDP
// datagrams and IP fragments of the frame): the way to what lies in a
// frame without a second walk of the headers. The walk has tables and unit
// state of its own, so the session's stay as they are; a unit's state sees
// only the frames walked, in the order walked.
class FrameWalker {
 public:
  FrameWalker(CaptureSession& s, const TapSet& taps);
  // Reads frame n again and walks it; false when it cannot be read.
  bool Walk(uint32_t n);

 private:
  CaptureSession& s_;
  const TapSet& taps_;
  ProtocolPathTable paths_;
  NodeRegistry nodes_;
  UnitStates states_;
  DecodeContext c_;
  FrameDataRec frame_;
};

// Colour of a grid row's text: the innermost coloured protocol of the
// frame's stack, 0 (black) when none or when ColourGrid is off.
uint32_t GetProtocolColour(const CaptureSession& s, uint32_t frame);

}  // namespace kestle
