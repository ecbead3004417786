// MPLS label stacks: the entries down to the bottom of the stack, then the
// packet below it, handed to IPv4 or IPv6 by its version nibble.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/MPLS" and the carried packet's summary.
void MPLSSummary(DecodeContext& c);
// "Multiprotocol Label Switching (MPLS)" with an item per label, then the
// carried packet's branch at the top level.
void MPLSTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
