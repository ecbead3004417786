/*
 * Decodes an LLDP payload into the detail tree, while the summary only names the protocol.
 * LLDPTree walks TLVs whose 16-bit header packs a 7-bit type and a 9-bit length, and passes each
 * value of at least 2 bytes to TlvValue as a Value. TlvValue picks a decoder by type: Identifier
 * for chassis and port IDs, driven by an IdKind; ManagementAddress; and Organizational, which
 * dispatches IEEE 802.1 and 802.3 subtypes. Each decoder adds fields under the TLV's branch and
 * appends short text to its label.
 */
#include "protocols/lldp.h"

#include <string>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

enum : uint8_t {
  kChassisId = 1,
  kPortId = 2,
  kTimeToLive = 3,
  kPortDescription = 4,
  kSystemName = 5,
  kSystemDescription = 6,
  kSystemCapabilities = 7,
  kManagementAddress = 8,
  kOrganizational = 127,
};

// Names for the TLV branch label; any other type reads "Unknown".
constexpr LookupTableRec kTlvTypes[] = {
    {0, "End of LLDPDU"},
    {1, "Chassis ID"},
    {2, "Port ID"},
    {3, "Time To Live"},
    {4, "Port Description"},
    {5, "System Name"},
    {6, "System Description"},
    {7, "System Capabilities"},
    {8, "Management Address"},
    {127, "Organizational Specific"},
};

constexpr LookupTableRec kChassisSubtypes[] = {
    {0, "Reserved"},    {1, "Chassis Component"}, {2, "Interface Alias"}, {3, "Port Component"},
    {4, "MAC Address"}, {5, "Network Address"},   {6, "Interface Name"},  {7, "Locally Assigned"},
};
constexpr LookupTableRec kPortSubtypes[] = {
    {0, "Reserved"},         {1, "Interface Alias"},  {2, "Port Component"},
    {3, "MAC Address"},      {4, "Network Address"},  {5, "Interface Name"},
    {6, "Agent Circuit ID"}, {7, "Locally Assigned"},
};

constexpr LookupTableRec kAddressFamilies[] = {
    {0, "Reserved"},
    {1, "IP4"},
    {2, "IP6"},
    {3, "NSAP"},
    {4, "HDLC"},
    {5, "BBN 1822"},
    {6, "802"},
    {7, "E.163"},
    {8, "E.164"},
    {9, "F.69"},
    {10, "X.121"},
    {11, "IPX"},
    {12, "Appletalk"},
    {13, "Decnet IV"},
    {14, "Banyan Vines"},
    {15, "E.164/NSAP"},
    {16, "DNS"},
    {17, "Distinguished Name"},
    {18, "AS Number"},
    {19, "XTP over IP4"},
    {20, "XTP over IP6"},
    {21, "XTP Native"},
    {22, "Fibre Channel World Wide Port Name"},
    {23, "Fibre Channel World Wide Node Name"},
    {24, "GWID"},
};
// Families for which AddressText prints an IPv4 or IPv6 address instead of hex.
constexpr uint8_t kFamilyIPv4 = 1;
constexpr uint8_t kFamilyIPv6 = 2;

constexpr LookupTableRec kInterfaceNumbering[] = {
    {1, "Unknown"}, {2, "ifIndex"}, {3, "System Port Number"}};

constexpr uint32_t kOuiIeee8021 = 0x0080C2;
constexpr uint32_t kOuiIeee8023 = 0x00120F;
// Organisations named in the OUI field; Organizational decodes subtypes for these two only.
constexpr LookupTableLongRec kOrganisations[] = {
    {kOuiIeee8021, "IEEE 802.1"},
    {kOuiIeee8023, "IEEE 802.3"},
};
constexpr LookupTableRec kIeee8021Subtypes[] = {
    {0, "reserved"},  {1, "Port VLAN ID"},      {2, "Port and Protocol VLAN ID"},
    {3, "VLAN Name"}, {4, "Protocol Identity"},
};
constexpr LookupTableRec kIeee8023Subtypes[] = {
    {0, "reserved"},         {1, "MAC/PHY Configuration Status"}, {2, "Power by MDI"},
    {3, "Link Aggregation"}, {4, "Maximum Frame Size"},
};

constexpr FlagTabRec kSystemCapabilityFlags[] = {
    {0x01, "Other", ""},
    {0x02, "Repeater", ""},
    {0x04, "Bridge", ""},
    {0x08, "WLAN Access Point", ""},
    {0x10, "Router", ""},
    {0x20, "Telephone", ""},
    {0x40, "DOCSIS Cable Device", ""},
    {0x80, "Station Only", ""},
};
constexpr FlagTabRec kAutoNegotiationFlags[] = {
    {0x01, "Auto-negotiation Support: Supported", "Auto-negotiation Support: Not Supported"},
    {0x02, "Auto-negotiation Status: Enabled", "Auto-negotiation Status: Disabled"},
};
constexpr FlagTabRec kPmdFlags[] = {
    {0x4000, "10Base-T half duplex mode", ""},
    {0x2000, "10Base-T full duplex mode", ""},
    {0x1000, "100Base-T4", ""},
    {0x0800, "100Base-TX half duplex mode", ""},
    {0x0400, "100Base-TX full duplex mode", ""},
    {0x0200, "100BASE-T2 half duplex mode", ""},
    {0x0100, "100BASE-T2 full duplex mode", ""},
    {0x0080, "PAUSE for full duplex links", ""},
    {0x0040, "Asymetric PAUSE for full duplex links", ""},
    {0x0020, "Symetric PAUSE for full duplex links", ""},
    {0x0010, "Asymetric & Symetric PAUSE for full duplex links", ""},
    {0x0008, "1000BASE-X, -LX, -SX, -CX half duplex mode", ""},
    {0x0004, "1000BASE-X, -LX, -SX, -CX half duplex mode", ""},
    {0x0002, "1000BASE-T half duplex mode", ""},
    {0x0001, "1000BASE-T full duplex mode", ""},
};
constexpr FlagTabRec kMdiPowerFlags[] = {
    {0x01, "PSE", "PD"},
    {0x02, "PSE MDI Power: Supported", "PSE MDI Power: Not Supported"},
    {0x04, "PSE MDI Power State: Enabled", "PSE MDI Power State: Disabled"},
    {0x08, "PSE Pairs Control Ability: can be controlled",
     "PSE Pairs Control Ability: cannot be controlled"},
};
constexpr FlagTabRec kAggregationFlags[] = {
    {0x01, "Aggregation Capability: Capable", "Aggregation Capability: Not Capable"},
    {0x02, "Aggregation Status: Enabled", "Aggregation Status: Disabled"},
};
constexpr FlagTabRec kProtocolVlanFlags[] = {
    {0x01, "Port and Protocol VLAN : Supported", "Port and Protocol VLAN: Not Supported"},
    {0x02, "Port and Protocol VLAN: Enabled", "Port and Protocol VLAN: Disabled"},
};

// Widths passed to AddFlags and AddFlagNodes for a one-byte and a two-byte flag field.
constexpr int kFlags8 = 1;
constexpr int kFlags16 = 2;
// The limit passed to FormatHexBytes for identifiers shown in hex.
constexpr size_t kHexLimit = 31;

std::string Named(std::span<const LookupTableRec> names, uint16_t code) {
  return std::string(LookupCode(code, names, "Unknown"));
}

// The value of a TLV: its offset, its length (at least 2) and the TLV's item.
struct Value {
  size_t At;
  size_t Len;
  DetailNode* Item;
};

void AddFlags(DecodeContext& c, DetailNode* parent, const std::string& label, uint32_t value,
              int width, size_t at, std::span<const FlagTabRec> flags) {
  // Uses one byte and two hex digits for kFlags8, and two bytes and four digits otherwise; e.g.
  // 0x14 at kFlags16 reads "0014".
  const size_t bytes = width == kFlags8 ? 1 : 2;
  DetailNode* line = AddField(c, parent, label + Hex(value, static_cast<int>(bytes * 2)), at, bytes,
                              TreeImage::Flags);
  AddFlagNodes(c, line, value, width, flags);
}

std::string AddressText(const DecodeContext& c, uint8_t family, size_t at, size_t len,
                        size_t limit) {
  // An address prints as IPv4 or IPv6 only when its length matches the family; e.g. family 1 with
  // 5 bytes falls back to hex.
  if (family == kFamilyIPv4 && len == 4) return FormatIPv4(c.be32(at));
  if (family == kFamilyIPv6 && len == 16) {
    uint8_t a[16];
    c.copy(at, a, 16);
    return FormatIPv6(a);
  }
  return HexBytesAt(c, at, len, limit);
}

// Chassis ID and Port ID: a subtype and the identifier it describes.
struct IdKind {
  const char* SubtypeLabel;
  const char* IdLabel;
  std::span<const LookupTableRec> Subtypes;
  // The subtype whose 6-byte value is shown as a MAC address.
  uint8_t MacSubtype;
  // The subtype whose value is an address family byte followed by an address.
  uint8_t NetworkSubtype;
  uint32_t TextSubtypes;  // bit n set: subtype n is text
};
// Text: the chassis component, interface alias, port component, interface
// name and a locally assigned identifier; the port's alias, component,
// interface name and a locally assigned identifier.
constexpr IdKind kChassis{"Chassis ID Subtype () - ",
                          "Chassis ID () - ",
                          kChassisSubtypes,
                          4,
                          5,
                          1u << 1 | 1u << 2 | 1u << 3 | 1u << 6 | 1u << 7};
// Bits 1, 2, 5 and 7 form the mask 0xA6; the chassis mask over bits 1, 2, 3, 6 and 7 is 0xCE.
constexpr IdKind kPort{"Port ID Subtype () - ",
                       "Port ID () - ",
                       kPortSubtypes,
                       3,
                       4,
                       1u << 1 | 1u << 2 | 1u << 5 | 1u << 7};

void Identifier(DecodeContext& c, const Value& v, const IdKind& kind) {
  const uint8_t s = c.u8(v.At);
  const std::string subtype = Named(kind.Subtypes, s);
  AddField(c, v.Item, kind.SubtypeLabel + std::to_string(s) + " " + subtype, v.At, 1);
  FieldText id = std::string();
  // A MAC is shown only when the value is the subtype byte plus exactly six bytes.
  if (s == kind.MacSubtype && v.Len == 7) {
    uint8_t mac[6];
    c.copy(v.At + 1, mac, 6);
    id = FormatMAC(c, mac, true);
  } else if (s == kind.NetworkSubtype) {
    const uint8_t family = c.u8(v.At + 1);
    AddField(
        c, v.Item,
        "Address Family () - " + std::to_string(family) + " " + Named(kAddressFamilies, family),
        v.At + 1, 1);
    // The address is what follows the subtype and family bytes, v.Len - 2 bytes long.
    id = AddressText(c, family, v.At + 2, v.Len - 2, 0);
  } else if (s < 32 && (kind.TextSubtypes >> s & 1)) {
    id = Literal(SafeText(c.bytes(v.At + 1, v.Len - 1)));
  } else {
    id = FormatHexBytes(c, v.At + 2, v.Len - 1, kHexLimit);
  }
  AddField(c, v.Item, kind.IdLabel + id, v.At + 1, v.Len - 1);
  // The label gains both the subtype name and the identifier, e.g. " : MAC Address : " followed by
  // the address.
  AppendText(c, v.Item, " : " + subtype + " : " + id);
}

void ManagementAddress(DecodeContext& c, const Value& v) {
  // The string length counts the subtype byte as well as the address: 5 for an IPv4 address.
  const size_t n = c.u8(v.At);
  AddField(c, v.Item, "Management Address String Length () - " + std::to_string(n), v.At, 1);
  const uint8_t family = c.u8(v.At + 1);
  if (n > 1)
    AddField(c, v.Item,
             "Management Address Subtype () - " + std::to_string(family) + " " +
                 Named(kAddressFamilies, family),
             v.At + 1, 1);
  if (v.Len < n + 1) return;  // the address string runs past the TLV
  // The string holds the subtype and the address: no address below 2 bytes.
  if (n > 1) {
    const std::string address = AddressText(c, family, v.At + 2, n - 1, 0);
    AppendText(c, v.Item, " : " + address);
    AddField(c, v.Item, "Management Address () - " + address, v.At + 2, n - 1);
  }
  // The interface fields start right after the string; e.g. Len 12 with n 5 leaves 6 bytes at
  // At+6: the numbering subtype, a 4-byte interface number and the OID length.
  const size_t i = v.At + n + 1;
  const size_t left = v.Len - n - 1;
  if (left > 0) {
    const uint8_t numbering = c.u8(i);
    AddField(c, v.Item,
             "Interface Numbering Subtype () - " + std::to_string(numbering) + " " +
                 Named(kInterfaceNumbering, numbering),
             i, 1);
  }
  // Each further field appears only when the bytes left cover it: 5 for the interface number, 6
  // for the OID length.
  if (left > 4)
    AddField(c, v.Item, "Interface Number () - " + std::to_string(c.be32(i + 1)), i + 1, 4);
  if (left > 5) {
    const size_t o = c.u8(i + 5);
    AddField(c, v.Item, "OID String Length () - " + std::to_string(o), i + 5, 1);
    if (o > 0 && left >= o + 6)
      AddField(c, v.Item, "Object Identifier () - " + FormatHexBytes(c, i + 7, o, 0), i + 6, o);
  }
}

// IEEE 802.3 subtypes; false when the value is too short for its fields.
bool Ieee8023(DecodeContext& c, const Value& v, uint8_t s) {
  // `at` is the OUI, so the subtype is at at+3 and the subtype's fields start at at+4.
  const size_t at = v.At, len = v.Len;
  switch (s) {
    case 1:
      // Reads the auto-negotiation byte at +4, the advertised capabilities at +5 and +6, and the
      // MAU type at +7 and +8; each later field is shown only when the value reaches its last
      // byte.
      if (len < 5) return false;
      AddFlags(c, v.Item, "Auto-negotiation Support/Status () - 0x", c.u8(at + 4), kFlags8, at + 4,
               kAutoNegotiationFlags);
      if (len > 6)
        AddFlags(c, v.Item, "PMD Auto-negotiation advertised capability () - 0x", c.be16(at + 5),
                 kFlags16, at + 5, kPmdFlags);
      if (len > 8)
        AddField(c, v.Item, "Operational MAU Type () - " + std::to_string(c.be16(at + 7)), at + 7,
                 2);
      return true;
    case 2:
      // Reads the power support flags at +4, then the power pair and power class bytes when they
      // are present.
      if (len < 5) return false;
      AddFlags(c, v.Item, "MDI Power Support () - 0x", c.u8(at + 4), kFlags8, at + 4,
               kMdiPowerFlags);
      if (len > 5)
        AddField(c, v.Item, "PSE Power Pair () - " + std::to_string(c.u8(at + 5)), at + 5, 1);
      if (len > 6)
        AddField(c, v.Item, "Power Class () - " + std::to_string(c.u8(at + 6)), at + 6, 1);
      return true;
    case 3:
      if (len < 5) return false;
      AddFlags(c, v.Item, "Aggregation Status () - 0x", c.u8(at + 4), kFlags8, at + 4,
               kAggregationFlags);
      // The aggregated port ID takes bytes +5 to +8, so it needs a length of at least 9.
      if (len > 8)
        AddField(c, v.Item, "Aggregated Port ID () - " + std::to_string(c.be32(at + 5)), at + 5, 4);
      return true;
    case 4:
      // A short value never fails here: a length under 6 just shows no frame size.
      if (len > 5)
        AddField(c, v.Item, "Maximum Frame Size () - " + std::to_string(c.be16(at + 4)), at + 4, 2);
      return true;
    default:
      return true;
  }
}

// IEEE 802.1 subtypes; false when the value is too short for its fields.
bool Ieee8021(DecodeContext& c, const Value& v, uint8_t s) {
  const size_t at = v.At, len = v.Len;
  switch (s) {
    case 1:
      // The port VLAN ID at +4 and +5 needs a 6-byte value.
      if (len > 5)
        AddField(c, v.Item, "Port VLAN ID () - " + std::to_string(c.be16(at + 4)), at + 4, 2);
      return true;
    case 2:
      if (len < 5) return false;
      AddFlags(c, v.Item, "Flag () - 0x", c.u8(at + 4), kFlags8, at + 4, kProtocolVlanFlags);
      if (len > 6)
        AddField(c, v.Item, "Port and Protocol VLAN ID () - " + std::to_string(c.be16(at + 5)),
                 at + 5, 2);
      return true;
    case 3: {
      if (len > 5)
        AddField(c, v.Item, "Port VLAN ID () - " + std::to_string(c.be16(at + 4)), at + 4, 2);
      size_t k = 0;
      if (len >= 7) {
        k = c.u8(at + 6);
        AddField(c, v.Item, "VLAN Name Length () - " + std::to_string(k), at + 6, 1);
      }
      // The name is shown only when all k bytes from +7 lie inside the value, that is k + 7 <=
      // len.
      if (k > 0 && k + 6 < len)
        AddField(c, v.Item, "VLAN Name () - " + Literal(SafeText(c.bytes(at + 7, k))), at + 7, k);
      return true;
    }
    case 4: {
      size_t k = 0;
      // k stays 0 when the length byte at +4 is absent, and no identity is shown.
      if (len >= 5) {
        k = c.u8(at + 4);
        AddField(c, v.Item, "Protocol Identity Length () - " + std::to_string(k), at + 4, 1);
      }
      // The identity fills the rest of the TLV.
      if (k > 0 && k + 5 <= len)
        AddField(c, v.Item, "Protocol Indentity () - " + FormatHexBytes(c, at + 6, k, 0), at + 5,
                 k);
      return true;
    }
    default:
      return true;
  }
}

void Organizational(DecodeContext& c, const Value& v) {
  // The OUI needs three bytes; a shorter value shows nothing.
  if (v.Len <= 2) return;
  const uint32_t oui = c.be24(v.At);
  const std::string org(LookupLongCode(oui, kOrganisations, "Unknown"));
  AddField(c, v.Item, "OUI () - 0x" + Hex(oui, 6) + " " + org, v.At, 3);
  AppendText(c, v.Item, " : " + org);
  // The subtype is the fourth byte; without it only the OUI is shown.
  if (v.Len <= 3) return;
  const uint8_t s = c.u8(v.At + 3);
  // Only these two organisations get a subtype line; any other OUI stops after its code.
  if (oui == kOuiIeee8023) {
    const std::string name = Named(kIeee8023Subtypes, s);
    AddField(c, v.Item, "802.3 Subtype () - " + std::to_string(s) + " (" + name + ")", v.At + 3, 1);
    // The subtype name reaches the label only when the value holds the subtype's required fields.
    if (Ieee8023(c, v, s)) AppendText(c, v.Item, " : " + name);
  } else if (oui == kOuiIeee8021) {
    const std::string name = Named(kIeee8021Subtypes, s);
    AddField(c, v.Item, "802.1 Subtype () - " + std::to_string(s) + " (" + name + ")", v.At + 3, 1);
    if (Ieee8021(c, v, s)) AppendText(c, v.Item, " : " + name);
  }
}

void TlvValue(DecodeContext& c, uint8_t type, const std::string& typeName, const Value& v) {
  switch (type) {
    case kChassisId:
      Identifier(c, v, kChassis);
      break;
    case kPortId:
      Identifier(c, v, kPort);
      break;
    case kTimeToLive:
      // The TTL is shown only when the value is exactly 2 bytes.
      if (v.Len == 2) {
        const std::string ttl = std::to_string(c.be16(v.At)) + " Seconds";
        AddField(c, v.Item, "Time To Live () - " + ttl, v.At, 2);
        AppendText(c, v.Item, " : " + ttl);
      }
      break;
    case kPortDescription:
    case kSystemName:
    case kSystemDescription: {
      // The whole value is shown as the text.
      const FieldText text = Literal(SafeText(c.bytes(v.At, v.Len)));
      AddField(c, v.Item, typeName + " () - " + text, v.At, v.Len);
      AppendText(c, v.Item, " : " + text);
      break;
    }
    case kSystemCapabilities:
      // The first two bytes are the supported capabilities; the enabled ones at +2 and +3 are
      // shown only for 4 or more bytes.
      AddFlags(c, v.Item, "System Capabilities () - 0x", c.be16(v.At), kFlags16, v.At,
               kSystemCapabilityFlags);
      if (v.Len > 3)
        AddFlags(c, v.Item, "Enabled Capabilities () - 0x", c.be16(v.At + 2), kFlags16, v.At + 2,
                 kSystemCapabilityFlags);
      break;
    case kManagementAddress:
      ManagementAddress(c, v);
      break;
    case kOrganizational:
      Organizational(c, v);
      break;
    default:
      break;
  }
}

}  // namespace

void LLDPSummary(DecodeContext& c) {
  c.AddDesc("/LLDP");
  c.SetProtocol(ProtoLLDP);
}

void LLDPTree(DecodeContext& c, DetailNode* parent) {
  const size_t len = c.PacketLen;
  DetailNode* lldp = AddBranch(c, parent, "Link Layer Discovery Protocol (LLDP)", 0, len);
  // The walk goes on while two bytes remain for a header; a type 0 TLV does not end it, only
  // running out of bytes does.
  for (size_t t = 0; len - t > 1;) {
    const uint16_t header = c.be16(t);
    // e.g. header 0x0207 gives type 1 (Chassis ID) and length 7.
    const uint8_t type = static_cast<uint8_t>(header >> 9);
    const size_t l = header & 0x1FF;
    if (l + 2 > len - t) return;  // runs past the end: nothing of it is shown
    const std::string name = Named(kTlvTypes, type);
    DetailNode* item = AddBranch(c, lldp, "TLV : " + name, t, l + 2);
    AddField(c, item, "TLV Type - " + std::to_string(type) + " " + name, t, 1);
    AddField(c, item, "TLV Length - " + std::to_string(l), t, 2);
    // A value of 0 or 1 byte is not decoded: no value is shown for it.
    if (l > 1) TlvValue(c, type, name, {t + 2, l, item});
    // The check above accepted l + 2 bytes, so t stays at or below len and len - t never wraps.
    t += l + 2;
  }
}

}  // namespace kestle
