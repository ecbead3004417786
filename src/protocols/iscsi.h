// iSCSI over TCP: the opcode of the PDU at the start of a segment in the
// Description; its Basic Header Segment in the detail tree, in detail for
// SCSI Command, Login Request and SCSI Response.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/iSCSI " and the opcode's name (empty for an opcode without one).
void ISCSISummary(DecodeContext& c);
// "iSCSI (name)" with the "Basic Header Segment (BHS)" fields present; an
// opcode without a name (continued data) shows the "iSCSI" line only.
void ISCSITree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
