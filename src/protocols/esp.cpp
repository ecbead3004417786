/*
 * Shows the eight clear bytes of an ESP header, SPI then sequence number, and everything after
 * them as one payload field; the summaries only name the protocol.
 */
#include "protocols/esp.h"

#include <string>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {
constexpr size_t kHeader = 8;
}  // namespace

void ESPSummary(DecodeContext& c) {
  c.AddDesc("/ESP");
  c.SetProtocol(ProtoESP);
}

void ESPOverIPv6Summary(DecodeContext& c) { c.SetProtocol(ProtoESP); }

void ESPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kHeader)) return;
  DetailNode* root = AddBranch(c, parent, "Encapsulating Security Payload (ESP)", 0, c.PacketLen);
  AddField(c, root, "SPI (Security Parameters Index) () - 0x" + Hex(c.be32(0), 8), 0, 4);
  AddField(c, root, "Sequence Number () - 0x" + Hex(c.be32(4), 8), 4, 4);
  // The check at the top makes PacketLen at least kHeader, so this length never wraps.
  AddField(c, root, "Payload Data ()", kHeader, c.PacketLen - kHeader);
}

}  // namespace kestle
