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
// directions share one. Open addressing over slots of 32 bytes that hold
// what a look-up needs: an IPv4 conversation's two ends as numbers (so a
// look-up reads one slot and nothing else, and compares no bytes), which
// end sent first, and two values that the table's owner keeps per
// conversation (TCP: its stream and its session). An IPv6 conversation's
// slot holds part of its hash, and its ends are compared in the list of
// conversations.
class ConversationTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Found {
    uint32_t Number = kNone;  // kNone: none
    bool FromA = true;        // the frame's source is end A (it sent first)
    uint32_t* Values = nullptr;  // the owner's two values, 0 when new; valid until the next Find
  };
  // The conversation between the two ends, in either direction; none when
  // there is none and `add` is false, else a new one begun by `src` in
  // `frame`.
  Found Find(const EndpointRec& src, const EndpointRec& dst, uint32_t frame, bool add);
  // The number of the conversation between the two ends (kNone: none), and
  // whether `src` is its end A.
  uint32_t Number(const EndpointRec& src, const EndpointRec& dst, bool& fromA) const;
  // Asks memory for the slot where Find of these ends starts to look, so
  // that work done meanwhile hides the wait.
  void Prefetch(const EndpointRec& src, const EndpointRec& dst) const;
  uint32_t Count() const { return static_cast<uint32_t>(items_.size()); }
  const ConversationRec& operator[](uint32_t n) const { return items_[n]; }
  void Clear() {
    items_.clear();
    slots_.clear();
  }

 private:
  struct Slot {
    uint64_t Lo = 0, Hi = 0;  // IPv4: address << 16 | port of the lower and higher end
    uint32_t Meta = 0;        // kUsed, kWide (IPv6 or another), kFirstIsLo, the hash's tag
    uint32_t Item = 0;        // the conversation's number
    uint32_t Values[2] = {};
  };
  static_assert(sizeof(Slot) == 32, "two slots a cache line");
  static constexpr uint32_t kUsed = 1u << 31, kWide = 1u << 30, kFirstIsLo = 1u << 29,
                            kTagMask = kFirstIsLo - 1;
  void Place(const Slot& slot, uint64_t hash);
  void Grow();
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
