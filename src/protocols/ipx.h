// IPX: the Novell network layer, with the routing information protocol
// (socket 0x453) and the service advertisement protocol (socket 0x452)
// carried in it. Reached by EtherType, raw 802.3, LLC and SNAP alike.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/IPX", then "/SAP/<operation>", "/RIP/<operation>" or "/<socket name>";
// the sockets become the frame's ports. A packet shorter than its 30-byte
// header gives "/IPX" only.
void IPXSummary(DecodeContext& c);
// "Internetwork Packet Exchange (IPX)" and, on their sockets, the SAP or
// IPX RIP branch beside it.
void IPXTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
