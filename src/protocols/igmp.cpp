/*
 * Decodes IGMP messages. A type that IgmpTypeUnit maps to another unit, such as PIM version 1, is
 * handed over whole; otherwise the tree shows the eight-byte version 1 or 2 layout, or a version 3
 * report with its group records. The summaries name the message type.
 */
#include "protocols/igmp.h"

#include "decode/addresses.h"
#include "config/environment.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr size_t kMessage = 8;
constexpr size_t kRecordHeader = 8;
constexpr uint8_t kV3Report = 0x22;
// Auxiliary data shown before "...".
constexpr size_t kAuxShown = 32;

constexpr LookupTableRec kTypes[] = {
    {0x11, "Membership Query"}, {0x12, "v1 Membership Report"},      {0x16, "v2 Membership Report"},
    {0x17, "Leave Group"},      {kV3Report, "v3 Membership Report"},
};

constexpr LookupTableRec kRecordTypes[] = {
    {1, "Mode_is_Include"},        {2, "Mode_is_Exclude"},   {3, "Change_to_Include_Mode"},
    {4, "Change_to_Exclude_Mode"}, {5, "Allow_New_Sources"}, {6, "Block_Old_Sources"},
};

std::string_view TypeName(uint8_t type) { return LookupCode(type, kTypes, "Unknown"); }

std::string Address(const DecodeContext& c, size_t at) { return FormatIPv4(c, c.be32(at), true); }

// Tenths of a second as seconds with one decimal.
std::string Tenths(const LocaleInfo& locale, uint8_t tenths) {
  // Integer division splits the count: 25 tenths give "2", then the locale's separator, then "5",
  // so "2.5" with a point.
  return std::to_string(tenths / 10) + locale.DecimalSep + std::to_string(tenths % 10);
}

// The group records of a version 3 report from g to the end of the
// message; a record that runs past the end is not shown.
void AddGroupRecords(DecodeContext& c, DetailNode* root) {
  for (size_t g = kMessage; c.has(g, kRecordHeader);) {
    const uint8_t aux = c.u8(g + 1);
    const uint16_t sources = c.be16(g + 2);
    // Each source adds four bytes and the aux length counts four-byte words: 2 sources and aux 1
    // give 8 + 8 + 4 = 20.
    const size_t size = kRecordHeader + 4 * size_t{sources} + 4 * size_t{aux};
    // A record that runs past the packet ends the walk, and no later record is shown.
    if (!c.has(g, size)) break;
    const uint8_t type = c.u8(g);
    const std::string group = Address(c, g + 4);
    DetailNode* record = AddBranch(c, root, "Group Record", g, size);
    AddField(c, record,
             "Record Type () - " + std::to_string(type) + " (" +
                 std::string(LookupCode(type, kRecordTypes, "Unknown")) + ")",
             g, 1);
    AddField(c, record, "Aux Data Len () - " + std::to_string(aux), g + 1, 1);
    AddField(c, record, "Number of Sources () - " + std::to_string(sources), g + 2, 2);
    AddField(c, record, "Multicast Address () - " + group, g + 4, 4);
    AppendText(c, record, ": " + group);
    // Source i starts at g + 4 + 4i, so the first one is at g + 8, right after the record header.
    for (size_t i = 1; i <= sources; ++i)
      AddField(c, record,
               "Source Address " + std::to_string(i) + " () - " + Address(c, g + 4 + 4 * i),
               g + 4 + 4 * i, 4);
    if (aux != 0) {
      // Auxiliary data follows the last source.
      const size_t at = g + kRecordHeader + 4 * size_t{sources}, n = 4 * size_t{aux};
      AddField(c, record, "Auxiliary Data () - " + HexBytes(c.bytes(at, n), kAuxShown - 1), at, n);
    }
    g += size;
  }
}

}  // namespace

void IGMPSummary(DecodeContext& c) {
  c.SetProtocol(ProtoIGMP);
  c.AddDesc("/IGMP");
  // A type that another protocol uses is that protocol's message.
  if (const DecoderUnit* u = c.has(0, 1) ? IgmpTypeUnit(c.u8(0)) : nullptr) {
    CallSummary(c, u);
    return;
  }
  if (c.has(0, 1)) {
    c.AddDesc("/");
    c.AddDesc(TypeName(c.u8(0)));
  }
}

// Unlike the IPv4 summary, there is no "/IGMP" and no IgmpTypeUnit lookup.
void IGMPOverIPv6Summary(DecodeContext& c) {
  c.SetProtocol(ProtoIGMP);
  if (c.has(0, 1)) {
    c.AddDesc("/");
    c.AddDesc(TypeName(c.u8(0)));
  }
}

void IGMPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kMessage)) return;
  const uint8_t type = c.u8(0);
  if (const DecoderUnit* u = IgmpTypeUnit(type)) {
    CallTree(c, u, parent);
    return;
  }
  DetailNode* root =
      AddBranch(c, parent, "Internet Group Management Protocol (IGMP)", 0, c.PacketLen);
  AddField(c, root, "Type () - 0x" + Hex(type, 2) + " (" + std::string(TypeName(type)) + ")", 0, 1);
  // Every type but the version 3 report uses the version 1 and 2 layout, with the response time in
  // tenths of a second in byte 1.
  if (type != kV3Report) {
    AddField(c, root, "Max Response Time () - " + Tenths(c.Env.Locale, c.u8(1)) + " Seconds", 1, 1);
    AddField(c, root, "Checksum () - 0x" + Hex(c.be16(2), 4), 2, 2);
    AddField(c, root, "Group Address () - " + Address(c, 4), 4, 4);
    return;
  }
  AddField(c, root, "Reserved ()", 1, 1);
  AddField(c, root, "Checksum () - 0x" + Hex(c.be16(2), 4), 2, 2);
  AddField(c, root, "Reserved ()", 4, 2);
  // The record count is only shown; AddGroupRecords walks to the end of the packet instead.
  AddField(c, root, "Number of Group Records () - " + std::to_string(c.be16(6)), 6, 2);
  AddGroupRecords(c, root);
}

}  // namespace kestle
