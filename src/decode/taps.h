// What the transport and network units publish about each frame while the
// summary pass walks it, to the listeners registered for that pass: the
// stream a TCP segment or UDP datagram belongs to with its header values
// and where its payload lies in the frame, and each IP fragment. Follow,
// the statistics and whatever puts messages together listen here instead
// of walking the headers a second time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "decode/conversations.h"

namespace kestle {

class DecodeContext;

struct TcpSegmentTap {
  uint32_t Stream = 0;     // ConversationTable number of the TCP stream
  uint8_t Direction = 0;   // 0: from the end that sent the stream's first frame
  EndpointRec Src, Dst;    // the segment's ends
  uint32_t Seq = 0, Ack = 0;
  uint16_t Flags = 0;      // the 12 bits after the header length (FIN 0x001 ... AE 0x100)
  uint16_t Window = 0;     // as sent (not scaled)
  uint32_t HeaderLength = 0;
  uint32_t PayloadOffset = 0;  // in the frame
  uint32_t PayloadLength = 0;  // captured payload bytes
};

struct UdpDatagramTap {
  uint32_t Stream = 0;
  uint8_t Direction = 0;
  EndpointRec Src, Dst;
  uint32_t PayloadOffset = 0;
  uint32_t PayloadLength = 0;
};

struct IpFragmentTap {
  uint8_t Version = 4;
  std::array<uint8_t, 16> Src{}, Dst{};
  uint32_t Id = 0;          // IPv4's 16 bits or IPv6's 32
  uint8_t Protocol = 0;     // of the datagram's payload
  uint32_t Offset = 0;      // of this fragment's bytes in the datagram
  bool More = false;        // more fragments follow
  uint32_t PayloadOffset = 0;  // in the frame
  uint32_t PayloadLength = 0;
};

// A listener's methods are called in the order the frame's layers are
// walked; the context is the frame's (its bytes, FrameNo, the layer).
class TapListener {
 public:
  virtual ~TapListener() = default;
  virtual void TcpSegment(const DecodeContext& /*c*/, const TcpSegmentTap& /*t*/) {}
  virtual void UdpDatagram(const DecodeContext& /*c*/, const UdpDatagramTap& /*t*/) {}
  virtual void IpFragment(const DecodeContext& /*c*/, const IpFragmentTap& /*t*/) {}
};

// The listeners of one pass.
class TapSet {
 public:
  void Add(TapListener* l) { listeners_.push_back(l); }
  bool Empty() const { return listeners_.empty(); }
  template <class Tap>
  void Publish(const DecodeContext& c, const Tap& t) const {
    for (TapListener* l : listeners_) Deliver(*l, c, t);
  }

 private:
  static void Deliver(TapListener& l, const DecodeContext& c, const TcpSegmentTap& t) {
    l.TcpSegment(c, t);
  }
  static void Deliver(TapListener& l, const DecodeContext& c, const UdpDatagramTap& t) {
    l.UdpDatagram(c, t);
  }
  static void Deliver(TapListener& l, const DecodeContext& c, const IpFragmentTap& t) {
    l.IpFragment(c, t);
  }
  std::vector<TapListener*> listeners_;
};

}  // namespace kestle
