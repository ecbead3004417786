/*
 * Marks a segment as SOCKS: "/Socks" and the protocol in the summary, and one line over any data
 * in the tree.
 */
#include "protocols/socks.h"

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/protocol_ids.h"

namespace kestle {

void SOCKSSummary(DecodeContext& c) {
  c.AddDesc("/Socks");
  c.SetProtocol(ProtoSocks);
}

void SOCKSTree(DecodeContext& c, DetailNode* parent) {
  if (c.PacketLen == 0) return;
  AddField(c, parent, "Socks Protocol", 0, c.PacketLen);
}

}  // namespace kestle
