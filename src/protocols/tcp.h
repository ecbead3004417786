// The TCP decoder, its streams and the TCP session table.
//
// Callers (the IPv4 and IPv6 decoders, AH) position the layer at the TCP
// header and, before calling the summary builder, leave the enclosing IP
// header's addresses in c.Ip (Version 4 or 6, the address bytes). A
// connection is between (c.Ip.Src, source port) and (c.Ip.Dst, destination
// port), in either direction: two connections with the same ports between
// different stations are different. Every connection is a stream, numbered
// from 0 in order of its first frame (a segment quoted in an ICMP error
// belongs to none; one in the first fragment of a datagram to its
// connection, as far as it goes); the frame's stream
// goes to c.Stream and each segment is published to the pass's listeners
// (TcpSegmentTap). The sessions are those of the session table, for the
// frames outside tunnels, at most MaxTCPSessions + 1 of them: a frame's
// number goes to its FrameTabRec::TcpSession (0 = none).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "decode/conversations.h"
#include "decode/unit_state.h"

namespace kestle {

class DecodeContext;
struct DetailNode;

// The most sessions a capture can have, whatever MaxTCPSessions says.
constexpr uint32_t kTcpSessionCapacity = 65536;

// The TCP unit's state across the frames of a capture.
class TcpState final : public UnitState {
 public:
  // Every connection seen; its two values: the stream + 1 (0: none yet)
  // with kStreamFromA set when the stream's first frame came from end A,
  // and the session (0: none).
  ConversationTable Connections;
  static constexpr uint32_t kStreamFromA = 1u << 31;
  uint32_t Streams = 0;                // streams numbered so far
  // By connection: the base of each end's relative sequence numbers (its
  // first segment's number less one, or its SYN's), end A first.
  struct FirstSeqRec {
    uint32_t Seq[2] = {};
    uint8_t Seen = 0;  // bit 0: A's is known, bit 1: B's
  };
  std::vector<FirstSeqRec> FirstSeq;
  std::vector<uint32_t> SessionStart;  // the first frame of session n at n - 1

  uint32_t SessionCount() const { return static_cast<uint32_t>(SessionStart.size()); }
};
std::unique_ptr<UnitState> MakeTcpState();
const TcpState& TcpStateOf(const UnitStates& states);

void TCPSummary(DecodeContext& c);
// The header branch and the payload's tree; a segment quoted inside an ICMP
// error shows its header as far as it was quoted.
void TCPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
