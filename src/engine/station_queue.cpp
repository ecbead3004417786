/*
 * Buffers the stations named during the summary pass in fixed batches and registers them in naming
 * order, either inline or on one worker thread. Add fills the current batch. The first full batch
 * is registered inline by HandOver, which may also start the worker; from then on, full batches
 * are queued in ready_ and registered ones are reused from free_. Work takes batches in FIFO order
 * under mutex_ and counts them in registered_. Finish waits until that count reaches handed_,
 * which is what lets Settle give the registry back.
 */
#include "engine/station_queue.h"

#include <system_error>

namespace kestle {

StationQueue::~StationQueue() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // stop_ is set under the lock so the worker cannot miss it between its check and its wait.
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

StationQueue::Batch* StationQueue::Make() {
  // Left uninitialised: a batch is read up to its count only.
  made_.push_back(std::unique_ptr<Batch>(new Batch));
  return made_.back().get();
}

void StationQueue::HandOver() {
  if (!filling_) {
    filling_ = Make();
    return;
  }
  if (!thread_.joinable()) {
    // The first full batch, and every later one when no worker was started, is registered on this
    // thread and then refilled in place.
    Register(*filling_);
    filling_->Count = 0;
    if (beside_ && std::thread::hardware_concurrency() > 1) {
      try {
        thread_ = std::thread(&StationQueue::Work, this);
      } catch (const std::system_error&) {
        // No thread to be had: the batches are registered here.
        beside_ = false;
      }
    }
    return;
  }
  Batch* next = nullptr;
  {
    std::unique_lock lock(mutex_);
    ready_.push_back(filling_);
    ++handed_;
    // Once kMaxBatches exist and none is free, the summary pass waits for the worker to finish
    // one, which caps memory at 256 batches of 4096 stations.
    if (free_.empty() && made_.size() >= kMaxBatches)
      done_.wait(lock, [&] { return !free_.empty(); });
    if (!free_.empty()) {
      next = free_.back();
      free_.pop_back();
    }
  }
  work_.notify_one();
  filling_ = next ? next : Make();
  filling_->Count = 0;
}

void StationQueue::Finish() {
  if (!thread_.joinable()) {
    Register(*filling_);
    filling_->Count = 0;
    return;
  }
  // A partly filled batch is queued like a full one, so registration keeps the naming order.
  if (filling_->Count != 0) HandOver();
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return registered_ == handed_; });
  // seen_ records the count so that a later Settle with nothing new skips Finish.
  seen_ = registered_;
}

void StationQueue::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || !ready_.empty(); });
    // Stopped with nothing left to register.
    if (ready_.empty()) return;
    Batch* b = ready_.front();
    ready_.pop_front();
    // The lock is released while registering so the summary pass can queue batches and take free
    // ones meanwhile.
    lock.unlock();
    Register(*b);
    lock.lock();
    free_.push_back(b);
    ++registered_;
    done_.notify_all();
  }
}

void StationQueue::Register(Batch& b) {
  // The entries a registration looks at first, asked of memory this many
  // stations ahead.
  constexpr size_t kAhead = 8;
  const auto prefetch = [this](const Station& s) {
    if (s.What == Kind::IPv4 && s.NamesMac)
      nodes_.Prefetch(s.Mac, s.IPv4);
    else if (s.What == Kind::IPv6)
      nodes_.PrefetchIPv6(s.NamesMac ? s.Mac : nullptr, s.Addr);
  };
  const size_t n = b.Count;
  // The entries of the first kAhead stations are requested first; then, at station i, those of
  // station i + 8 are, so the registry's cache misses overlap with the work.
  for (size_t i = 0; i < n && i < kAhead; ++i) prefetch(b.Stations[i]);
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) prefetch(b.Stations[i + kAhead]);
    Register(b.Stations[i]);
  }
}

void StationQueue::Register(const Station& s) { RegisterNamedStation(nodes_, s); }

}  // namespace kestle
