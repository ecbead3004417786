// IGMP in IP (protocol 2): version 1 and 2 messages and version 3
// membership reports with their group records.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/IGMP" and "/" with the message type.
void IGMPSummary(DecodeContext& c);
// Over IPv6 only "/" and the message type follow the IPv6 text.
void IGMPOverIPv6Summary(DecodeContext& c);
// "Internet Group Management Protocol (IGMP)"; nothing for a message
// shorter than 8 bytes.
void IGMPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
