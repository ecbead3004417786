// Frame Relay (link type 107): the two-byte Q.922 address (DLCI and the
// congestion and discard bits), then either RFC 2427 encapsulation (the UI
// control byte and an NLPID: IP, IPv6, SNAP, Q.933) or the EtherType that
// Cisco's encapsulation puts there.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "Frame Relay" and the carried protocol's summary.
void FrameRelaySummary(DecodeContext& c);
// "Frame Relay" with the address fields and the encapsulation, then the
// carried protocol's branch.
void FrameRelayTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
