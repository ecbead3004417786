// IPsec Encapsulating Security Payload over IPv4, IPv6 and AH: the clear
// part of the header, the rest shown as payload data.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/ESP" and the protocol.
void ESPSummary(DecodeContext& c);
// Over IPv6 the protocol is recorded without a text.
void ESPOverIPv6Summary(DecodeContext& c);
// "Encapsulating Security Payload (ESP)": SPI, sequence number, payload.
void ESPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
