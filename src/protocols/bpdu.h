// Spanning tree BPDUs (802.1D configuration and topology change, the rapid
// and per-VLAN variants in the same layout) and GARP VLAN Registration
// Protocol messages. The destination MAC address tells them apart: the GARP
// group addresses 01:80:C2:00:00:20-2F are GARP applications, of which
// 01:80:C2:00:00:21 is GVRP; anything else is spanning tree.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/STP Configuration,Root: P/MAC" (the type and root as far as the BPDU
// holds them) or "/GVRP"; other GARP applications add nothing.
void BPDUSummary(DecodeContext& c);
// "Spanning Tree Protocol (STP)" for a BPDU of 35 bytes or more, or the
// GVRP branch with its messages and attributes.
void BPDUTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
