// VRRP in IP (protocol 112): advertisements with their virtual addresses
// and authentication data.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/VRRP", with " Advertisement" for an advertisement.
void VRRPSummary(DecodeContext& c);
// "Virtual Router Redundancy Protocol (VRRP)"; nothing for a message
// shorter than its 8-byte header.
void VRRPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
