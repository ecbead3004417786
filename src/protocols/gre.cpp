/*
 * Decodes a GRE header whose optional fields are set by its flag bits, then hands the bytes after
 * the header to the unit that EtherTypeUnit finds for the Protocol Type. HeaderLength gives the
 * payload offset to both the summary and the tree, so the two agree on where the payload starts.
 */
#include "protocols/gre.h"

#include <string>

#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr uint16_t kChecksum = 0x8000, kRouting = 0x4000, kKey = 0x2000, kSequence = 0x1000,
                   kAcknowledgment = 0x0080;

// Each entry pairs a mask with its set and clear texts; multi-bit masks such as Recursion Control
// and Version use the same text for both.
constexpr FlagTabRec kFlags[] = {
    {kChecksum, "Checksum Present", "No Checksum Present"},
    {kRouting, "Routing Present", "No Routing Present"},
    {kKey, "Key Present", "No Key Present"},
    {kSequence, "Sequence Number Present", "No Sequence Number Present"},
    {0x0800, "Strict Source Routing", "No Strict Source Routing"},
    {0x0700, "Recursion Control", "Recursion Control"},
    {kAcknowledgment, "Acknowledgment Present", "No Acknowledgment Present"},
    {0x0078, "Reserved Flags", "Reserved Flags"},
    {0x0007, "Version", "Version"},
};

constexpr size_t kBaseHeader = 4;

// The header's length from its flags: the optional fields present.
size_t HeaderLength(uint16_t flags) {
  // Checksum and routing share one four-byte word (checksum and offset), and each other flag adds
  // four: flags 0xB000 (checksum, key, sequence) give 4 + 4 + 4 + 4 = 16.
  size_t h = kBaseHeader;
  if (flags & (kChecksum | kRouting)) h += 4;
  if (flags & kKey) h += 4;
  if (flags & kSequence) h += 4;
  if (flags & kAcknowledgment) h += 4;
  return h;
}

}  // namespace

void GRESummary(DecodeContext& c) {
  c.SetProtocol(ProtoGRE);
  c.AddDesc("/GRE");
  if (!c.has(0, kBaseHeader)) return;
  const uint16_t type = c.be16(2);
  const size_t h = HeaderLength(c.be16(0));
  // A header that fills the whole packet leaves no payload to hand on.
  if (h >= c.PacketLen || !c.beginNest()) return;
  c.Tunnelled = true;
  c.enter(h);
  CallSummary(c, EtherTypeUnit(type));
  c.endNest();
}

void GREOverIPv6Summary(DecodeContext& c) { c.SetProtocol(ProtoGRE); }

void GRETree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kBaseHeader)) return;
  const uint16_t flags = c.be16(0);
  const uint16_t type = c.be16(2);
  const size_t h = HeaderLength(flags);
  DetailNode* root = AddBranch(c, parent, "Generic Routing Encapsulation (GRE)", 0, h);
  DetailNode* flagsLine =
      AddField(c, root, "Flags () - 0x" + Hex(flags, 4), 0, 2, TreeImage::Flags);
  AddFlagNodes(c, flagsLine, flags, 2, kFlags);
  const std::string_view name = EtherTypeName(type);
  AddField(
      c, root,
      "Protocol Type () - 0x" + Hex(type, 4) + " " + std::string(name.empty() ? "Unknown" : name),
      2, 2);
  // p walks the optional fields in the order HeaderLength counts them, so the last field ends at
  // h.
  size_t p = kBaseHeader;
  if (flags & (kChecksum | kRouting)) {
    AddField(c, root, "Checksum () - 0x" + Hex(c.be16(p), 4), p, 2);
    AddField(c, root, "Offset () - 0x" + Hex(c.be16(p + 2), 4), p + 2, 2);
    p += 4;
  }
  if (flags & kKey) {
    AddField(c, root, "Key () - 0x" + Hex(c.be32(p), 8), p, 4);
    p += 4;
  }
  if (flags & kSequence) {
    AddField(c, root, "Sequence Number () - " + std::to_string(c.be32(p)), p, 4);
    p += 4;
  }
  // The acknowledgment is last, so p is not advanced after it.
  if (flags & kAcknowledgment)
    AddField(c, root, "Acknowledgment Number () - " + std::to_string(c.be32(p)), p, 4);
  if (h >= c.PacketLen || !c.beginNest()) return;
  c.enter(h);
  CallTree(c, EtherTypeUnit(type), parent);
  c.endNest();
}

}  // namespace kestle
