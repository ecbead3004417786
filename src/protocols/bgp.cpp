#include "protocols/bgp.h"

#include <algorithm>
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

constexpr size_t kHeader = 19;
constexpr size_t kMarkerLength = 16;
constexpr std::string_view kMarker =
    "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
constexpr uint8_t kMaxPrefixLength = 32;
// An attribute value shown in hex shows this many bytes at most.
constexpr size_t kMaxHexValue = 32;

enum MessageType : uint8_t { kOpen = 1, kUpdate = 2, kNotification = 3 };

constexpr LookupTableRec kMessageTypes[] = {
    {1, "Open"}, {2, "Update"}, {3, "Notification"}, {4, "Keepalive"}};

enum AttributeType : uint8_t {
  kOrigin = 1,
  kAsPath = 2,
  kNextHop = 3,
  kMultiExitDisc = 4,
  kLocalPref = 5,
  kAggregator = 7,
  kCommunities = 8,
  kClusterList = 10,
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
    {11, "MP_REACH_NLRI"},
    {12, "MP_UNREACH_NLRI"},
    {13, "EXTENDED_COMMUNITIES"},
};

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
    if (bits > kMaxPrefixLength || size > end - q) return;
    if (!Added(c, AddField(c, parent, FormatIPv4(PrefixIPv4(c, q + 1, bits)), q, size))) return;
    q += size;
  }
}

// The AS path segments from `s` to `end`.
void AddPathSegments(DecodeContext& c, DetailNode* parent, size_t s, size_t end) {
  while (end - s >= 2) {
    const uint8_t type = c.u8(s), count = c.u8(s + 1);
    const size_t size = 2 + 2 * size_t{count};
    if (size > end - s) return;
    const std::string name(LookupCode(type, kSegmentTypes, "Unknown"));
    DetailNode* segment = AddBranch(c, parent, name + " ()", s, size);
    AddField(c, segment, "Path Segment Type () - " + Decimal(type) + " (" + name + ")", s, 1);
    AddField(c, segment, "Path Segment Length () - " + Decimal(count), s + 1, 1);
    if (count != 0) {
      std::string path;
      for (size_t i = 0; i < count; ++i) path += (i ? " " : "") + Decimal(c.be16(s + 2 + 2 * i));
      AddField(c, segment, "Path Segment Value () - " + path, s + 2, 2 * size_t{count});
    }
    s += size;
  }
}

// The value of an attribute of `type`, `length` bytes at `v`.
void AddAttributeValue(DecodeContext& c, DetailNode* attribute, uint8_t type,
                       const std::string& name, size_t v, size_t length) {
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
      AddPathSegments(c, attribute, v, v + length);
      break;
    case kNextHop:
      AddField(c, attribute, name + " () - " + FormatIPv4(c.be32(v)), v, 4);
      break;
    case kMultiExitDisc:
    case kLocalPref:
      AddField(c, attribute, name + " () - " + std::to_string(static_cast<int32_t>(c.be32(v))), v,
               4);
      break;
    case kAggregator:
      if (length == 6) {
        AddField(c, attribute, "Aggregator AS () - " + Decimal(c.be16(v)), v, 2);
        AddField(c, attribute, "Aggregator IP () - " + FormatIPv4(c.be32(v + 2)), v + 2, 4);
      }
      break;
    case kCommunities:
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
void AddAttributes(DecodeContext& c, DetailNode* parent, size_t a, size_t end) {
  while (end - a >= 3) {
    const uint8_t flags = c.u8(a), type = c.u8(a + 1);
    const bool extended = flags & 0x10;
    const size_t header = extended ? 4 : 3;
    if (header > end - a) return;
    const size_t length = extended ? c.be16(a + 2) : c.u8(a + 2);
    const size_t size = header + length;
    const std::string name(LookupCode(type, kAttributeTypes, "Unknown"));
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
    const LayerState outer = c.save();
    c.limit(a + size);
    AddAttributeValue(c, attribute, type, name, a + header, length);
    c.restore(outer);
    a += size;
  }
}

// An UPDATE of `length` bytes at `m`: each length is checked against the
// message before the part after it is read.
void AddUpdate(DecodeContext& c, DetailNode* message, size_t m, size_t length) {
  const size_t end = m + length;
  if (length < kHeader + 2) return;
  const uint16_t withdrawn = c.be16(m + 19);
  AddField(c, message, "Unfeasable Routes Length () - " + Decimal(withdrawn), m + 19, 2);
  const size_t attributesAt = m + 21 + size_t{withdrawn};
  if (attributesAt > end) return;
  if (withdrawn != 0) {
    DetailNode* routes = AddBranch(c, message, "Withdrawn Routes ()", m + 21, withdrawn);
    AddPrefixes(c, routes, m + 21, attributesAt);
  }
  if (end - attributesAt < 2) return;
  const uint16_t attributes = c.be16(attributesAt);
  AddField(c, message, "Total Path Attribute Length () - " + Decimal(attributes), attributesAt, 2);
  const size_t nlri = attributesAt + 2 + attributes;
  if (nlri > end) return;
  if (attributes != 0) {
    DetailNode* list = AddBranch(c, message, "Path Attributes", attributesAt + 2, attributes);
    AddAttributes(c, list, attributesAt + 2, nlri);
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

void AddOpen(DecodeContext& c, DetailNode* message, size_t m, size_t length) {
  if (length < 29) return;
  AddField(c, message, "Version () - " + Decimal(c.u8(m + 19)), m + 19, 1);
  AddField(c, message, "My Autonomous System () - " + Decimal(c.be16(m + 20)), m + 20, 2);
  AddField(c, message, "Hold Time () - " + Decimal(c.be16(m + 22)), m + 22, 2);
  AddField(c, message, "BGP Identifier () - " + FormatIPv4(c.be32(m + 24)), m + 24, 4);
  AddField(c, message, "Optional Parameter Length () - " + Decimal(c.u8(m + 28)), m + 28, 1);
}

}  // namespace

void BGPSummary(DecodeContext& c) {
  c.AddDesc("/BGP");
  c.SetProtocol(ProtoBGP);
}

void BGPTree(DecodeContext& c, DetailNode* parent) {
  const size_t n = c.PacketLen;
  if (n < kHeader) return;
  DetailNode* root = AddBranch(c, parent, "Border Gateway Protocol (BGP)", 0, n);
  // Each message starts with its marker; one whose length is below the
  // header's or past the segment's end is the last.
  for (size_t m = 0; n - m >= kHeader;) {
    if (c.bytes(m, kMarkerLength) != kMarker) return;
    const uint16_t length = c.be16(m + 16);
    const uint8_t type = c.u8(m + 18);
    const std::string name(LookupCode(type, kMessageTypes, "Unknown"));
    DetailNode* message = AddBranch(c, root, name, m, std::max<size_t>(length, kHeader));
    AddField(c, message, "Marker () - " + HexBytes(c.bytes(m, kMarkerLength)), m, kMarkerLength);
    AddField(c, message, "Length () - " + Decimal(length), m + 16, 2);
    AddField(c, message, "Type () - " + Decimal(type) + " (" + name + ")", m + 18, 1);
    if (length < kHeader || length > n - m) return;
    const LayerState outer = c.save();
    c.limit(m + length);
    switch (type) {
      case kOpen:
        AddOpen(c, message, m, length);
        break;
      case kUpdate:
        AddUpdate(c, message, m, length);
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
