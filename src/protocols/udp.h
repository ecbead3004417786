#pragma once

#include <memory>

#include "decode/conversations.h"
#include "decode/unit_state.h"

namespace kestle {

class DecodeContext;
struct DetailNode;

// The UDP unit's state: every conversation between two ends is a stream,
// numbered from 0 in order of its first datagram (one quoted in an ICMP
// error belongs to none; the first fragment of one to its stream). The
// frame's stream goes
// to c.Stream and each datagram to the pass's listeners (UdpDatagramTap).
class UdpState final : public UnitState {
 public:
  ConversationTable Streams;
};
std::unique_ptr<UnitState> MakeUdpState();
const UdpState& UdpStateOf(const UnitStates& states);

// "/UDP", the ports, then the payload's summary (its decoder, or its port's
// description).
void UDPSummary(DecodeContext& c);
// The UDP header branch and the payload's tree. Quoted inside an ICMP error
// (c.Quoted) it reads "Original UDP Header ()".
void UDPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
