/*
 * Decodes RIPng. The summary adds "/RIPng" and "/" with the command once the first byte is
 * present. The tree shows the 4-byte header and, only for version 1, numbered 20-byte route table
 * entries: a 16-byte prefix, a 2-byte tag, a prefix length byte and a metric byte, read until
 * fewer than 20 bytes remain.
 */
#include "protocols/ripng.h"

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr size_t kHeader = 4;
constexpr size_t kEntry = 20;

constexpr LookupTableRec kCommands[] = {{1, "Request"}, {2, "Response"}};

}  // namespace

void RIPngSummary(DecodeContext& c) {
  c.SetProtocol(ProtoRIPng);
  c.AddDesc("/RIPng");
  if (c.has(0, 1)) {
    c.AddDesc("/");
    c.AddDesc(LookupCode(c.u8(0), kCommands, "Unknown"));
  }
}

void RIPngTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kHeader)) return;
  const uint8_t command = c.u8(0), version = c.u8(1);
  DetailNode* root = AddBranch(c, parent, "RIPng", 0, c.PacketLen);
  AddField(c, root,
           "Command () - " + std::to_string(command) + " (" +
               std::string(LookupCode(command, kCommands, "Unknown")) + ")",
           0, 1);
  AddField(c, root, "Version () - " + std::to_string(version), 1, 1);
  AddField(c, root, "Reserved ()", 2, 2);
  // Other versions show only the header.
  if (version != 1) return;
  // Entries are numbered from 1 in the item text.
  int k = 1;
  for (size_t e = kHeader; c.has(e, kEntry); e += kEntry, ++k) {
    uint8_t prefix[16];
    c.copy(e, prefix, 16);
    const std::string text = FormatIPv6(prefix);
    // Prefix length and metric are single bytes, so both range over 0 to 255.
    const uint8_t length = c.u8(e + 18), metric = c.u8(e + 19);
    DetailNode* item =
        AddBranch(c, root,
                  "Route Table Entry " + std::to_string(k) + ": Prefix=" + text + "/" +
                      std::to_string(length) + " Metric=" + std::to_string(metric),
                  e, kEntry);
    AddField(c, item, "IPv6 Prefix () - " + text, e, 16);
    AddField(c, item, "Route Tag () - 0x" + Hex(c.be16(e + 16), 4), e + 16, 2);
    AddField(c, item, "Prefix Length () - " + std::to_string(length), e + 18, 1);
    AddField(c, item, "Metric () - " + std::to_string(metric), e + 19, 1);
  }
}

}  // namespace kestle
