// CDP: the device announcements of the Cisco discovery protocol, a version,
// a time to live and a checksum followed by type-length-value records.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/CDP" and the protocol.
void CDPSummary(DecodeContext& c);
// "Cisco Discovery Protocol (CDP)": the header and one item per TLV, titled
// with what it holds (device, addresses, port, platform, ...).
void CDPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
