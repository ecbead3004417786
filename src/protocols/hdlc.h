// Cisco HDLC, the framing of serial links between routers (link type 104):
// an address byte, a control byte and an EtherType, and SLARP, the serial
// line keepalive and address protocol it carries as 0x8035.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "Cisco HDLC" and the carried protocol's summary ("/SLARP Keepalive").
void CiscoHDLCSummary(DecodeContext& c);
// "Cisco HDLC" with the address, control and protocol, then the carried
// protocol's branch.
void CiscoHDLCTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
