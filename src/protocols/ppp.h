// PPP frames and the PPP control protocols (LCP, IPCP, CCP, CBCP, CHAP).
// The frame unit reads the PPP header and hands the payload on through the
// PPP protocol table; the control protocols are reached through that table,
// and LCP and CHAP also by their EtherTypes (without a PPP header).
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/PPP" and the carried protocol's summary; the tree adds the PPP header's
// branch and the carried protocol's beside it (under the same parent).
void PPPSummary(DecodeContext& c);
void PPPTree(DecodeContext& c, DetailNode* parent);

// A capture of PPP frames (link types 9 and 50): "PPP" starts the
// Description; the tree's link line, then the PPP header's branch.
void PPPLinkSummary(DecodeContext& c);
void PPPLinkTree(DecodeContext& c, DetailNode* parent);

// Compressed data: "/PPP Comp Data"; one "PPP Compressed Data ()" line.
void PPPCompressedSummary(DecodeContext& c);
void PPPCompressedTree(DecodeContext& c, DetailNode* parent);

// The control protocols: "/LCP", "/IPCP", ... and the code's name; the tree
// shows the header and the options or data of the code.
void LCPSummary(DecodeContext& c);
void LCPTree(DecodeContext& c, DetailNode* parent);
void IPCPSummary(DecodeContext& c);
void IPCPTree(DecodeContext& c, DetailNode* parent);
void CCPSummary(DecodeContext& c);
void CCPTree(DecodeContext& c, DetailNode* parent);
void CBCPSummary(DecodeContext& c);
void CBCPTree(DecodeContext& c, DetailNode* parent);
void CHAPSummary(DecodeContext& c);
void CHAPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
