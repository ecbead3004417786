#include "engine/session.h"

#include <algorithm>
#include <new>

#include "config/environment.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "engine/station_queue.h"
#include "engine/summary.h"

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
  // What a frame costs in the tables that grow with the load: its entry
  // and its stream beside it.
  static constexpr uint64_t kEntryBytes = sizeof(FrameTabRec) + sizeof(FrameStreamRef);

 public:
  explicit SummarySink(CaptureSession& s)
      : s_(s), queue_(s.Nodes), c_(s.Paths, s.Nodes, s.States, s.Env) {
    // The stations named for later are registered on a second core,
    // beside the summary pass.
    queue_.Beside();
    c_.NameStationsWith(&queue_);
  }
  // The stations the last frames named are registered before the load's
  // end is seen.
  ~SummarySink() override { c_.ResolveStations(); }
  SummarySink(const SummarySink&) = delete;
  SummarySink& operator=(const SummarySink&) = delete;

  void Reserve(uint64_t n, uint64_t memoryLimit) override {
    c_.ResolveStations();
    n = std::min<uint64_t>(n + 1, memoryLimit / kEntryBytes / 2);
    try {
      s_.FrameTable.reserve(n);
      s_.FrameOrder.reserve(n);
      s_.FrameStreams.reserve(n);
    } catch (const std::bad_alloc&) {
      // Only a hint: the table grows as it must.
    }
  }

  // Entry 0 is none: the table's room holds one frame less than entries.
  uint64_t Room() const override { return std::max<uint64_t>(s_.FrameTable.capacity(), 1) - 1; }

  bool Grow(uint64_t memoryLimit) override {
    const uint64_t capacity = s_.FrameTable.capacity();
    const uint64_t next = PlannedCapacity(capacity, kEntryBytes, memoryLimit);
    if (next <= capacity) return false;
    // Stations still to be registered point into the table, which moves.
    c_.ResolveStations();
    try {
      s_.FrameTable.reserve(next);
      s_.FrameStreams.reserve(next);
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
    if (s_.FrameTable.size() != n || s_.FrameOrder.size() != n || s_.FrameStreams.size() != n) {
      s_.FrameTable.resize(n);
      s_.FrameOrder.resize(n);
      s_.FrameStreams.resize(n);
    }
    s_.FrameTable.emplace_back();
    s_.FrameOrder.push_back(n);
    ProcessFrame(s_, c_, frame);
    s_.FrameStreams.push_back(c_.Stream);
  }

 private:
  CaptureSession& s_;
  StationQueue queue_;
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
    : Env(env), Input(notifier), States(UnitStateTable()) {
  ResetTables();
}

CaptureSession::~CaptureSession() = default;

void CaptureSession::ResetTables() {
  FrameTable.clear();
  FrameTable.shrink_to_fit();
  FrameTable.resize(1);
  FrameStreams.clear();
  FrameStreams.shrink_to_fit();
  FrameStreams.resize(1);
  Times.Clear();
  FrameOrder.SetIdentity(0);
  FrameCount = VisibleCount = SelectedFrame = 0;
  Descriptions.Clear();
  Paths.Clear();
  Nodes.Clear();
  States.Clear();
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
  FrameStreams.resize(FrameCount + 1);
  VisibleCount = FrameCount;
  if (Nodes.NodeCount() != 0) Nodes.SortNodes();
  // What only speeds up registering stations and adding Descriptions is
  // let go of: the load is over (one added later is stored all the same).
  Nodes.ReleaseCaches();
  Descriptions.ReleaseIndex();
  ReturnFreedMemory();
  return true;
}

uint32_t CaptureSession::ReadFrame(uint32_t n, FrameDataRec& out) {
  if (n < 1 || n > FrameCount || !Input.File.IsOpen()) {
    out.Clear();
    return 0;
  }
  const FrameTabRec& rec = FrameTable[n];
  if (!Input.Reread(rec.RecordPos, rec.CapLen, out)) {
    Input.Notify(msg::kReadError);
    return 0;
  }
  return out.Size();
}

}  // namespace kestle
