// VTP: the VLAN trunk protocol's summary, subset and request advertisements
// and joins, with the VLAN information records of subset advertisements.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/VTP/" and the message code's name; the protocol.
void VTPSummary(DecodeContext& c);
// "VLAN Trunk Protocol (VTP)": the common header and the fields of the
// message code, a subset advertisement's VLAN records with their TLVs.
void VTPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
