/*
 * Decodes the BGP-4 messages carried in one TCP segment. The summary pass walks the segment's
 * messages and records each OPEN in the shared BgpSpeakers state, noting whether it announced the
 * four-octet AS capability. The tree pass asks that state for the session's AS number size so that
 * AS_PATH values in UPDATEs are read at the right width, and guesses from the bytes when no OPENs
 * were seen. While a message body is decoded, the context is limited to that message's length and
 * restored afterwards. The OPEN frames' summaries must run before a later UPDATE's tree for the
 * size to be known.
 */
#include "protocols/bgp.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/internet.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// The header is 16 marker bytes, a 2-byte length and a 1-byte type, giving 19. Every message
// length is checked against this value.
constexpr size_t kHeader = 19;
constexpr size_t kMarkerLength = 16;
// If a message's first 16 bytes differ from this, the walk ends in both passes.
constexpr std::string_view kMarker =
    "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
// This is the longest IPv4 prefix. A larger length byte ends AddPrefixes.
constexpr uint8_t kMaxPrefixLength = 32;
constexpr uint8_t kCapabilitiesParameter = 2;
constexpr uint8_t kFourOctetAsCapability = 65;
// An OPEN whose two-byte AS field holds this value gets the AS_TRANS label.
constexpr uint16_t kAsTrans = 23456;
// An attribute value shown in hex shows this many bytes at most.
constexpr size_t kMaxHexValue = 32;

// Only these types have bodies decoded. Type 4 has a name in the table, but its message shows just
// the header.
enum MessageType : uint8_t { kOpen = 1, kUpdate = 2, kNotification = 3 };

constexpr LookupTableRec kMessageTypes[] = {
    {1, "Open"}, {2, "Update"}, {3, "Notification"}, {4, "Keepalive"}};

// These are the attribute codes whose values get their own layout in AddAttributeValue. Every
// other code in kAttributeTypes falls to the hex display.
enum AttributeType : uint8_t {
  kOrigin = 1,
  kAsPath = 2,
  kNextHop = 3,
  kMultiExitDisc = 4,
  kLocalPref = 5,
  kAggregator = 7,
  kCommunities = 8,
  kClusterList = 10,
  kAs4Path = 17,
  kAs4Aggregator = 18,
};

constexpr LookupTableRec kAttributeTypes[] = {
    {1, "ORIGIN"},
    {2, "AS_PATH"},
    {3, "NEXT_HOP"},
    {4, "MULTI_EXIT_DISC"},
    {5, "LOCAL_PREF"},
    {6, "ATOMIC_AGGREGATE"},
    {7, "AGGREGATOR"},
    {8, "COMMUNITIES"},
    {9, "ORIGINATOR_ID"},
    {10, "CLUSTER_LIST"},
    {11, "DPA"},
    {12, "ADVERTISER"},
    {13, "RCID_PATH / CLUSTER_ID"},
    {14, "MP_REACH_NLRI"},
    {15, "MP_UNREACH_NLRI"},
    {16, "EXTENDED_COMMUNITIES"},
    {17, "AS4_PATH"},
    {18, "AS4_AGGREGATOR"},
    {22, "PMSI_TUNNEL"},
    {23, "TUNNEL_ENCAPSULATION"},
    {25, "IPv6_ADDRESS_SPECIFIC_EXTENDED_COMMUNITY"},
    {26, "AIGP"},
    {29, "BGP-LS"},
    {32, "LARGE_COMMUNITY"},
    {33, "BGPsec_PATH"},
    {35, "ONLY_TO_CUSTOMER"},
    {40, "PREFIX_SID"},
    {128, "ATTR_SET"},
};

constexpr LookupTableRec kParameterTypes[] = {{1, "Authentication"}, {2, "Capability"}};

constexpr LookupTableRec kCapabilities[] = {
    {1, "Multiprotocol Extensions"},
    {2, "Route Refresh"},
    {3, "Outbound Route Filtering"},
    {5, "Extended Next Hop Encoding"},
    {6, "Extended Message"},
    {7, "BGPsec"},
    {8, "Multiple Labels"},
    {9, "BGP Role"},
    {64, "Graceful Restart"},
    {65, "Four-octet AS Number"},
    {67, "Dynamic Capability"},
    {68, "Multisession"},
    {69, "ADD-PATH"},
    {70, "Enhanced Route Refresh"},
    {71, "Long-Lived Graceful Restart"},
    {73, "FQDN"},
    {128, "Route Refresh (Cisco)"},
    {130, "Outbound Route Filtering (Cisco)"},
};

constexpr LookupTableRec kAfis[] = {{1, "IPv4"}, {2, "IPv6"}, {25, "L2VPN"}, {16388, "BGP-LS"}};
constexpr LookupTableRec kSafis[] = {
    {1, "Unicast"},
    {2, "Multicast"},
    {4, "Labeled Unicast"},
    {5, "MCAST-VPN"},
    {65, "VPLS"},
    {70, "EVPN"},
    {71, "BGP-LS"},
    {73, "SR TE Policy"},
    {128, "MPLS-labeled VPN"},
    {132, "Route Target Constraint"},
    {133, "Flow Filter Rules"},
};
constexpr LookupTableRec kAddPathModes[] = {{1, "Receive"}, {2, "Send"}, {3, "Receive and Send"}};

constexpr LookupTableRec kSegmentTypes[] = {
    {1, "AS_SET"}, {2, "AS_SEQUENCE"}, {3, "AS_CONFED_SEQUENCE"}, {4, "AS_CONFED_SET"}};

constexpr LookupTableRec kOrigins[] = {{0, "IGP"}, {1, "EGP"}, {2, "Incomplete"}};

constexpr LookupTableRec kErrorCodes[] = {
    {1, "Message Header Error"}, {2, "Open Message Error"},         {3, "Update Message Error"},
    {4, "Hold Timer Expired"},   {5, "Finite State Machine Error"}, {6, "Cease"},
};

constexpr LookupTableRec kHeaderErrors[] = {
    {1, "Connection Not Synchronized"}, {2, "Bad Message Length"}, {3, "Bad Message Type"}};

constexpr LookupTableRec kOpenErrors[] = {
    {1, "Unsupported Version Number"}, {2, "Bad Peer AS"},
    {3, "Bad BGP Identifier"},         {4, "Unsupported Optional Parameter"},
    {5, "Authentication Failure"},     {6, "Unacceptable Hold Time"},
    {7, "Unsupported Capability"},
};

constexpr LookupTableRec kUpdateErrors[] = {
    {1, "Malformed Attribute List"},
    {2, "Unrecognized Wellknown Attribute"},
    {3, "Missing Wellknown Attribute"},
    {4, "Attribute Flag Error"},
    {5, "Attribute Length Error"},
    {6, "Invalid Origin Attribute"},
    {7, "AS Routing Loop"},
    {8, "Invalid Next_Hop Attribute"},
    {9, "Optional Attribute Error"},
    {10, "Invalid Network Field"},
    {11, "Malformed AS_PATH"},
};

std::string Decimal(uint32_t v) { return std::to_string(v); }
// Subcode 0 reads Unspecific for any code. Only codes 1 to 3 have subcode tables: code 2 with
// subcode 2 gives Bad Peer AS, while code 6 with subcode 3 gives Unknown.
std::string_view SubcodeText(uint8_t code, uint8_t subcode) {
  if (subcode == 0) return "Unspecific";
  switch (code) {
    case 1:
      return LookupCode(subcode, kHeaderErrors, "Unknown");
    case 2:
      return LookupCode(subcode, kOpenErrors, "Unknown");
    case 3:
      return LookupCode(subcode, kUpdateErrors, "Unknown");
    default:
      return "Unknown";
  }
}

// The prefixes from `q` to `end`, one line each with the address they
// give; a prefix longer than an address or past the end ends the list.
void AddPrefixes(DecodeContext& c, DetailNode* parent, size_t q, size_t end) {
  while (q < end) {
    const uint8_t bits = c.u8(q);
    const size_t size = 1 + PrefixBytes(bits);
    // The size is compared with end - q rather than by adding q, so the check cannot overflow.
    if (bits > kMaxPrefixLength || size > end - q) return;
    // The walk also stops at the first prefix whose field is not added.
    if (!Added(c, AddField(c, parent, FormatIPv4(PrefixIPv4(c, q + 1, bits)) + "/" + Decimal(bits),
                           q, size)))
      return;
    q += size;
  }
}

// Whether the bytes from `s` to `end` are whole AS path segments of AS
// numbers of `asSize` bytes, of the four types, none empty; `zeroAs` tells
// whether one of them is AS 0.
bool WholeSegments(const DecodeContext& c, size_t s, size_t end, size_t asSize, bool& zeroAs) {
  zeroAs = false;
  while (s < end) {
    if (end - s < 2) return false;
    const uint8_t type = c.u8(s), count = c.u8(s + 1);
    const size_t size = 2 + asSize * count;
    // Example: a segment with type 2 and count 3 at four bytes per AS needs 2 + 12 = 14 bytes. A
    // type outside 1 to 4 or a count of 0 fails the whole reading.
    if (type < 1 || type > 4 || count == 0 || size > end - s) return false;
    for (size_t i = 0; i < count; ++i)
      zeroAs = zeroAs || (asSize == 2 ? c.be16(s + 2 + 2 * i) : c.be32(s + 2 + 4 * i)) == 0;
    s += size;
  }
  return true;
}

// The size of the AS numbers of an AS_PATH when the session does not tell:
// two bytes when the path reads as whole segments of them without AS 0
// (four-byte numbers below 65536 read as pairs of AS 0 and the number),
// else four when it reads as whole segments of those.
size_t GuessAsSize(const DecodeContext& c, size_t s, size_t end) {
  // Example: the bytes 02 01 00 00 00 64 read at two bytes per AS give AS 0, then a zero type
  // byte, so that reading fails. Read at four bytes per AS they form one segment holding AS 100,
  // so 4 is returned. When neither reading parses, 2 is returned.
  bool zero2 = false, zero4 = false;
  const bool two = WholeSegments(c, s, end, 2, zero2);
  if (two && !zero2) return 2;
  if (WholeSegments(c, s, end, 4, zero4)) return 4;
  return 2;
}

// The AS path segments from `s` to `end`, AS numbers of `asSize` bytes.
void AddPathSegments(DecodeContext& c, DetailNode* parent, size_t s, size_t end, size_t asSize) {
  // Unlike WholeSegments, this shows unknown types and empty segments. Only a segment longer than
  // what is left ends the walk.
  while (end - s >= 2) {
    const uint8_t type = c.u8(s), count = c.u8(s + 1);
    const size_t size = 2 + asSize * size_t{count};
    if (size > end - s) return;
    const std::string name(LookupCode(type, kSegmentTypes, "Unknown"));
    DetailNode* segment = AddBranch(c, parent, name + " ()", s, size);
    AddField(c, segment, "Path Segment Type () - " + Decimal(type) + " (" + name + ")", s, 1);
    AddField(c, segment, "Path Segment Length () - " + Decimal(count), s + 1, 1);
    // An empty segment gets its type and length fields but no value field.
    if (count != 0) {
      std::string path;
      for (size_t i = 0; i < count; ++i)
        path +=
            (i ? " " : "") + Decimal(asSize == 4 ? c.be32(s + 2 + 4 * i) : c.be16(s + 2 + 2 * i));
      AddField(c, segment, "Path Segment Value () - " + path, s + 2, asSize * size_t{count});
    }
    s += size;
  }
}

// The value of an attribute of `type`, `length` bytes at `v`; `asSize`:
// the size of the session's AS numbers, 0 when not known.
void AddAttributeValue(DecodeContext& c, DetailNode* attribute, uint8_t type,
                       const std::string& name, size_t v, size_t length, size_t asSize) {
  // The caller has limited the context to this attribute's end before this runs. The fixed-size
  // cases read their width without comparing it with `length`.
  switch (type) {
    case kOrigin: {
      const uint8_t origin = c.u8(v);
      AddField(c, attribute,
               name + " () - " + Decimal(origin) + " (" +
                   std::string(LookupCode(origin, kOrigins, "Unknown")) + ")",
               v, 1);
      break;
    }
    case kAsPath:
      // AS_PATH uses the session's size when the OPENs settled it, and otherwise the guessed size.
      // AS4_PATH is always read as four-byte numbers.
      AddPathSegments(c, attribute, v, v + length,
                      asSize != 0 ? asSize : GuessAsSize(c, v, v + length));
      break;
    case kAs4Path:
      AddPathSegments(c, attribute, v, v + length, 4);
      break;
    case kNextHop:
      AddField(c, attribute, name + " () - " + FormatIPv4(c.be32(v)), v, 4);
      break;
    case kMultiExitDisc:
    case kLocalPref:
      // The value is shown as signed, so 0xFFFFFFFF shows as -1.
      AddField(c, attribute, name + " () - " + std::to_string(static_cast<int32_t>(c.be32(v))), v,
               4);
      break;
    case kAggregator:
    case kAs4Aggregator:
      // The length tells the AS number's size.
      if (length == 6) {
        // Six bytes hold a two-byte AS and an IPv4 address; eight bytes hold a four-byte AS and an
        // address. Any other length adds no field.
        AddField(c, attribute, "Aggregator AS () - " + Decimal(c.be16(v)), v, 2);
        AddField(c, attribute, "Aggregator IP () - " + FormatIPv4(c.be32(v + 2)), v + 2, 4);
      } else if (length == 8) {
        AddField(c, attribute, "Aggregator AS () - " + Decimal(c.be32(v)), v, 4);
        AddField(c, attribute, "Aggregator IP () - " + FormatIPv4(c.be32(v + 4)), v + 4, 4);
      }
      break;
    case kCommunities:
      // Each community is 4 bytes, shown as its two 16-bit halves, so 00 64 00 0A shows as 100:10.
      // Bytes left over after the last whole group are not shown.
      for (size_t i = 0; i < length / 4; ++i)
        AddField(
            c, attribute,
            "Community  () - " + Decimal(c.be16(v + 4 * i)) + ":" + Decimal(c.be16(v + 4 * i + 2)),
            v + 4 * i, 4);
      break;
    case kClusterList:
      for (size_t i = 0; i < length / 4; ++i)
        AddField(c, attribute, "Cluster Identifier () - " + FormatIPv4(c.be32(v + 4 * i)),
                 v + 4 * i, 4);
      break;
    default:
      // The field spans the whole value even when the hex text stops at 32 bytes. The "..." is
      // added for any length of 32 or more.
      if (length != 0)
        AddField(c, attribute,
                 name + " () - " + HexBytes(c.bytes(v, std::min(length, kMaxHexValue))) +
                     (length >= kMaxHexValue ? "..." : ""),
                 v, length);
      break;
  }
}

// The path attributes from `a` to `end`; an attribute that runs past the
// end is the last, shown to its header.
void AddAttributes(DecodeContext& c, DetailNode* parent, size_t a, size_t end, size_t asSize) {
  while (end - a >= 3) {
    const uint8_t flags = c.u8(a), type = c.u8(a + 1);
    // Flag bit 0x10 selects a 2-byte length and so a 4-byte header. Example: flags 0x40, type 1
    // and length 1 give a size of 3 + 1 = 4.
    const bool extended = flags & 0x10;
    const size_t header = extended ? 4 : 3;
    // A 4-byte header must lie whole inside the list before its length is read.
    if (header > end - a) return;
    const size_t length = extended ? c.be16(a + 2) : c.u8(a + 2);
    const size_t size = header + length;
    const std::string name(LookupCode(type, kAttributeTypes, "Unknown"));
    // The branch is clipped to the bytes left, so an attribute that overruns still covers only the
    // list.
    DetailNode* attribute = AddBranch(c, parent, name, a, std::min(size, end - a));
    AddField(c, attribute,
             "Flags () - 0x" + Hex(flags, 2) + " " +
                 ((flags & 0x80) ? "(Optional," : "(WellKnown,") +
                 ((flags & 0x40) ? "transitive," : "non-transitive,") +
                 ((flags & 0x20) ? "partial)" : "complete)"),
             a, 1);
    AddField(c, attribute, "Type Code () - " + Decimal(type) + " (" + name + ")", a + 1, 1);
    AddField(c, attribute, "Length () - " + Decimal(static_cast<uint32_t>(length)), a + 2,
             header - 2);
    if (size > end - a) return;
    // The limit keeps the value's reads inside this attribute. It is restored before moving on to
    // the next attribute.
    const LayerState outer = c.save();
    c.limit(a + size);
    AddAttributeValue(c, attribute, type, name, a + header, length, asSize);
    c.restore(outer);
    a += size;
  }
}

// An UPDATE of `length` bytes at `m`: each length is checked against the
// message before the part after it is read.
void AddUpdate(DecodeContext& c, DetailNode* message, size_t m, size_t length, size_t asSize) {
  const size_t end = m + length;
  // The 2-byte withdrawn-routes length follows the 19-byte header, so at least 21 bytes are
  // needed.
  if (length < kHeader + 2) return;
  const uint16_t withdrawn = c.be16(m + 19);
  AddField(c, message, "Unfeasable Routes Length () - " + Decimal(withdrawn), m + 19, 2);
  // Example: a withdrawn length of 0 puts the total attribute length at m+21 and the attributes at
  // m+23.
  const size_t attributesAt = m + 21 + size_t{withdrawn};
  if (attributesAt > end) return;
  if (withdrawn != 0) {
    DetailNode* routes = AddBranch(c, message, "Withdrawn Routes ()", m + 21, withdrawn);
    AddPrefixes(c, routes, m + 21, attributesAt);
  }
  if (end - attributesAt < 2) return;
  const uint16_t attributes = c.be16(attributesAt);
  AddField(c, message, "Total Path Attribute Length () - " + Decimal(attributes), attributesAt, 2);
  // Whatever follows the attributes, up to the message end, is NLRI.
  const size_t nlri = attributesAt + 2 + attributes;
  if (nlri > end) return;
  if (attributes != 0) {
    DetailNode* list = AddBranch(c, message, "Path Attributes", attributesAt + 2, attributes);
    AddAttributes(c, list, attributesAt + 2, nlri, asSize);
  }
  if (nlri < end) {
    DetailNode* reachable =
        AddBranch(c, message, "Network Layer Reachability Information ()", nlri, end - nlri);
    AddPrefixes(c, reachable, nlri, end);
  }
}

// A NOTIFICATION of `length` bytes at `m`; its data is the rest of the
// message.
void AddNotification(DecodeContext& c, DetailNode* message, size_t m, size_t length) {
  // The code sits at byte 19, the subcode at 20 and the data from 21. A 20-byte message shows the
  // code alone.
  if (length < 20) return;
  const uint8_t code = c.u8(m + 19);
  AddField(c, message,
           "Error Code () - " + Decimal(code) + " (" +
               std::string(LookupCode(code, kErrorCodes, "Unknown")) + ")",
           m + 19, 1);
  if (length < 21) return;
  const uint8_t subcode = c.u8(m + 20);
  AddField(c, message,
           "Error Subcode () - " + Decimal(subcode) + " (" +
               std::string(SubcodeText(code, subcode)) + ")",
           m + 20, 1);
  if (length > 21)
    AddField(c, message, "Error Data () - " + HexBytes(c.bytes(m + 21, length - 21)), m + 21,
             length - 21);
}

// The value of a capability of `code`, `length` bytes at `v`.
void AddCapabilityValue(DecodeContext& c, DetailNode* item, uint8_t code, size_t v, size_t length) {
  switch (code) {
    case 1:  // AFI, reserved, SAFI
      // A wrong length breaks out of the switch to the hex display below instead of returning.
      if (length != 4) break;
      AddField(c, item,
               "AFI () - " + Decimal(c.be16(v)) + " (" +
                   std::string(LookupCode(c.be16(v), kAfis, "Unknown")) + ")",
               v, 2);
      AddField(c, item, "Reserved () - " + Decimal(c.u8(v + 2)), v + 2, 1);
      AddField(c, item,
               "SAFI () - " + Decimal(c.u8(v + 3)) + " (" +
                   std::string(LookupCode(c.u8(v + 3), kSafis, "Unknown")) + ")",
               v + 3, 1);
      return;
    case 64:  // restart flags and time, then AFI, SAFI, flags per family
      if (length < 2) break;
      // Flags and time share one 16-bit word: the flags are its top 4 bits and the time its low
      // 12. Example: bytes 80 78 give flags 0x8 and 120 seconds.
      AddField(c, item, "Restart Flags () - 0x" + Hex(c.u8(v) >> 4, 1), v, 1);
      AddField(c, item, "Restart Time () - " + Decimal(c.be16(v) & 0x0FFF) + " seconds", v, 2);
      // Each family entry takes 4 bytes. Trailing bytes that are too few for a whole entry are not
      // shown.
      for (size_t f = v + 2; f + 4 <= v + length; f += 4)
        AddField(c, item,
                 "AFI/SAFI () - " + std::string(LookupCode(c.be16(f), kAfis, "Unknown")) + " " +
                     std::string(LookupCode(c.u8(f + 2), kSafis, "Unknown")) +
                     ", Forwarding State " + ((c.u8(f + 3) & 0x80) ? "preserved" : "not preserved"),
                 f, 4);
      return;
    case kFourOctetAsCapability:
      if (length != 4) break;
      AddField(c, item, "AS Number () - " + Decimal(c.be32(v)), v, 4);
      return;
    case 69:  // AFI, SAFI, send/receive per family
      // A length of 0 adds nothing and returns without the hex display.
      for (size_t f = v; f + 4 <= v + length; f += 4)
        AddField(c, item,
                 "AFI/SAFI () - " + std::string(LookupCode(c.be16(f), kAfis, "Unknown")) + " " +
                     std::string(LookupCode(c.u8(f + 2), kSafis, "Unknown")) + ", " +
                     std::string(LookupCode(c.u8(f + 3), kAddPathModes, "Unknown")),
                 f, 4);
      return;
    default:
      break;
  }
  // Unknown codes and wrong lengths end here. The "..." is added only when the value exceeds 32
  // bytes.
  if (length != 0)
    AddField(c, item,
             "Capability Value () - " + HexBytes(c.bytes(v, std::min(length, kMaxHexValue))) +
                 (length > kMaxHexValue ? "..." : ""),
             v, length);
}

// The capabilities from `p` to `end`; one that runs past the end is the last.
void AddCapabilities(DecodeContext& c, DetailNode* parent, size_t p, size_t end) {
  while (end - p >= 2) {
    const uint8_t code = c.u8(p), length = c.u8(p + 1);
    const std::string name(LookupCode(code, kCapabilities, "Unknown"));
    DetailNode* item =
        AddBranch(c, parent, name + " Capability", p, std::min<size_t>(2 + length, end - p));
    AddField(c, item, "Capability Code () - " + Decimal(code) + " (" + name + ")", p, 1);
    AddField(c, item, "Capability Length () - " + Decimal(length), p + 1, 1);
    // The loop guarantees end - p is at least 2, so this subtraction cannot wrap.
    if (length > end - p - 2) return;
    AddCapabilityValue(c, item, code, p + 2, length);
    p += 2 + size_t{length};
  }
}

void AddOpen(DecodeContext& c, DetailNode* message, size_t m, size_t length) {
  // The fixed part is header 19 + version 1 + AS 2 + hold time 2 + identifier 4 + parameter length
  // 1, which is 29 bytes.
  if (length < 29) return;
  AddField(c, message, "Version () - " + Decimal(c.u8(m + 19)), m + 19, 1);
  const uint16_t as = c.be16(m + 20);
  AddField(c, message,
           "My Autonomous System () - " + Decimal(as) + (as == kAsTrans ? " (AS_TRANS)" : ""),
           m + 20, 2);
  AddField(c, message, "Hold Time () - " + Decimal(c.be16(m + 22)), m + 22, 2);
  AddField(c, message, "BGP Identifier () - " + FormatIPv4(c.be32(m + 24)), m + 24, 4);
  const uint8_t parameters = c.u8(m + 28);
  AddField(c, message, "Optional Parameter Length () - " + Decimal(parameters), m + 28, 1);
  const size_t end = m + 29 + parameters;
  // With no parameters, or a parameter length past the message end, only the length field is
  // shown.
  if (parameters == 0 || end > m + length) return;
  DetailNode* list = AddBranch(c, message, "Optional Parameters ()", m + 29, parameters);
  for (size_t p = m + 29; end - p >= 2;) {
    const uint8_t type = c.u8(p), size = c.u8(p + 1);
    const std::string name(LookupCode(type, kParameterTypes, "Unknown"));
    DetailNode* item =
        AddBranch(c, list, "Optional Parameter: " + name, p, std::min<size_t>(2 + size, end - p));
    AddField(c, item, "Parameter Type () - " + Decimal(type) + " (" + name + ")", p, 1);
    AddField(c, item, "Parameter Length () - " + Decimal(size), p + 1, 1);
    if (size > end - p - 2) return;
    // Only the capabilities parameter is decoded item by item. Other types show their bytes in
    // hex.
    if (type == kCapabilitiesParameter)
      AddCapabilities(c, item, p + 2, p + 2 + size);
    else if (size != 0)
      AddField(c, item, "Parameter Value () - " + HexBytes(c.bytes(p + 2, size)), p + 2, size);
    p += 2 + size_t{size};
  }
}

// Whether the OPEN of `length` bytes at `m` announces the four-octet AS
// capability.
bool AnnouncesFourOctetAs(const DecodeContext& c, size_t m, size_t length) {
  // Follows the same walk as AddOpen without adding fields. Any overrun of a parameter returns
  // false, while a bad capability ends only that parameter's inner walk.
  if (length < 29) return false;
  const size_t end = m + 29 + c.u8(m + 28);
  if (end > m + length) return false;
  for (size_t p = m + 29; end - p >= 2;) {
    const uint8_t type = c.u8(p), size = c.u8(p + 1);
    if (size > end - p - 2) return false;
    if (type == kCapabilitiesParameter) {
      const size_t capabilitiesEnd = p + 2 + size;
      for (size_t q = p + 2; capabilitiesEnd - q >= 2;) {
        const uint8_t code = c.u8(q), capabilityLength = c.u8(q + 1);
        if (capabilityLength > capabilitiesEnd - q - 2) break;
        if (code == kFourOctetAsCapability) return true;
        q += 2 + size_t{capabilityLength};
      }
    }
    p += 2 + size_t{size};
  }
  return false;
}

// Both passes build the endpoints from the frame's IP addresses and ports, so a frame's summary
// and its tree use the same session key.
EndpointRec Sender(const DecodeContext& c) { return c.Endpoint(c.Ip.Src, c.SrcPort); }
EndpointRec Receiver(const DecodeContext& c) { return c.Endpoint(c.Ip.Dst, c.DstPort); }

// The size of AS numbers in the UPDATEs of this frame's session, 0 when
// the session's OPENs were not seen.
size_t SessionAsSize(const DecodeContext& c) {
  // A result of 0 makes AS_PATH decoding fall back to GuessAsSize.
  return static_cast<size_t>(
      c.States.Of<BgpSpeakers>(kSlotBgp).AsSize(Sender(c), Receiver(c), c.FrameNo));
}

}  // namespace

void BgpSpeakers::Open(const EndpointRec& speaker, const EndpointRec& peer, bool fourOctetAs,
                       uint32_t frame) {
  // The lower endpoint always comes first in the key, so both directions of a session share one
  // entry. `first` picks the side: an OPEN from B to A with A below B fills the second side.
  const bool first = speaker <= peer;
  auto& sides = sessions_[first ? std::pair{speaker, peer} : std::pair{peer, speaker}];
  Side& side = first ? sides.first : sides.second;
  // A later OPEN from the same speaker overwrites its frame and flag.
  side.Frame = frame;
  side.FourOctetAs = fourOctetAs;
}

int BgpSpeakers::AsSize(const EndpointRec& a, const EndpointRec& b, uint32_t frame) const {
  const auto found = sessions_.find(a <= b ? std::pair{a, b} : std::pair{b, a});
  if (found == sessions_.end()) return 0;
  const Side &x = found->second.first, &y = found->second.second;
  // Both OPENs must be seen, and neither may come after the asking frame. With OPENs in frames 3
  // and 5, frame 7 gets an answer, but frame 4 gets 0.
  if (x.Frame == 0 || y.Frame == 0 || x.Frame > frame || y.Frame > frame) return 0;
  // A single speaker without the capability makes the size 2.
  return x.FourOctetAs && y.FourOctetAs ? 4 : 2;
}

std::unique_ptr<UnitState> MakeBgpState() { return std::make_unique<BgpSpeakers>(); }

void BGPSummary(DecodeContext& c) {
  c.AddDesc("/BGP");
  c.SetProtocol(ProtoBGP);
  // The OPENs of the segment, for the session's later UPDATEs.
  const size_t n = c.PacketLen;
  // Writing the test as n - m keeps m + kHeader from overflowing. The walk ends when fewer than 19
  // bytes remain.
  for (size_t m = 0; n - m >= kHeader;) {
    if (c.bytes(m, kMarkerLength) != kMarker) return;
    const uint16_t length = c.be16(m + 16);
    // A length below the header size or past the segment stops the walk, since the next message
    // cannot be found.
    if (length < kHeader || length > n - m) return;
    // Only OPENs are recorded here. The other types are skipped by their length.
    if (c.u8(m + 18) == kOpen) {
      c.States.Of<BgpSpeakers>(kSlotBgp).Open(Sender(c), Receiver(c),
                                              AnnouncesFourOctetAs(c, m, length), c.FrameNo);
    }
    m += length;
  }
}

void BGPTree(DecodeContext& c, DetailNode* parent) {
  const size_t n = c.PacketLen;
  // With fewer than 19 bytes there is no whole header, so no branch is added at all.
  if (n < kHeader) return;
  DetailNode* root = AddBranch(c, parent, "Border Gateway Protocol (BGP)", 0, n);
  // The size is looked up once and serves every UPDATE in this segment.
  const size_t asSize = SessionAsSize(c);
  // Each message starts with its marker; one whose length is below the
  // header's or past the segment's end is the last.
  for (size_t m = 0; n - m >= kHeader;) {
    if (c.bytes(m, kMarkerLength) != kMarker) return;
    const uint16_t length = c.be16(m + 16);
    const uint8_t type = c.u8(m + 18);
    const std::string name(LookupCode(type, kMessageTypes, "Unknown"));
    // The branch covers at least the header, so the three header fields fit even when the length
    // field is too small.
    DetailNode* message = AddBranch(c, root, name, m, std::max<size_t>(length, kHeader));
    AddField(c, message, "Marker () - " + HexBytes(c.bytes(m, kMarkerLength)), m, kMarkerLength);
    AddField(c, message, "Length () - " + Decimal(length), m + 16, 2);
    AddField(c, message, "Type () - " + Decimal(type) + " (" + name + ")", m + 18, 1);
    // The header fields are shown before this check, so even a bad message displays its marker,
    // length and type.
    if (length < kHeader || length > n - m) return;
    // Limiting the context to this message keeps body reads from running into the next one. It is
    // restored before advancing.
    const LayerState outer = c.save();
    c.limit(m + length);
    switch (type) {
      case kOpen:
        AddOpen(c, message, m, length);
        break;
      case kUpdate:
        AddUpdate(c, message, m, length, asSize);
        break;
      case kNotification:
        AddNotification(c, message, m, length);
        break;
      default:
        break;
    }
    c.restore(outer);
    m += length;
  }
}

}  // namespace kestle
