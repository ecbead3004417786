#include "decode/session.h"

#include <algorithm>
#include <new>

#include "decode/config/environment.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/summary.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestle {

namespace {
// Hands the pages of freed heap memory back to the system. The load grows
// its tables by doubling, and the heap keeps the pages of the smaller
// tables it let go of (a tenth of what a loaded capture holds) unless
// asked to return them.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
}  // namespace

void ShareOneHeap() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

// The sink of a session's load: every frame gets its frame table entry and
// the summary pass.
class CaptureSession::SummarySink final : public FrameSink {
 public:
  explicit SummarySink(CaptureSession& s) : s_(s), c_(s, s.Env) { c_.RegisterStationsBeside(); }
  // The stations the last frames named are registered before the load's
  // end is seen.
  ~SummarySink() override { c_.ResolveStations(); }
  SummarySink(const SummarySink&) = delete;
  SummarySink& operator=(const SummarySink&) = delete;

  void Reserve(uint64_t n, uint64_t memoryLimit) override {
    c_.ResolveStations();
    n = std::min<uint64_t>(n + 1, memoryLimit / sizeof(FrameTabRec) / 2);
    try {
      s_.FrameTable.reserve(n);
      s_.FrameOrder.reserve(n);
    } catch (const std::bad_alloc&) {
      // Only a hint: the table grows as it must.
    }
  }

  // Entry 0 is none: the table's room holds one frame less than entries.
  uint64_t Room() const override { return std::max<uint64_t>(s_.FrameTable.capacity(), 1) - 1; }

  bool Grow(uint64_t memoryLimit) override {
    const uint64_t capacity = s_.FrameTable.capacity();
    const uint64_t next = PlannedCapacity(capacity, sizeof(FrameTabRec), memoryLimit);
    if (next <= capacity) return false;
    // Stations still to be registered point into the table, which moves.
    c_.ResolveStations();
    try {
      s_.FrameTable.reserve(next);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  bool TakesLinkType(uint16_t linkType) const override { return DecodesLinkType(linkType); }

  void AddFrame(const CapturedFrame& frame) override {
    const uint32_t n = ++s_.FrameCount;
    // Stations still to be registered point into the frame table: they
    // are registered before it may move.
    if (s_.FrameTable.size() != n || s_.FrameTable.size() == s_.FrameTable.capacity())
      c_.ResolveStations();
    // The tables hold entries 0..n - 1 (a load starts from entry 0 alone).
    if (s_.FrameTable.size() != n || s_.FrameOrder.size() != n) {
      s_.FrameTable.resize(n);
      s_.FrameOrder.resize(n);
    }
    s_.FrameTable.emplace_back();
    s_.FrameOrder.push_back(n);
    ProcessFrame(s_, c_, frame);
  }

 private:
  CaptureSession& s_;
  DecodeContext c_;
};

LoadOptions LoadOptionsOf(const Environment& env) {
  LoadOptions o;
  o.MaxPackets = env.settings.MaxPackets;
  o.FirstFrame = env.settings.FirstFrame;
  o.UseZLib = env.settings.UseZLib;
  o.MemoryLimit = uint64_t{env.settings.MaxLoadMemory} << 20;
  return o;
}

CaptureSession::CaptureSession(const Environment& env, Notifier& notifier)
    : Env(env), Input(notifier) {
  ResetTables();
}

CaptureSession::~CaptureSession() = default;

void CaptureSession::ResetTables() {
  FrameTable.clear();
  FrameTable.shrink_to_fit();
  FrameTable.resize(1);
  Times.Clear();
  FrameOrder.SetIdentity(0);
  FrameCount = VisibleCount = SelectedFrame = 0;
  Descriptions.Clear();
  Paths.Clear();
  Nodes.Clear();
  Decoders.Clear();
}

void CaptureSession::Close() {
  Input.Close();
  ResetTables();
}

bool CaptureSession::OpenSnifferFile(const std::string& name, LoadObserver* observer) {
  Close();
  bool loaded;
  {
    // The summary pass's decode buffer lives for the load only.
    auto sink = std::make_unique<SummarySink>(*this);
    loaded = Input.Load(name, LoadOptionsOf(Env), *sink, observer);
  }
  if (!loaded) {
    // A failed load leaves nothing behind for the next open.
    Close();
    ReturnFreedMemory();
    return false;
  }
  // The room reserved beyond the last frame was never written, so it holds
  // no memory; handing it back would copy both tables and, while copying,
  // hold them twice (the load's peak).
  FrameTable.resize(FrameCount + 1);
  FrameOrder.resize(FrameCount + 1);
  VisibleCount = FrameCount;
  if (Nodes.NodeCount() != 0) Nodes.SortNodes();
  // What only speeds up registering stations and adding Descriptions is
  // let go of: the load is over (one added later is stored all the same).
  Nodes.ReleaseCaches();
  Descriptions.ReleaseIndex();
  ReturnFreedMemory();
  return true;
}

uint32_t CaptureSession::ReadFrame(uint32_t n) {
  if (n < 1 || n > FrameCount || !Input.File.IsOpen()) {
    Input.ForgetFrame();
    return 0;
  }
  const FrameTabRec& rec = FrameTable[n];
  if (!Input.Reread(rec.RecordPos) || Input.FrameHeader.Size != rec.CapLen) {
    Input.ForgetFrame();
    Input.Notify(msg::kReadError);
    return 0;
  }
  return Input.FrameHeader.Size;
}

}  // namespace kestle
