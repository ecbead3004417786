// Append-only store of short texts (the frames' Descriptions). A text is
// referred to by a StrRef, its number in the store, four bytes a frame can
// keep; texts never move once added. A text added again is stored once: most
// frames of a capture share their Description with others, so the store
// keeps one copy of each and an index of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "decode/flat_index.h"

namespace kestle {

struct StrRef {
  uint32_t Id = 0;  // 1-based; 0 = the empty text
  bool operator==(const StrRef&) const = default;
};

class StringPool {
 public:
  StrRef Add(std::string_view text);
  // Keeps the bytes of `head` and `text`, side by side, without making them
  // one of the texts stored (no StrRef, not found by Add): the view of
  // both returned stays valid until Clear.
  std::string_view Keep(std::string_view text, std::string_view head = {});
  std::string_view Get(StrRef r) const {
    if (r.Id == 0 || r.Id > texts_.size()) return {};
    const Span& t = texts_[r.Id - 1];
    return {blocks_[t.Block].data.get() + t.Offset, t.Length};
  }
  // What Get(r) reads, asked of memory: where the text lies; then, once
  // that is at hand, the text.
  void PrefetchPlace(StrRef r) const {
    if (r.Id != 0 && r.Id <= texts_.size()) __builtin_prefetch(&texts_[r.Id - 1]);
  }
  void PrefetchText(StrRef r) const { __builtin_prefetch(Get(r).data()); }
  // The number of texts stored: their StrRef::Id run from 1 to Count().
  uint32_t Count() const { return static_cast<uint32_t>(texts_.size()); }
  void Clear();
  // Stops looking for texts among those stored, and lets go of the index:
  // a text added later is stored again (as when indexing stops by itself).
  void ReleaseIndex();
  uint64_t BytesUsed() const;

 private:
  StrRef Store(std::string_view text);
  // Copies `head` and `text` (at most 1 GiB of both) to the last block, or
  // a new one.
  std::string_view Append(std::string_view head, std::string_view text);

  // Where a text lies.
  struct Span {
    uint32_t Block = 0;
    uint32_t Offset = 0;
    uint32_t Length = 0;
  };

  struct Block {
    std::unique_ptr<char[]> data;
    uint32_t size = 0;
    uint32_t used = 0;
  };
  std::vector<Block> blocks_;
  std::vector<Span> texts_;  // by StrRef::Id - 1
  // Text hash -> StrRef::Id. A text whose hash another text holds already
  // is stored again, unindexed: two equal texts may then lie apart, which
  // only costs their bytes.
  FlatIndex index_;
  // Texts added and texts found again, to stop looking when nearly every
  // text is new (the index would cost more than it saves).
  uint64_t added_ = 0;
  uint64_t found_ = 0;
  bool indexing_ = true;
  // The texts the index answered for last, by their hash, with their bytes
  // at hand: the few texts that most frames repeat are found here without
  // reaching into the index and the blocks. Only a copy of what the index
  // says.
  struct Recent {
    uint64_t Hash = 0;
    uint32_t Id = 0;  // 0 = empty
    uint32_t Length = 0;
    char Text[112];
  };
  static constexpr size_t kRecent = 128;
  std::vector<Recent> recent_ = std::vector<Recent>(kRecent);
};

}  // namespace kestle
