// SOCKS over TCP, recognised by its port: "/Socks" in the Description and
// one line for the segment's data.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

void SOCKSSummary(DecodeContext& c);
// "Socks Protocol" over the whole segment data.
void SOCKSTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
