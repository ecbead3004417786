// SIP over UDP and TCP: the method or status in the Description; the start
// line and the header lines as they stand in the message in the detail
// tree (the body after them is not shown).
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/SIP INVITE", "/SIP Status: 200 OK".
void SIPSummary(DecodeContext& c);
// "Session Initiation Protocol (SIP)": "Request: " or "Status: " and the
// start line, then each header line.
void SIPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
