/*
 * Finds or adds the conversation between two transport ends in an open-addressed table, the same
 * for either direction. KeyOf turns the ends into an order-free key and hash; Find probes slots
 * linearly from the hash and appends a new conversation when asked; Grow doubles the slots so at
 * most half are used.
 */
#include "decode/conversations.h"

#include <cstring>

namespace kestle {

namespace {

// One mixing step: xor the value in, multiply, fold the high bits down.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

// An IPv4 end as one number: the address above the port.
uint64_t Narrow(const EndpointRec& e) {
  return (uint64_t{e.Addr[0]} << 40) | (uint64_t{e.Addr[1]} << 32) | (uint64_t{e.Addr[2]} << 24) |
         (uint64_t{e.Addr[3]} << 16) | e.Port;
}

// The hash of an end of another version, and whether it orders first.
uint64_t WideHash(const EndpointRec& e) {
  uint64_t lo, hi;
  std::memcpy(&lo, e.Addr.data(), 8);
  std::memcpy(&hi, e.Addr.data() + 8, 8);
  return Mix(Mix(Mix(0x9E3779B97F4A7C15ull, lo), hi), (uint64_t{e.Version} << 16) | e.Port);
}

// What a look-up needs of two ends: either order gives the same key.
struct Key {
  bool Narrow;
  bool SrcIsLo;
  uint64_t Lo, Hi, Hash;
};
Key KeyOf(const EndpointRec& src, const EndpointRec& dst) {
  Key k;
  k.Narrow = src.Version == 4 && dst.Version == 4;
  if (k.Narrow) {
    const uint64_t a = Narrow(src), b = Narrow(dst);
    // Ordering the two numbers gives both directions the same Lo, Hi and hash; SrcIsLo keeps which
    // side the source is.
    k.SrcIsLo = a <= b;
    k.Lo = k.SrcIsLo ? a : b;
    k.Hi = k.SrcIsLo ? b : a;
    k.Hash = Mix(Mix(0x9E3779B97F4A7C15ull, k.Lo), k.Hi);
  } else {
    const uint64_t a = WideHash(src), b = WideHash(dst);
    k.SrcIsLo = a <= b;
    k.Lo = k.Hi = 0;
    // IPv6 or mixed ends keep no numbers: the ordered pair of their hashes gives the hash, and
    // Find compares the ends themselves.
    k.Hash = Mix(k.SrcIsLo ? a : b, k.SrcIsLo ? b : a);
  }
  return k;
}

}  // namespace

void ConversationTable::Place(const Slot& slot, uint64_t hash) {
  const size_t mask = slots_.size() - 1;
  // Always finds a free slot, since Grow keeps half empty; the size is a power of two, so the mask
  // wraps.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    if (!(slots_[i].Meta & kUsed)) {
      slots_[i] = slot;
      return;
    }
  }
}

void ConversationTable::Grow() {
  // Grown to keep at most half the slots in use; every slot placed again.
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  for (const Slot& s : old)
    if (s.Meta & kUsed) Place(s, KeyOf(items_[s.Item].A, items_[s.Item].B).Hash);
}

uint32_t ConversationTable::Number(const EndpointRec& src, const EndpointRec& dst,
                                   bool& fromA) const {
  // With add false Find changes nothing; the cast only lets this const call share it.
  const Found f = const_cast<ConversationTable*>(this)->Find(src, dst, 0, false);
  fromA = f.FromA;
  return f.Number;
}

void ConversationTable::Prefetch(const EndpointRec& src, const EndpointRec& dst) const {
  if (slots_.empty()) return;
  __builtin_prefetch(&slots_[KeyOf(src, dst).Hash & (slots_.size() - 1)]);
}

ConversationTable::Found ConversationTable::Find(const EndpointRec& src, const EndpointRec& dst,
                                                 uint32_t frame, bool add) {
  const Key k = KeyOf(src, dst);
  const bool narrow = k.Narrow, srcIsLo = k.SrcIsLo;
  const uint64_t lo = k.Lo, hi = k.Hi, hash = k.Hash;
  // A 29-bit tag from the hash's upper half; kFirstIsLo stays out of the comparison so either
  // direction matches.
  const uint32_t tag = static_cast<uint32_t>(hash >> 32) & kTagMask;
  const uint32_t kind = kUsed | (narrow ? 0 : kWide);
  if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i].Meta & kUsed; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if ((s.Meta & (kUsed | kWide | kTagMask)) != (kind | tag)) continue;
      if (narrow) {
        if (s.Lo != lo || s.Hi != hi) continue;
        // FromA holds when the source is on the same side, lower or higher, as the end that sent
        // first.
        return {s.Item, srcIsLo == ((s.Meta & kFirstIsLo) != 0), s.Values};
      }
      const ConversationRec& r = items_[s.Item];
      if (r.A == src && r.B == dst) return {s.Item, true, s.Values};
      if (r.A == dst && r.B == src) return {s.Item, false, s.Values};
    }
  }
  // Numbers stop below UINT32_MAX - 1, so none is kNone.
  if (!add || items_.size() >= UINT32_MAX - 1) return {};
  const auto n = static_cast<uint32_t>(items_.size());
  items_.push_back({frame, src, dst});
  // With 64 slots the 33rd conversation (n = 32) gives 66 > 64 and doubles them to 128 before it
  // is placed.
  if ((size_t{n} + 1) * 2 > slots_.size()) Grow();
  Slot s;
  s.Lo = lo;
  s.Hi = hi;
  s.Meta = kind | tag | (srcIsLo ? kFirstIsLo : 0);
  s.Item = n;
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].Meta & kUsed) i = (i + 1) & mask;
  slots_[i] = s;
  return {n, true, slots_[i].Values};
}

}  // namespace kestle
