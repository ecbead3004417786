/*
 * Keeps texts in blocks of at least 1 MiB that are only appended to until Clear, so the views
 * handed out stay put. Add looks for a repeat first in a cache of recent short texts, then in a
 * hash index, and otherwise stores a copy whose StrRef Id is its 1-based place in texts_.
 */
#include "decode/stringpool.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace kestle {

namespace {
constexpr uint32_t kBlockSize = 1u << 20;
constexpr size_t kMaxText = 1u << 30;  // longer texts are cut
// After this many texts, indexing goes on only while at least one text in
// four was found again.
constexpr uint64_t kTrialTexts = 1u << 16;
}  // namespace

void StringPool::Clear() {
  blocks_.clear();
  index_.Clear();
  texts_.clear();
  texts_.shrink_to_fit();
  added_ = found_ = 0;
  indexing_ = true;
  recent_.assign(kRecent, Recent{});
}

std::string_view StringPool::Append(std::string_view head, std::string_view text) {
  head = head.substr(0, kMaxText);
  text = text.substr(0, kMaxText - head.size());
  const uint32_t len = static_cast<uint32_t>(head.size() + text.size());
  // A text that does not fit the room left starts a new block, and that room stays unused; a text
  // over 1 MiB gets a block of its own size.
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < len) {
    Block b;
    b.size = std::max(kBlockSize, len);
    // Not zeroed: every byte handed out is written first.
    b.data.reset(new char[b.size]);
    blocks_.push_back(std::move(b));
  }
  Block& b = blocks_.back();
  char* at = b.data.get() + b.used;
  if (!head.empty()) std::memcpy(at, head.data(), head.size());
  if (!text.empty()) std::memcpy(at + head.size(), text.data(), text.size());
  b.used += len;
  return {at, len};
}

StrRef StringPool::Store(std::string_view text) {
  const std::string_view kept = Append({}, text);
  const Block& b = blocks_.back();
  texts_.push_back({static_cast<uint32_t>(blocks_.size() - 1),
                    static_cast<uint32_t>(kept.data() - b.data.get()),
                    static_cast<uint32_t>(kept.size())});
  return StrRef{static_cast<uint32_t>(texts_.size())};
}

std::string_view StringPool::Keep(std::string_view text, std::string_view head) {
  return text.empty() && head.empty() ? std::string_view{} : Append(head, text);
}

StrRef StringPool::Add(std::string_view text) {
  if (text.empty()) return {};
  if (!indexing_) return Store(text);
  ++added_;
  text = text.substr(0, kMaxText);
  const uint64_t hash = std::hash<std::string_view>{}(text);
  Recent& recent = recent_[hash % kRecent];
  // Id 0 marks an unfilled slot, so a zeroed entry never matches; the bytes are compared because
  // equal hashes alone could come from different texts.
  if (recent.Id != 0 && recent.Hash == hash && recent.Length == text.size() &&
      std::memcmp(recent.Text, text.data(), text.size()) == 0) {
    ++found_;
    return StrRef{recent.Id};
  }
  StrRef r;
  if (const uint32_t id = index_.Find(hash)) {
    if (Get(StrRef{id}) != text) return Store(text);
    ++found_;
    r = StrRef{id};
  } else {
    r = Store(text);
    index_.Insert(hash, r.Id);
    // Example: after 65536 adds with 10000 found again, 40000 < 65536, so indexing stops and later
    // texts are stored without looking.
    if (added_ == kTrialTexts && found_ * 4 < added_) {
      indexing_ = false;
      index_.Clear();
      recent_.assign(kRecent, Recent{});
      return r;
    }
  }
  if (text.size() <= sizeof recent.Text) {
    recent.Hash = hash;
    recent.Id = r.Id;
    recent.Length = static_cast<uint32_t>(text.size());
    std::memcpy(recent.Text, text.data(), text.size());
  }
  return r;
}

void StringPool::ReleaseIndex() {
  indexing_ = false;
  index_.Clear();
  // recent_ is left empty; Add does not read it while indexing_ is false, and Clear refills it.
  recent_ = {};
}

uint64_t StringPool::BytesUsed() const {
  uint64_t n = 0;
  // Counts whole blocks, including room not yet used, and the spans, but not the index.
  for (const auto& b : blocks_) n += b.size;
  return n + texts_.capacity() * sizeof(Span);
}

}  // namespace kestle
