// HSRP over UDP: the hello, coup, resign and advertise messages of a
// standby group.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/HSRP Op=" with the op code and ",State=" with the state.
void HSRPSummary(DecodeContext& c);
// "Cisco Hot Standby Router Protocol (HSRP)": the 20-byte message, or the
// version and op code of a 16-byte advertisement.
void HSRPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
