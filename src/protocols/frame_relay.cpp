/*
 * Decodes a Frame Relay frame: the two-byte address, then an encapsulation that ReadEncapsulation
 * reads once into an Encapsulation record used by both the summary and the tree. An RFC 2427 frame
 * (control byte 0x03) is handed on by its NLPID to IPv4, IPv6 or a SNAP unit, and any other first
 * byte is taken as an EtherType and handed to the shared EtherType path. Handing on is wrapped in
 * beginNest and endNest, and nothing is handed on without a payload offset.
 */
#include "protocols/frame_relay.h"

#include <algorithm>
#include <string>

#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr size_t kAddress = 2;
constexpr uint8_t kUnnumberedInformation = 0x03;
constexpr uint8_t kNlpidPad = 0x00, kNlpidSnap = 0x80, kNlpidQ933 = 0x08, kNlpidIPv4 = 0xCC,
                  kNlpidIPv6 = 0x8E;

constexpr LookupTableRec kNlpids[] = {
    {kNlpidQ933, "Q.933"}, {kNlpidSnap, "SNAP"}, {0x81, "ISO CLNP"}, {0x82, "ISO ES-IS"},
    {0x83, "ISO IS-IS"},   {kNlpidIPv6, "IPv6"}, {kNlpidIPv4, "IP"}};

// The six high bits of byte 0 and the four high bits of byte 1 form the DLCI: bytes 0x18 0x41 give
// (6 << 4) | 4 = 100.
uint16_t Dlci(const DecodeContext& c) {
  return static_cast<uint16_t>((c.u8(0) >> 2) << 4 | c.u8(1) >> 4);
}

// What follows the address: RFC 2427's control byte and NLPID (after a
// pad byte, when there is one), or an EtherType.
struct Encapsulation {
  bool Nlpid = false;
  size_t NlpidAt = 0;
  uint8_t Id = 0;
  uint16_t EtherType = 0;
  size_t PayloadAt = 0;  // 0: no payload to hand on
  uint32_t Oui = 0;      // SNAP's organisation and type
  uint16_t SnapType = 0;
};

Encapsulation ReadEncapsulation(const DecodeContext& c) {
  Encapsulation e;
  if (!c.has(kAddress, 2)) return e;
  if (c.u8(kAddress) != kUnnumberedInformation) {
    e.EtherType = c.be16(kAddress);
    e.PayloadAt = kAddress + 2;
    return e;
  }
  e.Nlpid = true;
  e.NlpidAt = kAddress + 1;
  // A pad byte is skipped only when a byte follows it, so a frame that ends at the pad reads the
  // pad itself as the NLPID.
  if (c.u8(e.NlpidAt) == kNlpidPad && c.has(e.NlpidAt + 1, 1)) ++e.NlpidAt;
  e.Id = c.u8(e.NlpidAt);
  if (e.Id == kNlpidSnap) {
    // A SNAP header cut short leaves PayloadAt at 0, so neither the summary nor the tree hands
    // anything on.
    if (!c.has(e.NlpidAt + 1, 5)) return e;
    e.Oui = c.be24(e.NlpidAt + 1);
    e.SnapType = c.be16(e.NlpidAt + 4);
    e.PayloadAt = e.NlpidAt + 6;
  } else if (e.Id != kNlpidQ933) {
    e.PayloadAt = e.NlpidAt + 1;
  }
  return e;
}

const DecoderUnit* NlpidUnit(const Encapsulation& e) {
  if (e.Id == kNlpidIPv4) return IpVersionUnit(4);
  if (e.Id == kNlpidIPv6) return IpVersionUnit(6);
  if (e.Id == kNlpidSnap) return SnapUnit(e.Oui, e.SnapType);
  return nullptr;
}

}  // namespace

void FrameRelaySummary(DecodeContext& c) {
  c.SetProtocol(ProtoFrameRelay);
  // GRE sets Tunnelled for the layers inside a tunnel; this link layer clears it before handing
  // on.
  c.Tunnelled = false;
  c.AddDesc("Frame Relay");
  if (!c.has(0, kAddress)) return;
  c.AddDesc(" DLCI " + std::to_string(Dlci(c)));
  const Encapsulation e = ReadEncapsulation(c);
  if (e.PayloadAt == 0) {
    if (e.Nlpid && e.Id == kNlpidQ933) c.AddDesc("/Q.933");
    return;
  }
  if (!c.beginNest()) return;
  if (e.Nlpid) {
    const DecoderUnit* u = NlpidUnit(e);
    c.enter(e.PayloadAt);
    if (u) {
      CallSummary(c, u);
    } else {
      c.AddDesc("/");
      c.AddDesc(LookupCode(e.Id, kNlpids, "Unknown"));
    }
  } else {
    EtherTypePayloadSummary(c, e.EtherType, e.PayloadAt);
  }
  c.endNest();
}

void FrameRelayTree(DecodeContext& c, DetailNode*) {
  const Encapsulation e = ReadEncapsulation(c);
  // Without a payload offset the header runs through the NLPID byte, capped at the packet's end.
  // With NlpidAt still 0 (fewer than four bytes) that is one byte, and the max below widens it to
  // the address.
  const size_t header =
      e.PayloadAt != 0 ? e.PayloadAt : std::min<size_t>(c.PacketLen, e.NlpidAt + 1);
  DetailNode* top =
      AddBranch(c, nullptr, "Frame Relay", 0, std::max(header, kAddress), TreeImage::Link);
  const uint8_t b0 = c.u8(0), b1 = c.u8(1);
  AddField(c, top, "DLCI () - " + std::to_string(Dlci(c)), 0, 2);
  AddField(c, top, std::string("Command/Response (1 bit) - ") + ((b0 & 0x02) ? "1" : "0"), 0, 1);
  AddField(c, top, std::string("FECN (1 bit) - ") + ((b1 & 0x08) ? "Set" : "Not set"), 1, 1);
  AddField(c, top, std::string("BECN (1 bit) - ") + ((b1 & 0x04) ? "Set" : "Not set"), 1, 1);
  AddField(c, top, std::string("DE (1 bit) - ") + ((b1 & 0x02) ? "Set" : "Not set"), 1, 1);
  if (!c.has(0, kAddress) || !c.has(kAddress, 2)) return;
  if (!e.Nlpid) {
    const std::string_view name = EtherTypeName(e.EtherType);
    AddField(c, top,
             "Protocol () - 0x" + Hex(e.EtherType, 4) + " " +
                 std::string(name.empty() ? "Unknown" : name),
             kAddress, 2);
    if (!c.beginNest()) return;
    EtherTypePayloadTree(c, e.EtherType, e.PayloadAt);
    c.endNest();
    return;
  }
  AddField(c, top, "Control () - 0x03 (Unnumbered Information)", kAddress, 1);
  // NlpidAt past kAddress + 1 means ReadEncapsulation skipped a pad byte.
  if (e.NlpidAt > kAddress + 1) AddField(c, top, "Pad ()", kAddress + 1, 1);
  AddField(c, top,
           "NLPID () - 0x" + Hex(e.Id, 2) + " (" +
               std::string(LookupCode(e.Id, kNlpids, "Unknown")) + ")",
           e.NlpidAt, 1);
  if (e.Id == kNlpidSnap && e.PayloadAt != 0) {
    AddField(c, top, "Organization Code () - 0x" + Hex(e.Oui, 6), e.NlpidAt + 1, 3);
    AddField(c, top, "PID () - 0x" + Hex(e.SnapType, 4), e.NlpidAt + 4, 2);
  }
  // Here the remainder after a Q.933 NLPID is shown as raw data.
  if (e.PayloadAt == 0 || !c.has(e.PayloadAt, 0)) {
    if (e.Id == kNlpidQ933 && c.PacketLen > e.NlpidAt + 1)
      AddField(c, nullptr, "Q.933 Data ()", e.NlpidAt + 1, c.PacketLen - e.NlpidAt - 1);
    return;
  }
  if (!c.beginNest()) return;
  c.enter(e.PayloadAt);
  CallTree(c, NlpidUnit(e), nullptr);
  c.endNest();
}

}  // namespace kestle
