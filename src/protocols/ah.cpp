#include "protocols/ah.h"

#include <string>

#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/internet.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// Next Header, Payload Length, Reserved, SPI, Sequence Number.
constexpr size_t kFixed = 12;
// Bytes of the Integrity Check Value shown before "...".
constexpr size_t kIcvShown = 31;

struct AHHeader {
  uint8_t Next;
  uint8_t PayloadLength;  // in 32-bit words, minus 2
  size_t Length;          // of the whole header, in bytes
  // A header shorter than its fixed fields (Payload Length 0) has no
  // payload that could be found.
  bool Valid() const { return Length >= kFixed; }
};

AHHeader ReadHeader(const DecodeContext& c) {
  const uint8_t p = c.u8(1);
  return {c.u8(0), p, (size_t{p} + 2) * 4};
}

// The unit of the protected payload: the IP header that carries the AH
// names it as it would its own payload.
const DecoderUnit* PayloadUnit(const DecodeContext& c, uint8_t next) {
  return IpProtocolUnit(next, c.Ip.Version == 6 ? IpVersion::V6 : IpVersion::V4);
}

}  // namespace

void AHSummary(DecodeContext& c) {
  c.AddDesc("/AH");
  c.SetProtocol(ProtoAH);
  if (!c.has(0, kFixed)) return;
  const AHHeader h = ReadHeader(c);
  if (!h.Valid() || h.Length >= c.PacketLen) return;
  // An AH inside an AH nests, so a chain of them stops at the limit.
  if (!c.beginNest()) return;
  c.enter(h.Length);
  CallSummary(c, PayloadUnit(c, h.Next));
  c.endNest();
}

void AHTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kFixed)) return;
  const AHHeader h = ReadHeader(c);
  if (!h.Valid()) return;
  DetailNode* root = AddBranch(c, parent, "Authentication Header (AH)", 0, h.Length);
  AddField(c, root,
           "Next Header () - " + std::to_string(h.Next) + " " +
               std::string(LookupCode(h.Next, IPProtocolNames, "Unknown")),
           0, 1);
  AddField(c, root,
           "Payload Length () - " + std::to_string(h.PayloadLength) + " (" +
               std::to_string(h.Length) + ")",
           1, 1);
  AddField(c, root, "Reserved ()", 2, 2);
  AddField(c, root, "SPI () - " + std::to_string(static_cast<int32_t>(c.be32(4))), 4, 4);
  AddField(c, root, "Sequence Number () - " + std::to_string(static_cast<int32_t>(c.be32(8))), 8,
           4);
  if (c.PacketLen < h.Length) return;
  if (h.Length > kFixed)
    AddField(
        c, root,
        "Integrity Check Value () - " + HexBytes(c.bytes(kFixed, h.Length - kFixed), kIcvShown),
        kFixed, h.Length - kFixed);
  if (h.Length >= c.PacketLen) return;
  if (!c.beginNest()) {
    AddField(c, nullptr, "Data ()", h.Length, c.PacketLen - h.Length);
    return;
  }
  c.enter(h.Length);
  CallTree(c, PayloadUnit(c, h.Next), parent);
  c.endNest();
}

}  // namespace kestle
