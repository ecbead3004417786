// PIM version 2 in IP (protocol 103): the header, Hello options, Register
// flags, Register-Stop addresses, Join/Prune groups with their sources,
// Bootstrap and Candidate-RP-Advertisement bodies; PIM version 1 in IGMP.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/PIM" and "/" with the message type.
void PIMSummary(DecodeContext& c);
// Over IPv6 only "/" and the message type follow the IPv6 text.
void PIMOverIPv6Summary(DecodeContext& c);
// "Protocol Independent Multicast (PIM)" for a version 2 message.
void PIMTree(DecodeContext& c, DetailNode* parent);
// PIM version 1, an IGMP message of type 0x14: "/PIMv1/" and the message
// type; the tree's branch covers the whole message, its IGMP header too.
void PIMv1Summary(DecodeContext& c);
void PIMv1Tree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
