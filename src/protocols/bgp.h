// BGP-4 over TCP: "/BGP" in the Description; in the detail tree every
// message of the segment with its header, OPEN fields, UPDATE withdrawn
// routes, path attributes and reachable prefixes, and NOTIFICATION errors.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

void BGPSummary(DecodeContext& c);
// "Border Gateway Protocol (BGP)" over the segment's data and one item per
// message; nothing for fewer bytes than a message header.
void BGPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
