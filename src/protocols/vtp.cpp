/*
 * Decodes VTP messages into a summary and a detail tree. The summary adds "/VTP", and the code's
 * name when byte 1 exists. The tree shows the version and code, then a layout chosen by the code.
 * A summary advertisement needs 72 bytes; subset advertisements, requests and joins need the
 * 40-byte common part. That part holds the domain length at 3, a 32-byte domain at 4, and a 32-bit
 * value at 36. Subset advertisements go on to VlanRecords, which walks length-prefixed VLAN
 * records from offset 40. Each record is shown by VlanRecord and its TLVs by VlanTlv, and the walk
 * stops at the first record or TLV that does not fit.
 */
#include "protocols/vtp.h"

#include <string>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/strings.h"
#include "decode/text.h"

namespace kestle {

namespace {

// Message codes carried in byte 1.
enum : uint8_t {
  kSummaryAdvert = 1,
  kSubsetAdvert = 2,
  kAdvertRequest = 3,
  kJoin = 4,
};

// Names for the codes in byte 1, used by both the summary and the tree; any other code reads
// "Unknown".
constexpr LookupTableRec kCodes[] = {
    {1, "Summary Advertisements"},
    {2, "Subset Advertisements"},
    {3, "Advertisements Request"},
    {4, "Join?"},
};

constexpr LookupTableRec kVlanTypes[] = {
    {1, "Ethernet"}, {2, "FDDI"}, {3, "TrCRF"}, {4, "FDDI-net"}, {5, "TrBRF"},
};

// Names of the TLV types inside VLAN records; TlvValueText decides how each type's value is
// written.
constexpr LookupTableRec kTlvTypes[] = {
    {1, "Source Routing Ring Number"},
    {2, "Source Routing Bridge Number"},
    {3, "STP Type"},
    {4, "Parent VLAN"},
    {5, "Translationally Bridged VLANs"},
    {6, "Pruning"},
    {7, "Bridge Type"},
    {8, "Max ARP Hop Count"},
    {9, "Max STE Hop Count"},
    {10, "Backup CRF Mode"},
};
constexpr LookupTableRec kStpTypes[] = {{1, "SRT"}, {2, "SRB"}, {3, "Auto"}};
constexpr LookupTableRec kPruning[] = {{1, "Enabled"}, {2, "Disabled"}};
constexpr LookupTableRec kBridgeTypes[] = {{1, "SRT"}, {2, "SRB"}};
constexpr LookupTableRec kBackupCrf[] = {{1, "TrCRF is configured as a backup"},
                                         {2, "TrCRF is not configured as a backup"}};

// The domain is always shown as a 32-byte field at offset 4, whatever the length byte at offset 3
// says.
constexpr size_t kDomainAt = 4;
constexpr size_t kDomainLength = 32;
constexpr size_t kValueAt = 36;  // the code's u32
// The common part ends at 40, where a summary advertisement's updater address or a subset
// advertisement's first VLAN record begins.
constexpr size_t kCommonLength = 40;
// 40 common bytes + 4 updater address + 12 timestamp + 16 digest = 72.
constexpr size_t kSummaryLength = 72;
// Length, status, type and name length (1 byte each), ID and MTU (2 each), and the 802.10 index
// (4) make 12 bytes before the name.
constexpr size_t kRecordFixed = 12;

// The text of a VLAN information TLV's one-word value.
std::string TlvValueText(uint8_t type, uint16_t x) {
  const std::string n = std::to_string(x);
  auto named = [&](std::span<const LookupTableRec> names) {
    return n + " (" + std::string(LookupCode(x, names, "Unknown")) + ")";
  };
  // Types 1 and 2 are shown in hex, types 3, 6, 7 and 10 as a number with its name, and types 4,
  // 5, 8 and 9 as a plain number. Any other type gives an empty text, so VlanTlv labels the TLV by
  // its name alone.
  switch (type) {
    case 1:
    case 2:
      return "0x" + Hex(x, 4);
    case 3:
      return named(kStpTypes);
    case 6:
      return named(kPruning);
    case 7:
      return named(kBridgeTypes);
    case 10:
      return named(kBackupCrf);
    case 4:
    case 5:
    case 8:
    case 9:
      return n;
    default:
      return {};
  }
}

void VlanTlv(DecodeContext& c, DetailNode* record, size_t t) {
  const uint8_t type = c.u8(t);
  // The length counts 2-byte words, so a TLV takes 2 + 2k bytes; k = 1 gives 4 bytes.
  const uint8_t k = c.u8(t + 1);
  const std::string name(LookupCode(type, kTlvTypes, "Unknown"));
  // Only a one-word value gets a text. For k of 0 or 2 or more, the value is empty, and a k above
  // 0 still gets a "Value" field over its 2k bytes.
  const std::string value = k == 1 ? TlvValueText(type, c.be16(t + 2)) : std::string();
  DetailNode* item =
      AddBranch(c, record, value.empty() ? name : name + ": " + value, t, 2u * k + 2);
  AddField(c, item, "Type () - 0x" + Hex(type, 2) + " (" + name + ")", t, 1);
  AddField(c, item, "Length () - " + std::to_string(k), t + 1, 1);
  if (k > 0) AddField(c, item, "Value () - " + value, t + 2, 2u * k);
}

// One VLAN information record of `len` bytes at v, within the layer.
// Returns false when the walk must stop: the record is shorter than its
// fixed fields or its name, or a TLV runs past its end.
bool VlanRecord(DecodeContext& c, DetailNode* vtp, size_t v, size_t len) {
  const uint8_t n = c.u8(v + 3);
  DetailNode* record = AddBranch(c, vtp, "VLAN Information", v, len);
  AddField(c, record, "VLAN Information Length () - " + std::to_string(len), v, 1);
  // A false return ends the whole walk in VlanRecords, not just this record.
  if (len < kRecordFixed) return false;  // its fixed fields would run past it
  AddField(c, record, "Status () - 0x" + Hex(c.u8(v + 1), 2), v + 1, 1);
  const uint8_t type = c.u8(v + 2);
  AddField(c, record,
           "VLAN Type () - 0x" + Hex(type, 2) + " (" +
               std::string(LookupCode(type, kVlanTypes, "Unknown")) + ")",
           v + 2, 1);
  AddField(c, record, "VLAN Name Length () - " + std::to_string(n), v + 3, 1);
  const std::string id = std::to_string(c.be16(v + 4));
  AddField(c, record, "ISL VLAN ID () - " + id, v + 4, 2);
  AppendText(c, record, " ID=" + id);
  AddField(c, record, "MTU Size () - " + std::to_string(c.be16(v + 6)), v + 6, 2);
  AddField(c, record, "802.10 Index () - 0x" + Hex(c.be32(v + 8), 8), v + 8, 4);
  // The record's fixed fields stay shown even when its name runs past the record.
  if (len < kRecordFixed + n) return false;
  const std::string name = SafeText(c.bytes(v + kRecordFixed, n));
  AddField(c, record, "VLAN Name () - " + Literal(name), v + kRecordFixed, n);
  AppendText(c, record, ",Name=" + Literal(name));
  // The TLVs follow the name, padded to a multiple of 4 bytes.
  const size_t used = kRecordFixed + (n + 3u) / 4 * 4;
  // Worked example: a name length of 5 pads to 8, so the first TLV starts 20 bytes into the
  // record.
  size_t w = v + used;
  // When the padded name reaches or passes the record's end, no TLVs are read.
  size_t left = used < len ? len - used : 0;
  while (left != 0) {
    if (left < 2) return false;
    // Each TLV's size comes from its length byte; a length of 3 spans 8 bytes. A TLV that overruns
    // the record stops the walk without being shown.
    const size_t size = 2u * c.u8(w + 1) + 2;
    if (left < size) return false;
    VlanTlv(c, record, w);
    w += size;
    left -= size;
  }
  return true;
}

// The VLAN records of a subset advertisement, from offset 40 to the end.
void VlanRecords(DecodeContext& c, DetailNode* vtp) {
  // Each record's first byte is its own length, and the next record starts right after it.
  for (size_t v = kCommonLength; v < c.PacketLen;) {
    const uint8_t len = c.u8(v);
    // A zero length would never advance, and a length past the layer's end cannot be shown. Either
    // one ends the list: for example, a 30-byte record at 40 in a 60-byte layer stops here.
    if (len == 0 || len > c.PacketLen - v) return;
    if (!VlanRecord(c, vtp, v, len)) return;
    v += len;
  }
}

void DomainLines(DecodeContext& c, DetailNode* vtp) {
  // Byte 3 is the domain name's length.
  AddField(c, vtp, "Mananement Domain Length () - " + std::to_string(c.u8(3)), 3, 1);
  AddField(c, vtp,
           "Management Domain () - " + Literal(ReadString(c, kDomainAt, false, kDomainLength).Text),
           kDomainAt, kDomainLength);
}

}  // namespace

void VTPSummary(DecodeContext& c) {
  c.AddDesc("/VTP");
  if (c.has(1, 1)) {
    c.AddDesc("/");
    c.AddDesc(LookupCode(c.u8(1), kCodes, "Unknown"));
  }
  c.SetProtocol(ProtoVTP);
}

void VTPTree(DecodeContext& c, DetailNode* parent) {
  // Without both the version and the code there is no tree at all.
  if (!c.has(0, 2)) return;
  DetailNode* vtp =
      AddBranch(c, parent, "VLAN Trunk Protocol (VTP)", 0, c.PacketLen, TreeImage::Protocol);
  AddField(c, vtp, "Version () - " + std::to_string(c.u8(0)), 0, 1);
  const uint8_t code = c.u8(1);
  AddField(c, vtp,
           "Code () - " + std::to_string(code) + " (" +
               std::string(LookupCode(code, kCodes, "Unknown")) + ")",
           1, 1);
  switch (code) {
    case kSummaryAdvert: {
      // A summary advertisement shorter than 72 bytes shows only its version and code.
      if (!c.has(0, kSummaryLength)) return;
      AddField(c, vtp, "Followers () - " + std::to_string(c.u8(2)), 2, 1);
      DomainLines(c, vtp);
      AddField(c, vtp, "Configuration Revision Number () - " + std::to_string(c.be32(kValueAt)),
               kValueAt, 4);
      // Bytes 40-43 hold the updater's IPv4 address, 44-55 carry only a timestamp label with no
      // value, and 56-71 hold the digest as 32 hex digits.
      AddField(c, vtp, "Updater Identity () - " + FormatIPv4(c, c.be32(40), true), 40, 4);
      AddField(c, vtp, "Timestamp () - ", 44, 12);
      std::string digest = "MD5 Digest () - 0x";
      for (size_t i = 0; i < 16; ++i) digest += Hex(c.u8(56 + i), 2);
      AddField(c, vtp, digest, 56, 16);
      break;
    }
    case kSubsetAdvert:
      if (!c.has(0, kCommonLength)) return;
      AddField(c, vtp, "Sequence Number () - " + std::to_string(c.u8(2)), 2, 1);
      DomainLines(c, vtp);
      AddField(c, vtp, "Configuration Revision Number () - " + std::to_string(c.be32(kValueAt)),
               kValueAt, 4);
      VlanRecords(c, vtp);
      break;
    case kAdvertRequest:
    case kJoin:
      // Requests and joins share one layout; only the label of the 32-bit value at 36 differs.
      if (!c.has(0, kCommonLength)) return;
      AddField(c, vtp, "Reserved ()", 2, 1);
      DomainLines(c, vtp);
      AddField(c, vtp,
               std::string(code == kJoin ? "VLAN ID () - " : "Start-Value () - ") +
                   std::to_string(c.be32(kValueAt)),
               kValueAt, 4);
      break;
    // Other codes show only the version and the code.
    default:
      break;
  }
}

}  // namespace kestle
