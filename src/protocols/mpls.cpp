#include "protocols/mpls.h"

#include <string>

#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/protocol_ids.h"

namespace kestle {

namespace {

constexpr size_t kEntry = 4;

// How many bytes the label stack takes: its entries up to and including the
// first with the bottom-of-stack bit, each followed by more bytes; 0 when
// no bottom is found that way.
size_t StackLength(const DecodeContext& c) {
  for (size_t e = 0; c.PacketLen > e && c.PacketLen - e > kEntry; e += kEntry)
    if (c.u8(e + 2) & 1) return e + kEntry;
  return 0;
}

// The packet below the stack: IPv4 or IPv6 as its version nibble says;
// nullptr for anything else (it is not taken for an IP header).
const DecoderUnit* Payload(const DecodeContext& c) {
  return c.has(0, 1) ? IpVersionUnit(c.u8(0) >> 4) : nullptr;
}

}  // namespace

void MPLSSummary(DecodeContext& c) {
  c.AddDesc("/MPLS");
  c.SetProtocol(ProtoMPLS);
  const size_t length = StackLength(c);
  if (length == 0) return;
  c.enter(length);
  CallSummary(c, Payload(c));
}

void MPLSTree(DecodeContext& c, DetailNode* parent) {
  DetailNode* root = AddBranch(c, parent, "Multiprotocol Label Switching (MPLS)", 0, 0);
  const size_t length = StackLength(c);
  // Without a bottom of stack, the entries that more bytes follow.
  const size_t shown = length ? length : c.PacketLen ? (c.PacketLen - 1) / kEntry * kEntry : 0;
  SetBranchRange(c, root, 0, shown);
  for (size_t e = 0, n = 1; e < shown; e += kEntry, ++n) {
    const uint8_t b2 = c.u8(e + 2);
    DetailNode* label = AddBranch(c, root, "Label " + std::to_string(n), e, kEntry);
    AddField(c, label, "Label () - " + std::to_string(c.be24(e) >> 4), e, 3);
    AddField(c, label, "Experimental Bits () - " + std::to_string((b2 >> 1) & 7), e + 2, 1);
    AddField(c, label, "Bottom of Stack Bit () - " + std::to_string(b2 & 1), e + 2, 1);
    AddField(c, label, "TTL () - " + std::to_string(c.u8(e + 3)), e + 3, 1);
  }
  if (length == 0) return;
  c.enter(length);
  CallTree(c, Payload(c), nullptr);
}

}  // namespace kestle
