// RIPng over UDP: the header and the route table entries.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/RIPng" and "/" with the command.
void RIPngSummary(DecodeContext& c);
// "RIPng": the header and, for version 1, one item per whole 20-byte route
// table entry; nothing for a message shorter than the header.
void RIPngTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
