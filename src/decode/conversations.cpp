#include "decode/conversations.h"

#include <cstring>

namespace kestle {

uint64_t ConversationTable::Hash(const EndpointRec& a, const EndpointRec& b) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  };
  for (const EndpointRec* e : {&a, &b}) {
    uint64_t lo, hi;
    std::memcpy(&lo, e->Addr.data(), 8);
    std::memcpy(&hi, e->Addr.data() + 8, 8);
    mix(lo);
    mix(hi);
    mix((uint64_t{e->Version} << 16) | e->Port);
  }
  return h;
}

void ConversationTable::Place(uint64_t hash, uint32_t item) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    if (slots_[i].Item == 0) {
      slots_[i] = {static_cast<uint32_t>(hash >> 32), item};
      return;
    }
  }
}

uint32_t ConversationTable::Find(const EndpointRec& src, const EndpointRec& dst, uint32_t frame,
                                 bool add, bool& fromA) {
  // The hash of the ends in their order, so that both directions meet.
  const bool srcFirst = src <= dst;
  const EndpointRec& lo = srcFirst ? src : dst;
  const EndpointRec& hi = srcFirst ? dst : src;
  const uint64_t hash = Hash(lo, hi);
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i].Item != 0; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.Tag != tag) continue;
      const ConversationRec& r = items_[slot.Item - 1];
      if (r.A == src && r.B == dst) {
        fromA = true;
        return slot.Item - 1;
      }
      if (r.A == dst && r.B == src) {
        fromA = false;
        return slot.Item - 1;
      }
    }
  }
  fromA = true;
  if (!add || items_.size() >= UINT32_MAX - 1) return kNone;
  items_.push_back({frame, src, dst});
  const auto n = static_cast<uint32_t>(items_.size());
  if (size_t{n} * 2 > slots_.size()) {
    // Grown to keep at most half the slots in use; every item placed again.
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, Slot{});
    for (uint32_t k = 1; k <= n; ++k) {
      const ConversationRec& r = items_[k - 1];
      Place(r.A <= r.B ? Hash(r.A, r.B) : Hash(r.B, r.A), k);
    }
  } else {
    Place(hash, n);
  }
  return n - 1;
}

}  // namespace kestle
