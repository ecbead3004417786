// An open-addressing hash index from 64-bit keys to non-zero 32-bit table
// indexes (1-based table positions). The registries search it once or more
// per frame, so it keeps keys and values in one flat array: one cache line
// per probe instead of a node per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestle {

class FlatIndex {
 public:
  // The index stored for `key`, 0 when there is none.
  uint32_t Find(uint64_t key) const {
    if (slots_.empty()) return 0;
    for (size_t i = Slot(key);; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (e.value == 0) return 0;
      if (e.key == key) return e.value;
    }
  }
  // Asks memory for the slot a Find of `key` looks at first.
  void Prefetch(uint64_t key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Slot(key)]);
  }
  // Stores `value` (non-zero) for `key` unless the key is there already:
  // the first entry stays.
  void Insert(uint64_t key, uint32_t value) {
    // Grows once three quarters full: a probe still ends within a cache
    // line or two, and the empty slots a registry of hundreds of thousands
    // of stations carries are megabytes fewer than at half full.
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    for (size_t i = Slot(key);; i = (i + 1) & mask_) {
      Entry& e = slots_[i];
      if (e.value == 0) {
        e.key = key;
        e.value = value;
        ++count_;
        return;
      }
      if (e.key == key) return;
    }
  }
  void Clear() {
    slots_ = {};
    count_ = 0;
    mask_ = 0;
  }
  size_t Size() const { return count_; }
  // Replaces every stored value v by map(v), which must not be 0; the keys
  // stay where they are.
  template <class Map>
  void RemapValues(Map map) {
    for (Entry& e : slots_)
      if (e.value != 0) e.value = map(e.value);
  }

 private:
  size_t Slot(uint64_t key) const {
    // splitmix64 finaliser: nearby keys (MAC addresses, table positions)
    // spread over the whole table.
    key ^= key >> 30;
    key *= 0xBF58476D1CE4E5B9ull;
    key ^= key >> 27;
    key *= 0x94D049BB133111EBull;
    key ^= key >> 31;
    return static_cast<size_t>(key) & mask_;
  }
  void Grow() {
    std::vector<Entry> old;
    old.swap(slots_);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    slots_.assign(size, Entry{});
    mask_ = size - 1;
    count_ = 0;
    for (const Entry& e : old)
      if (e.value != 0) Insert(e.key, e.value);
  }

  // Key and value side by side (12 bytes, unaligned keys are fine here):
  // a probe touches one place in memory, not two arrays.
  struct [[gnu::packed]] Entry {
    uint64_t key = 0;
    uint32_t value = 0;  // 0 = empty slot
  };
  static_assert(sizeof(Entry) == 12);
  std::vector<Entry> slots_;
  size_t count_ = 0;
  size_t mask_ = 0;
};

}  // namespace kestle
