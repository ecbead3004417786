// CGMP behind SNAP (organisation 00-00-0C, type 0x2001): joins and leaves
// of group MAC addresses.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/CGMP".
void CGMPSummary(DecodeContext& c);
// "Cisco Group Management Protocol (CGMP)": the header and the group and
// source address of each entry present.
void CGMPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
