#include "decode/frame_table.h"

#include <algorithm>
#include <cmath>

namespace kestle {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
// The difference an entry holds, in ten bits of two's complement.
constexpr int64_t kLeastDiff = -512, kMostDiff = 511;

// The entry's time since the first frame in whole microseconds, rounded;
// 0 for a time no clock gives (not finite, or beyond 30,000 years).
int64_t RelMicros(double rel) {
  return std::isfinite(rel) && std::fabs(rel) < 1e12 ? std::llround(rel * 1e6) : 0;
}

// Orders the arrivals kept apart by their frames, for the searches.
constexpr auto kBeforeFrame = [](const auto& a, uint32_t frame) { return a.Frame < frame; };

}  // namespace

const FrameTimes::Base* FrameTimes::BaseOf(uint32_t frame) const {
  if (bases_.empty() || frame < bases_.front().First) return nullptr;
  if (bases_.size() == 1) return &bases_.front();
  const auto after = std::upper_bound(bases_.begin(), bases_.end(), frame,
                                      [](uint32_t f, const Base& b) { return f < b.First; });
  return &*(after - 1);
}

void FrameTimes::Set(uint32_t frame, FrameTabRec& r, uint32_t seconds, uint32_t micro) {
  r.TimeApart = 0;
  r.TimeDiff = 0;
  const auto apart = std::lower_bound(apart_.begin(), apart_.end(), frame, kBeforeFrame);
  if (apart != apart_.end() && apart->Frame == frame) apart_.erase(apart);
  const bool later = frame > last_;
  last_ = std::max(last_, frame);
  if (micro < kMicrosPerSecond) {
    const int64_t local = int64_t{seconds} * kMicrosPerSecond + micro;
    const int64_t rel = RelMicros(r.RelTime);
    if (const Base* b = BaseOf(frame)) {
      const int64_t diff = local - b->Micros - rel;
      if (diff >= kLeastDiff && diff <= kMostDiff) {
        r.TimeDiff = static_cast<uint64_t>(diff) & 0x3FF;
        return;
      }
    }
    // A new base from this frame on: no entry after it takes its time yet.
    if (later) {
      bases_.push_back({frame, local - rel});
      return;
    }
  }
  r.TimeApart = 1;
  apart_.insert(std::lower_bound(apart_.begin(), apart_.end(), frame, kBeforeFrame),
                {frame, {seconds, micro}});
}

FrameArrival FrameTimes::Get(uint32_t frame, const FrameTabRec& r) const {
  if (r.TimeApart) {
    const auto a = std::lower_bound(apart_.begin(), apart_.end(), frame, kBeforeFrame);
    return a != apart_.end() && a->Frame == frame ? a->Time : FrameArrival{};
  }
  const Base* b = BaseOf(frame);
  if (!b) return {};
  const int64_t diff = r.TimeDiff > kMostDiff ? int64_t(r.TimeDiff) - 1024 : int64_t(r.TimeDiff);
  const int64_t local = b->Micros + RelMicros(r.RelTime) + diff;
  if (local < 0 || local / kMicrosPerSecond > UINT32_MAX) return {};
  return {static_cast<uint32_t>(local / kMicrosPerSecond),
          static_cast<uint32_t>(local % kMicrosPerSecond)};
}

void FrameTimes::Clear() {
  bases_.clear();
  bases_.shrink_to_fit();
  apart_.clear();
  apart_.shrink_to_fit();
  last_ = 0;
}

}  // namespace kestle
