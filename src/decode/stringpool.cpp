#include "decode/stringpool.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace kestle {

namespace {
constexpr uint32_t kBlockSize = 1u << 20;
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

StrRef StringPool::Store(std::string_view text) {
  const uint32_t len = static_cast<uint32_t>(std::min<size_t>(text.size(), 1u << 30));
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < len) {
    Block b;
    b.size = std::max(kBlockSize, len);
    // Not zeroed: every byte handed out is written first.
    b.data.reset(new char[b.size]);
    blocks_.push_back(std::move(b));
  }
  Block& b = blocks_.back();
  std::memcpy(b.data.get() + b.used, text.data(), len);
  texts_.push_back({static_cast<uint32_t>(blocks_.size() - 1), b.used, len});
  b.used += len;
  return StrRef{static_cast<uint32_t>(texts_.size())};
}

StrRef StringPool::Add(std::string_view text) {
  if (text.empty()) return {};
  if (!indexing_) return Store(text);
  ++added_;
  text = text.substr(0, 1u << 30);
  const uint64_t hash = std::hash<std::string_view>{}(text);
  Recent& recent = recent_[hash % kRecent];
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

uint64_t StringPool::BytesUsed() const {
  uint64_t n = 0;
  for (const auto& b : blocks_) n += b.size;
  return n + texts_.capacity() * sizeof(Span);
}

}  // namespace kestle
