// PIM version 2 in IP (protocol 103): the header, Hello options, Register
// flags, Register-Stop addresses and Join/Prune groups with their sources.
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

}  // namespace kestle
