// PPTP control messages over TCP: the control message type in the
// Description; the 12-byte header and the fixed body of each message type
// in the detail tree.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/PPTP Echo-Request", "/PPTP Management".
void PPTPSummary(DecodeContext& c);
// "Point to Point Tunneling Protocol (PPTP)": header and body fields, as far
// as the message goes.
void PPTPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
