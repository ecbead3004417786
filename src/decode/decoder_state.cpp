/*
 * Keeps TCP sessions and TFTP transfers between frames. Sessions sit in an open-addressed table
 * whose slots hold a hash tag and a 1-based session number, 0 marking a free slot; transfers are
 * indexed by a byte key of the client end and the server address.
 */
#include "decode/decoder_state.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kestle {

uint64_t TcpSessionTable::Hash(const TcpEndpoint& a, const TcpEndpoint& b) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  };
  // Both ends go in the order given, so Lookup orders them first.
  for (const TcpEndpoint* e : {&a, &b}) {
    uint64_t lo, hi;
    std::memcpy(&lo, e->Addr.data(), 8);
    std::memcpy(&hi, e->Addr.data() + 8, 8);
    mix(lo);
    mix(hi);
    mix((uint64_t{e->Version} << 16) | e->Port);
  }
  return h;
}

void TcpSessionTable::Place(uint64_t hash, uint32_t session) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    // Session 0 marks a free slot, so session numbers start at 1.
    if (slots_[i].Session == 0) {
      slots_[i] = {static_cast<uint32_t>(hash >> 32), session};
      return;
    }
  }
}

uint32_t TcpSessionTable::Lookup(const TcpEndpoint& src, const TcpEndpoint& dst, uint32_t frame,
                                 uint32_t capacity) {
  // std::minmax makes both directions hash and compare as one pair.
  const auto& [a, b] = std::minmax(src, dst);
  const uint64_t hash = Hash(a, b);
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i].Session != 0; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.Tag != tag) continue;
      const TcpSessionRec& r = sessions_[slot.Session - 1];
      if (r.A == a && r.B == b) return slot.Session;
    }
  }
  // 0 means none: nothing is added once the smaller of `capacity` and kTcpSessionCapacity is
  // reached.
  if (sessions_.size() >= std::min(capacity, kTcpSessionCapacity)) return 0;
  sessions_.push_back({frame, a, b});
  const auto n = static_cast<uint32_t>(sessions_.size());
  // With 64 slots the 33rd session gives 66 > 64: the slots double to 128 and all 33 sessions, the
  // new one included, are placed again.
  if (size_t{n} * 2 > slots_.size()) {
    // Grown to keep at most half the slots in use; every session placed again.
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, Slot{});
    for (uint32_t k = 1; k <= n; ++k) Place(Hash(sessions_[k - 1].A, sessions_[k - 1].B), k);
  } else {
    Place(hash, n);
  }
  return n;
}

TftpTransferTable::Key TftpTransferTable::KeyOf(const TcpEndpoint& client,
                                                const std::array<uint8_t, 16>& server) {
  // Version at 0, client address at 1 to 16, client port big-endian at 17 and 18, server address
  // from 19; no server port.
  Key key{};
  key[0] = client.Version;
  std::memcpy(&key[1], client.Addr.data(), client.Addr.size());
  key[17] = static_cast<uint8_t>(client.Port >> 8);
  key[18] = static_cast<uint8_t>(client.Port);
  std::memcpy(&key[19], server.data(), server.size());
  return key;
}

uint32_t TftpTransferTable::Find(const TcpEndpoint& src, const TcpEndpoint& dst,
                                 uint32_t frame) const {
  if (index_.empty()) return 0;
  uint32_t found = 0;
  // Either end may be the client; a transfer begun after `frame` is skipped, and of two matches
  // the lower, earlier added, number wins.
  for (const Key& key : {KeyOf(src, dst.Addr), KeyOf(dst, src.Addr)}) {
    const auto it = index_.find(key);
    if (it == index_.end() || transfers_[it->second - 1].StartFrame > frame) continue;
    if (found == 0 || it->second < found) found = it->second;
  }
  return found;
}

uint32_t TftpTransferTable::Add(const TcpEndpoint& client, const std::array<uint8_t, 16>& server,
                                uint32_t frame) {
  const Key key = KeyOf(client, server);
  // An existing key keeps its number, so a later transfer between the same ends reuses it.
  if (const auto it = index_.find(key); it != index_.end()) return it->second;
  transfers_.push_back({client, server, frame});
  const auto n = static_cast<uint32_t>(transfers_.size());
  index_.emplace(key, n);
  return n;
}

size_t TftpTransferTable::KeyHash::operator()(const Key& k) const {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
}

}  // namespace kestle
