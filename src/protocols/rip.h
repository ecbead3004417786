// RIP versions 1 and 2 over UDP: the header and the route entries.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/RIP" and the command.
void RIPSummary(DecodeContext& c);
// "Routing Information Protocol (RIP)": the header and one item per whole
// 20-byte entry; nothing for a message shorter than the header.
void RIPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
