/*
 * Decodes CGMP: a 4-byte header holding version and type in the first byte's two nibbles, two
 * reserved bytes and an entry count, followed by 12-byte entries. CGMPTree shows nothing when the
 * header is cut short, and it stops at the count or at the first entry that is not whole.
 */
#include "protocols/cgmp.h"

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/protocol_ids.h"

namespace kestle {

namespace {

constexpr size_t kHeader = 4;
constexpr size_t kEntry = 12;  // group MAC address, source MAC address

// Type 0 is a join, 1 a leave, any other value unknown.
const char* TypeText(uint8_t type) {
  if (type == 0) return "(Join)";
  if (type == 1) return "(Leave)";
  return "(Unknown)";
}

void AddMac(DecodeContext& c, DetailNode* root, const char* label, size_t at) {
  uint8_t mac[6];
  c.copy(at, mac, 6);
  AddField(c, root, label + FormatMAC(c, mac, true), at, 6);
}

}  // namespace

void CGMPSummary(DecodeContext& c) {
  c.AddDesc("/CGMP");
  c.SetProtocol(ProtoCGMP);
}

void CGMPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kHeader)) return;
  DetailNode* root = AddBranch(c, parent, "Cisco Group Management Protocol (CGMP)", 0, c.PacketLen,
                               TreeImage::Protocol);
  const uint8_t first = c.u8(0), count = c.u8(3);
  AddField(c, root, "Version () - " + std::to_string(first >> 4), 0, 1);
  AddField(c, root, "Type () - " + std::to_string(first & 0x0F) + " " + TypeText(first & 0x0F), 0,
           1);
  AddField(c, root, "Reserved ()", 1, 2);
  AddField(c, root, "Count () - " + std::to_string(count), 3, 1);
  size_t e = kHeader;
  // A count of 3 with only 20 bytes after the header shows one entry.
  for (int i = 0; i < count && c.has(e, kEntry); ++i, e += kEntry) {
    AddMac(c, root, "Group Address () - ", e);
    AddMac(c, root, "Source Address () - ", e + 6);
  }
}

}  // namespace kestle
