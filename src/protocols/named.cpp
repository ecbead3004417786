/*
 * Summary callbacks for protocols that are only named: each appends its fixed label and records
 * its protocol id, except the IPv6 RSVP one, which only records.
 */
#include "protocols/named.h"

#include "decode/context.h"
#include "decode/protocol_ids.h"

namespace kestle {

namespace {

// Shared by the four labelled summaries: appends the text, then records the protocol.
void Label(DecodeContext& c, std::string_view text, ProtocolId id) {
  c.AddDesc(text);
  c.SetProtocol(id);
}

}  // namespace

void SNASummary(DecodeContext& c) { Label(c, "/SNA", ProtoSNA); }
void DTPSummary(DecodeContext& c) { Label(c, "/DTP", ProtoDTP); }
void LoopbackSummary(DecodeContext& c) { Label(c, "/Loopback", ProtoLoopback); }
void RSVPSummary(DecodeContext& c) { Label(c, "/RSVP", ProtoRSVP); }

void RSVPOverIPv6Summary(DecodeContext& c) { c.SetProtocol(ProtoRSVP); }

}  // namespace kestle
