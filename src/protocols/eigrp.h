// EIGRP over IP (protocol 88): "/EIGRP" and the opcode in the
// Description, the header and its TLVs (parameters, authentication,
// sequence, software version, next multicast sequence, IPv4 internal and
// external routes) in the detail tree.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/EIGRP" and the opcode's word ("/Hello", "/Update", ...; nothing for an
// unknown opcode).
void EIGRPSummary(DecodeContext& c);
// Over IPv6 the opcode's word alone.
void EIGRPOverIPv6Summary(DecodeContext& c);
// "Enhanced Interior Gateway Routing Protocol (EIGRP)": the 20-byte header
// and the TLVs; nothing for a packet shorter than the header.
void EIGRPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
