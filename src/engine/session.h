// One open capture as the program shows it: the capture input (the file,
// its format, the frame read last), the frame table filled by the summary
// pass with its view order and Descriptions, and the registries that pass
// fills.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/input.h"
#include "decode/context.h"
#include "decode/conversations.h"
#include "decode/frame_table.h"
#include "decode/registry.h"
#include "decode/stringpool.h"
#include "decode/unit_state.h"

namespace kestle {

struct Environment;

// For a program that loads captures, called before it starts a thread:
// every thread allocates from the one heap. The load registers stations on
// a thread beside it, and what such a thread frees lies in a heap of its
// own, which the end of the load cannot hand back to the system.
void ShareOneHeap();

class CaptureSession {
 public:
  CaptureSession(const Environment& env, Notifier& notifier);
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // Opens, detects and loads a capture with the load settings of the
  // environment, decoding every frame for its summary. True when frames
  // were loaded (the file then stays open for re-reading frames).
  bool OpenSnifferFile(const std::string& name, LoadObserver* observer = nullptr);
  // Closes the file and empties every table.
  void Close();

  // Reads frame n (1..FrameCount) again into `out`, the caller's own, and
  // returns its captured length. 0 (`out` emptied) when n is no frame, and
  // 0 and a message when the record cannot be read or no longer matches
  // the frame table.
  uint32_t ReadFrame(uint32_t n, FrameDataRec& out);
  // The same, into a buffer of its own.
  FrameDataRec ReadFrame(uint32_t n) {
    FrameDataRec out;
    ReadFrame(n, out);
    return out;
  }

  // The arrival of frame n (1..FrameCount); 0 for no frame.
  FrameArrival Arrival(uint32_t frame) const {
    return frame >= 1 && frame <= FrameCount && frame < FrameTable.size()
               ? Times.Get(frame, FrameTable[frame])
               : FrameArrival{};
  }
  std::string_view Description(uint32_t frame) const {
    return frame >= 1 && frame <= FrameCount ? Descriptions.Get(FrameTable[frame].Description)
                                             : std::string_view{};
  }
  bool FileOpen() const { return Input.FileOpen; }
  const std::string& FileName() const { return Input.FileName; }
  CaptureFormat Format() const { return Input.Format; }

  const Environment& Env;
  CaptureInput Input;

  // ---- frame table (1-based; entry 0 unused)
  std::vector<FrameTabRec> FrameTable;
  FrameTimes Times;  // the entries' arrival times
  uint32_t FrameCount = 0;
  FrameOrderTable FrameOrder;  // row + 1 -> frame number
  uint32_t VisibleCount = 0;
  uint32_t SelectedFrame = 0;
  StringPool Descriptions;

  // The stream each frame belongs to (entry 0 unused), beside the table.
  std::vector<FrameStreamRef> FrameStreams;
  FrameStreamRef StreamOf(uint32_t frame) const {
    return frame < FrameStreams.size() ? FrameStreams[frame] : FrameStreamRef{};
  }

  // ---- registries
  ProtocolPathTable Paths;
  NodeRegistry Nodes;
  // The state each stateful unit keeps across frames (TCP streams and
  // sessions, TFTP transfers, ...), a slot per unit.
  UnitStates States;

 private:
  class SummarySink;
  void ResetTables();
};

// A decode over the tables of a capture session: a frame shown, printed
// or searched.
class SessionContext : public DecodeContext {
 public:
  SessionContext(CaptureSession& s, const Environment& env)
      : DecodeContext(s.Paths, s.Nodes, s.States, env) {}
};

// The load settings of the environment.
LoadOptions LoadOptionsOf(const Environment& env);

}  // namespace kestle
