// GRE, the enhanced form of PPTP tunnels included: the header, then the
// payload its Protocol Type names, an EtherType. The layers inside the
// tunnel are Tunnelled: they leave the frame's stations and ports alone.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/GRE" and the payload's summary (over IPv4).
void GRESummary(DecodeContext& c);
// Over IPv6 GRE is recorded in the stack without a text.
void GREOverIPv6Summary(DecodeContext& c);
// "Generic Routing Encapsulation (GRE)", then the payload's branch under
// the same parent.
void GRETree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
