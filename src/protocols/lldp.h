// LLDP: the link layer discovery protocol's TLVs, the organisation-specific
// ones of IEEE 802.1 and 802.3 among them.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/LLDP" and the protocol.
void LLDPSummary(DecodeContext& c);
// "Link Layer Discovery Protocol (LLDP)": one "TLV : <type>" item per TLV,
// its title extended by what its value holds.
void LLDPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
