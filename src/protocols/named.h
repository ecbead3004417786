// Protocols that are only named, not decoded yet: their summaries append
// their label and record the protocol; they have no tree of their own, so
// their payload shows as "Data ()". A protocol moves from here to a unit of
// its own when it gets a decoder.
#pragma once

namespace kestle {

class DecodeContext;

// "/SNA", "/DTP", "/Loopback", "/RSVP" and the protocol.
void SNASummary(DecodeContext& c);
void DTPSummary(DecodeContext& c);
void LoopbackSummary(DecodeContext& c);
void RSVPSummary(DecodeContext& c);

// Recorded in the protocol stack without a text.
void RSVPOverIPv6Summary(DecodeContext& c);

}  // namespace kestle
