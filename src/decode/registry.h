// The protocol registry (protocol names and colours, the trie of protocol
// stacks) and the node registry (stations seen and their pairings).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "decode/flat_index.h"
#include "decode/protocol_ids.h"
#include "decode/stringpool.h"

namespace kestle {

class IniFile;
class PortTable;

constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr const char* kFixedProtocolsKey = "FixedProtocols";
// The ProtocolColour key number of a protocol in a file written with
// `storedFixed` fixed identifiers (0: none, a fixed identifier it did not have).
uint32_t StoredColourKey(uint32_t id, uint32_t storedFixed);

struct ProtocolInfoRec {
  std::string Name;
  uint32_t Colour = kWhite;  // 0x00BBGGRR; white = no colour of its own
};

// Protocol identifiers with their names and colours; built at start-up.
class ProtocolTable {
 public:
  // The fixed identifiers, then one per port description without one
  // (the port table records the identifiers it is given).
  void Build(PortTable* ports);
  // Reads ProtocolColour1..N; applies the default colours when all are white.
  // FixedProtocols (written with them) tells how many fixed identifiers the
  // file's numbers were given with; colours stay with their protocols.
  void LoadColours(const IniFile& ini);
  void SaveColours(IniFile& ini) const;
  void ApplyDefaultColours();

  uint32_t ProtocolCount() const { return static_cast<uint32_t>(Table.size()) - 1; }
  const std::string& Name(uint32_t id) const;
  uint32_t Colour(uint32_t id) const { return id < Table.size() ? Table[id].Colour : kWhite; }

  std::vector<ProtocolInfoRec> Table;  // index = identifier; entry 0 unused
};

struct ProtocolPathRec {
  uint16_t Protocol = 0;
  uint32_t Parent = 0;
  uint8_t Selected = 0;
  uint8_t InUse = 0;
};

// The trie of protocol stacks; 1-based, index 0 means "no stack".
class ProtocolPathTable {
 public:
  ProtocolPathTable() { Clear(); }
  // Returns the entry for the stack `path` extended by `id`, adding it when new.
  uint32_t Extend(uint32_t path, uint16_t id);
  void Clear();
  uint32_t Count() const { return static_cast<uint32_t>(Paths.size()) - 1; }
  const ProtocolPathRec& operator[](uint32_t i) const { return Paths[i]; }
  ProtocolPathRec& operator[](uint32_t i) { return Paths[i]; }
  // Innermost protocol of a stack, 0 for index 0 or out of range.
  uint16_t ProtocolOf(uint32_t path) const {
    return path < Paths.size() ? Paths[path].Protocol : 0;
  }

  std::vector<ProtocolPathRec> Paths;

 private:
  FlatIndex index_;
};

// Extends the stack held in `path` by `id`.
inline void SetFrameProtocol(ProtocolPathTable& t, uint32_t& path, uint16_t id) {
  path = t.Extend(path, id);
}

// A text of a station entry, one pointer wide: it points at the text in
// the registry's store, which keeps each text after its length and where
// it stays while the registry holds it. Reads as a std::string_view.
class StationText {
 public:
  StationText() = default;
  std::string_view View() const {
    if (!p_) return {};
    uint32_t n;
    std::memcpy(&n, p_, sizeof n);
    return {p_ + sizeof n, n};
  }
  operator std::string_view() const { return View(); }  // NOLINT: reads as its text
  bool empty() const { return View().empty(); }
  size_t size() const { return View().size(); }
  int compare(std::string_view t) const { return View().compare(t); }
  friend bool operator==(const StationText& a, const StationText& b) { return a.View() == b.View(); }
  friend bool operator==(const StationText& a, std::string_view b) { return a.View() == b; }

 private:
  friend class NodeRegistry;
  explicit StationText(const char* p) : p_(p) {}
  const char* p_ = nullptr;  // the length, then the text; null for none
};

// A station's address. Its texts lie in the registry's store: an entry is
// a few words, not three strings with a heap block each (a capture can name
// a million stations).
struct NodeEntryRec {
  StationText MacText;   // "00:0C:29:..." for a MAC entry, else empty
  StationText Name;      // network entry: another address as text (IPv6)
  StationText HostName;  // written by NodeRegistry::SetHostName
  uint32_t IPv4 = 0;  // network entry: IPv4 address (first octet high)
};

struct NodeStatRec {
  uint32_t MacNode = 0;
  uint32_t NetNode = 0;
  uint32_t FramesSent = 0;
  uint32_t FramesRecv = 0;
  uint64_t BytesSent = 0;
  uint64_t BytesRecv = 0;
};

// Stations: NodeTable holds one entry per distinct address, NodeStatTable
// one per pairing of a MAC entry with a network entry. Both are 1-based.
class NodeRegistry {
 public:
  NodeRegistry() { Clear(); }
  // The entries' texts point into the registry's own store.
  NodeRegistry(const NodeRegistry&) = delete;
  NodeRegistry& operator=(const NodeRegistry&) = delete;
  // The pair of the MAC entry (none when `mac` is null) and the network
  // entry (IPv4 when not 0, else `name` when not empty); 0 when neither.
  uint32_t RegisterNode(const uint8_t mac[6], uint32_t ipv4, std::string_view name);
  // The same for the network entry named by the IPv6 address `addr`: as
  // RegisterNode with its text (FormatIPv6) as the name, which is written
  // only for an address met with this MAC for the first time.
  uint32_t RegisterNodeIPv6(const uint8_t mac[6], const uint8_t addr[16]);
  // Asks memory for what the same registrations would look at first, for
  // a registration a little later; changes nothing.
  void Prefetch(const uint8_t mac[6], uint32_t ipv4) const;
  void PrefetchIPv6(const uint8_t mac[6], const uint8_t addr[16]) const;
  void Clear();
  // IPv4 entries first by address, then Name entries by text, then MAC
  // entries by text; the pair table is renumbered, its order kept.
  void SortNodes();
  // Lets go of what only speeds up registering, once the load is over
  // (a later registration finds its stations all the same).
  void ReleaseCaches();
  uint32_t NodeCount() const { return static_cast<uint32_t>(NodeTable.size()) - 1; }
  uint32_t NodeStatCount() const { return static_cast<uint32_t>(NodeStatTable.size()) - 1; }
  // The network entry of an IPv4 address (there is one per address); 0
  // when there is none.
  uint32_t FindIPv4(uint32_t ipv4) const { return ipv4 != 0 ? ipv4Index_.Find(ipv4) : 0; }
  // The first pair whose MAC entry has this text and whose network entry is set.
  uint32_t FirstNetworkPair(std::string_view macText) const;
  // Gives entry `node` (1..NodeCount()) the host name `name`.
  void SetHostName(uint32_t node, std::string_view name);

  std::vector<NodeEntryRec> NodeTable;
  std::vector<NodeStatRec> NodeStatTable;

 private:
  uint32_t AddNode(std::string_view macText, uint32_t ipv4, std::string_view name);
  StationText Keep(std::string_view text);

  StringPool texts_;  // the entries' texts
  FlatIndex macIndex_;
  FlatIndex ipv4Index_;
  std::unordered_map<std::string_view, uint32_t> nameIndex_;  // keys in texts_
  FlatIndex pairIndex_;
  bool pairsIndexed_ = true;  // false after a sort, until a registration needs it
  void IndexPairs();
  // By MAC entry: its first pair with a network entry (0: none yet).
  std::vector<uint32_t> firstNetPair_;
  void NoteNetworkPair(uint32_t macIdx, uint32_t pair) {
    if (macIdx >= firstNetPair_.size()) firstNetPair_.resize(NodeTable.size(), 0);
    if (firstNetPair_[macIdx] == 0) firstNetPair_[macIdx] = pair;
  }

  // An address pair -> station pair cache over open addressing: a Slot
  // has a key, `Pair` (0 = empty slot), `Hash()` and `SameKey(other)`.
  // Only a cache of what the indexes above say; sorting the entries keeps
  // the pairs' numbers, so it stays true.
  template <class Slot>
  class PairCache {
   public:
    // Inlined: a call to it would count as one without effect and be dropped.
    [[gnu::always_inline]] void Prefetch(const Slot& key) const {
      if (!slots_.empty()) __builtin_prefetch(&slots_[key.Hash() & (slots_.size() - 1)]);
    }
    uint32_t Find(const Slot& key) const {
      if (slots_.empty()) return 0;
      const size_t mask = slots_.size() - 1;
      for (size_t i = key.Hash() & mask;; i = (i + 1) & mask) {
        const Slot& e = slots_[i];
        if (e.Pair == 0) return 0;
        if (e.SameKey(key)) return e.Pair;
      }
    }
    void Add(const Slot& entry) {
      if ((count_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        count_ = 0;
        for (const Slot& e : old)
          if (e.Pair != 0) Add(e);
      }
      const size_t mask = slots_.size() - 1;
      for (size_t i = entry.Hash() & mask;; i = (i + 1) & mask) {
        Slot& e = slots_[i];
        if (e.Pair == 0) {
          e = entry;
          ++count_;
          return;
        }
        if (e.SameKey(entry)) return;
      }
    }
    void Clear() {
      slots_ = {};
      count_ = 0;
    }

   private:
    std::vector<Slot> slots_;
    size_t count_ = 0;
  };

  // (MAC address, IPv4 address) -> pair: the registration that nearly every
  // IPv4 frame makes twice, in one probe instead of three.
  struct MacIPv4Slot {
    uint64_t Mac = 0;
    uint32_t IPv4 = 0;
    uint32_t Pair = 0;  // 0 = empty slot
    size_t Hash() const;
    bool SameKey(const MacIPv4Slot& o) const { return Mac == o.Mac && IPv4 == o.IPv4; }
  };
  PairCache<MacIPv4Slot> macIPv4_;

  // (MAC address or none, IPv6 address) -> pair, the same for IPv6 frames:
  // no address text is written and looked up for them.
  struct MacIPv6Slot {
    uint64_t Mac = 0;  // the MAC address with bit 63 set; 0 = none
    uint64_t Hi = 0;   // the address's first and last 8 bytes
    uint64_t Lo = 0;
    uint32_t Pair = 0;  // 0 = empty slot
    size_t Hash() const;
    bool SameKey(const MacIPv6Slot& o) const { return Mac == o.Mac && Hi == o.Hi && Lo == o.Lo; }
  };
  PairCache<MacIPv6Slot> macIPv6_;
  // The key of the MAC (or none) and IPv6 address.
  static MacIPv6Slot IPv6Slot(const uint8_t mac[6], const uint8_t addr[16]);
};

}  // namespace kestle
