// PPPoE: discovery packets with their tags, and session data, whose PPP
// frame goes on to the PPP unit.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/PPPoe", then the discovery code's name or the PPP frame's summary.
void PPPoESummary(DecodeContext& c);
// "PPP over Ethernet (PPPoE)" with the header and a discovery packet's tags;
// a session's PPP branch follows beside it.
void PPPoETree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
