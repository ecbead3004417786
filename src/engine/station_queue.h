// The stations the summary pass names, registered a little later in the
// order they were named, so that each gets the number registering it at
// once would have given it.
//
// They are registered a batch at a time, the registry's entries for a
// station asked of memory a few stations ahead. Once the load asks for it
// (Beside) and the machine has a second core, full batches are registered
// on a thread of their own while the summary pass goes on: on a capture
// with hundreds of thousands of stations, the registry's look-ups miss the
// caches and would otherwise hold up every frame. Until Settle() returns,
// nothing but the queue may touch the registry or the numbers it writes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "decode/registry.h"
#include "decode/station_names.h"

namespace kestle {

class StationQueue final : public StationNamer {
 public:
  using Kind = NamedStation::Kind;
  using Station = NamedStation;

  explicit StationQueue(NodeRegistry& nodes) : nodes_(nodes) {}
  // Registers what was handed to the thread; what was not is dropped.
  ~StationQueue() override;
  StationQueue(const StationQueue&) = delete;
  StationQueue& operator=(const StationQueue&) = delete;

  // Full batches go to a thread of their own from the second one on (when
  // there is a second core); the first is registered here.
  void Beside() { beside_ = true; }
  // The next station, to be filled in by the caller.
  Station& Add() {
    if (!filling_ || filling_->Count == kBatch) HandOver();
    return filling_->Stations[filling_->Count++];
  }
  void Later(const NamedStation& s) override { Add() = s; }
  // Registers every station named so far; on return the registry and the
  // numbers written are the caller's again.
  void Settle() override {
    if (filling_ && (filling_->Count != 0 || seen_ != handed_)) Finish();
  }

 private:
  static constexpr size_t kBatch = 4096;
  // Batches made at most: while stations are new to the registry, it
  // registers them more slowly than the summary pass names them, and the
  // batches waiting to be registered pile up (about a hundred at four
  // million frames with 400,000 stations).
  static constexpr size_t kMaxBatches = 256;
  struct Batch {
    Station Stations[kBatch];
    size_t Count = 0;
  };
  // Registers the batch being filled, or hands it to the thread; then
  // makes the next one ready to fill.
  void HandOver();
  void Finish();
  Batch* Make();
  void Register(Batch& b);
  void Register(const Station& s);
  void Work();

  NodeRegistry& nodes_;
  bool beside_ = false;
  std::vector<std::unique_ptr<Batch>> made_;
  Batch* filling_ = nullptr;
  uint64_t handed_ = 0;  // batches handed to the thread
  uint64_t seen_ = 0;    // of those, registered as last seen

  // Shared with the thread.
  std::mutex mutex_;
  std::condition_variable work_;  // a batch was handed over, or stop
  std::condition_variable done_;  // a batch was registered
  std::deque<Batch*> ready_;      // handed over, in order
  // Registered, to be filled again: the last one first, while its memory
  // is in the caches (so only as many are ever touched as wait at once).
  std::vector<Batch*> free_;
  uint64_t registered_ = 0;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is built
};

}  // namespace kestle
