// OSPF over IP (protocol 89): "/OSPF" and the packet type in the
// Description, the header and the version 2 bodies (hellos, database
// descriptions, link-state updates and acknowledgements with their
// advertisements) in the detail tree.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/OSPF" and the packet type's word ("/Hello", "/LS Update", ...).
void OSPFSummary(DecodeContext& c);
// Over IPv6 the packet type's word alone.
void OSPFOverIPv6Summary(DecodeContext& c);
// "Open Shortest Path First (OSPF)": the version 2 header (24 bytes) and
// body, or the version 3 header (16 bytes); nothing for a packet shorter
// than its header.
void OSPFTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
