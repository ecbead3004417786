// IPsec Authentication Header over IPv4 and IPv6: the header, then the
// protected payload handed on by its Next Header as the IP header that
// carries the AH hands on its own (the IP protocol table).
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/AH" and the protected protocol's summary.
void AHSummary(DecodeContext& c);
// "Authentication Header (AH)", then the protected protocol's branch beside
// it (under the same parent).
void AHTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
