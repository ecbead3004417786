// The conversations of a capture between two transport ends (an address
// and a port), numbered in order of their first frame: the kit's table for
// the units that keep them (TCP streams and sessions, UDP streams), and
// what a frame says of the stream it belongs to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestle {

// One end of a conversation: the station's IP address (see IpAddressPair
// in decode/context.h) and the port.
struct EndpointRec {
  uint8_t Version = 0;
  std::array<uint8_t, 16> Addr{};
  uint16_t Port = 0;
  auto operator<=>(const EndpointRec&) const = default;
};

struct ConversationRec {
  uint32_t FirstFrame = 0;  // its first frame
  EndpointRec A, B;         // A: the sender of its first frame
};

// Conversations numbered from 0 in order of their first frame; both
// directions share one. Open addressing over the numbers: a slot holds the
// upper half of the ends' hash, so that a probe reads a conversation's ends
// only when the hashes agree.
class ConversationTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The conversation between the two ends, in either direction; kNone when
  // there is none and `add` is false, else a new one begun by `src` in
  // `frame`. `fromA`: whether `src` is its end A.
  uint32_t Find(const EndpointRec& src, const EndpointRec& dst, uint32_t frame, bool add,
                bool& fromA);
  uint32_t Count() const { return static_cast<uint32_t>(items_.size()); }
  const ConversationRec& operator[](uint32_t n) const { return items_[n]; }
  void Clear() {
    items_.clear();
    slots_.clear();
  }

 private:
  struct Slot {
    uint32_t Tag = 0;
    uint32_t Item = 0;  // number + 1; 0 = empty
  };
  static uint64_t Hash(const EndpointRec& a, const EndpointRec& b);
  void Place(uint64_t hash, uint32_t item);
  std::vector<ConversationRec> items_;
  std::vector<Slot> slots_;
};

// The stream a frame belongs to, beside its frame table entry: 0 for none,
// else the stream's number + 1, the top bit set for a UDP stream. A frame
// that carries one transport inside another belongs to the innermost.
enum class StreamKind : uint8_t { None, Tcp, Udp };
struct FrameStreamRef {
  uint32_t Value = 0;
  static constexpr uint32_t kUdpBit = 0x80000000u;
  static FrameStreamRef Of(StreamKind kind, uint32_t number) {
    return {(number + 1) | (kind == StreamKind::Udp ? kUdpBit : 0)};
  }
  StreamKind Kind() const {
    return Value == 0 ? StreamKind::None : (Value & kUdpBit ? StreamKind::Udp : StreamKind::Tcp);
  }
  uint32_t Number() const { return (Value & ~kUdpBit) - 1; }  // when Kind() is not None
};

}  // namespace kestle
