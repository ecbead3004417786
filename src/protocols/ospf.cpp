/*
 * Decodes OSPF for the summary and the detail tree. Both summaries record the protocol and, when
 * byte 1 exists, append a word for the packet type; only the IPv4 one adds "/OSPF" first. The tree
 * shows the header for the version's layout. It decodes a body only for version 2, reading no
 * further than the header's Packet Length. AddBody picks a decoder by type. The Database
 * Description, Update and Acknowledgement decoders share WalkLsas. In updates, WalkLsas calls
 * AddLsaBody under a further limit of each advertisement's span. Every limit is undone by
 * restoring the saved layer state.
 */
#include "protocols/ospf.h"

#include <algorithm>
#include <string>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// Version 2's header ends in a 2-byte authentication type and 8 bytes of authentication data.
constexpr size_t kHeaderV2 = 24;
constexpr size_t kHeaderV3 = 16;
// The type is at offset 3 and the Length at offset 18 of this header.
constexpr size_t kLsaHeader = 20;
// The hello body before its neighbours, and the most neighbours shown.
constexpr size_t kHelloFixed = 20;
constexpr size_t kMaxNeighbors = 32;
// A router link with no TOS metrics; each TOS metric adds 4 bytes.
constexpr size_t kRouterLink = 12;

// Type 3 (Link State Request) is named in the tables but has no case here, so AddBody gives it no
// body branch.
enum PacketType : uint8_t {
  kHello = 1,
  kDatabaseDescription = 2,
  kLinkStateUpdate = 4,
  kLinkStateAck = 5,
};

// Names used in the tree; kTypeWords holds the summary's words for the same codes.
constexpr LookupTableRec kTypeNames[] = {
    {1, "Hello"},
    {2, "Database Description"},
    {3, "Link State Request"},
    {4, "Link State Update"},
    {5, "Link State Acknowledgement"},
};

constexpr LookupTableRec kTypeWords[] = {
    {1, "/Hello"},     {2, "/DB Description"},     {3, "/LS Request"},
    {4, "/LS Update"}, {5, "/LS Acknowledgement"},
};

constexpr LookupTableRec kAuthTypes[] = {
    {0, "(No authentication)"},
    {1, "(Simple password)"},
    {2, "(Cryptographic authentication)"},
};

constexpr LookupTableRec kLsaTypes[] = {
    {1, "Router-LSA"},
    {2, "Network-LSA"},
    {3, "Summary-LSA IP Network"},
    {4, "Summary-LSA ASBR"},
    {5, "AS-External-LSA"},
    {6, "Group Mebership LSA"},
    {9, "Opaque-LSA, Link-local scope"},
    {10, "Opaque-LSA, Area-local scope"},
    {11, "Opaque-LSA, AS Wide scope"},
};

constexpr LookupTableRec kLinkTypes[] = {
    {1, "Point to Point"},
    {2, "Transit Network"},
    {3, "Stub Network"},
    {4, "Virtual Network"},
};

// Ordered from the high bit down, which sets the order of the names; bit 0x80 has no name.
constexpr LookupTableRec kOptionBits[] = {
    {0x40, "O"}, {0x20, "DC"}, {0x10, "EA"}, {0x08, "NP"}, {0x04, "MC"}, {0x02, "E"}, {0x01, "DN"},
};

// "0x42 (O,E)": the byte and the names of its bits that are set.
std::string OptionText(uint8_t options) {
  std::string names;
  for (const auto& bit : kOptionBits)
    if (options & bit.Code) names += (names.empty() ? "" : ",") + std::string(bit.Text);
  std::string text = "0x" + Hex(options, 2);
  if (!names.empty()) text += " (" + names + ")";
  return text;
}

std::string Decimal(uint32_t v) { return std::to_string(v); }

// The header's lines; the root's text gains the packet type's name. Version
// 3 has no authentication: an instance and a reserved byte end its header.
void AddHeader(DecodeContext& c, DetailNode* root, bool version3) {
  // The branch length follows the version: 16 bytes for version 3, 24 otherwise.
  DetailNode* h = AddBranch(c, root, "OSPF Header ()", 0, version3 ? kHeaderV3 : kHeaderV2);
  const uint8_t type = c.u8(1);
  const std::string name(LookupCode(type, kTypeNames, "Unknown"));
  AddField(c, h, "Version Number () - " + Decimal(c.u8(0)), 0, 1);
  AddField(c, h, "Type () - " + Decimal(type) + " (" + name + ")", 1, 1);
  // The root's title gains the type name, for example " - Hello".
  AppendText(c, root, " - " + name);
  AddField(c, h, "Packet Length () - " + Decimal(c.be16(2)), 2, 2);
  AddField(c, h, "Router ID () - " + FormatIPv4(c.be32(4)), 4, 4);
  AddField(c, h, "Area ID () - " + FormatIPv4(c.be32(8)), 8, 4);
  AddField(c, h, "Checksum () - 0x" + Hex(c.be16(12), 4), 12, 2);
  if (version3) {
    AddField(c, h, "Instance ID () - " + Decimal(c.u8(14)), 14, 1);
    AddField(c, h, "Reserved ()", 15, 1);
    return;
  }
  const uint16_t auth = c.be16(14);
  AddField(c, h,
           "Authentication type () - " + Decimal(auth) + " " +
               std::string(LookupCode(auth, kAuthTypes, "(Reserved)")),
           14, 2);
  // The 8 bytes are shown as hex whatever the authentication type is.
  AddField(c, h, "Authentication () - " + HexBytes(c.bytes(16, 8)), 16, 8);
}

// Offsets are absolute within the packet. The fixed hello fields fill bytes 24 to 43, and
// neighbours start at 44.
void AddHello(DecodeContext& c, DetailNode* root, size_t body) {
  DetailNode* hello = AddBranch(c, root, "OSPF Hello ()", kHeaderV2, body);
  AddField(c, hello, "Network Mask () - 0x" + Hex(c.be32(24), 8), 24, 4);
  AddField(c, hello, "Hello Interval () - " + Decimal(c.be16(28)), 28, 2);
  AddField(c, hello, "OSPF Options () - " + OptionText(c.u8(30)), 30, 1);
  AddField(c, hello, "Router Priority () - " + Decimal(c.u8(31)), 31, 1);
  AddField(c, hello, "Router Dead Interval () - " + FormatDuration(c.be32(32)), 32, 4);
  AddField(c, hello, "Designated Router () - " + FormatIPv4(c.be32(36)), 36, 4);
  AddField(c, hello, "Backup Designated Router () - " + FormatIPv4(c.be32(40)), 40, 4);
  // The size check avoids an unsigned underflow. For example, a body of 28 gives (28-20)/4 = 2
  // neighbours, and a body of 200 gives 45, capped at 32.
  const size_t count = body < kHelloFixed ? 0 : std::min((body - kHelloFixed) / 4, kMaxNeighbors);
  if (count == 0) return;
  const size_t first = kHeaderV2 + kHelloFixed;
  // Created with empty text because the neighbour names are known only after the loop.
  DetailNode* list = AddBranch(c, hello, "", first, 4 * count);
  std::string names;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = first + 4 * i;
    const std::string address = FormatIPv4(c.be32(at));
    // The list stops at the first neighbour whose field Added reports as not added, so the list
    // text names only the neighbours shown.
    if (!Added(c, AddField(c, list, "Neighbor () - " + address, at, 4))) break;
    names += (i ? "," : "") + address;
  }
  AppendText(c, list, "Neighbors " + names);
}

// p is the advertisement's start. The flags are at p+20, the link count at p+22, and the links
// begin at p+24.
void AddRouterLinks(DecodeContext& c, DetailNode* lsa, size_t p) {
  AddField(c, lsa, "Flags () - 0x" + Hex(c.u8(p + 20), 2), p + 20, 1, TreeImage::Flags);
  const uint16_t count = c.be16(p + 22);
  AddField(c, lsa, "Number of Links () - " + Decimal(count), p + 22, 2);
  size_t q = p + 24;
  // Stops after the stated count, or as soon as a whole 12-byte link no longer fits in the limited
  // layer.
  for (uint32_t k = 1; k <= count && c.has(q, kRouterLink); ++k) {
    const uint8_t type = c.u8(q + 8), tos = c.u8(q + 9);
    const std::string name(LookupCode(type, kLinkTypes, "Unknown"));
    // For example, 2 TOS metrics give 12 + 8 = 20 bytes. Only the TOS 0 metric is shown; the extra
    // metrics are stepped over.
    const size_t size = kRouterLink + 4 * size_t{tos};
    DetailNode* link = AddBranch(c, lsa, "Link " + Decimal(k) + " " + name + " ()", q, size);
    AddField(c, link, "Link ID () - " + FormatIPv4(c.be32(q)), q, 4);
    AddField(c, link, "Link Data () - " + FormatIPv4(c.be32(q + 4)), q + 4, 4);
    AddField(c, link, "Link Type () - " + Decimal(type) + " (" + name + ")", q + 8, 1);
    AddField(c, link, "Number of TOS Metrics () - " + Decimal(tos), q + 9, 1);
    AddField(c, link, "TOS 0 Metric () - " + Decimal(c.be16(q + 10)), q + 10, 2);
    q += size;
  }
}

// The body of an advertisement in an update; the layer ends with it.
void AddLsaBody(DecodeContext& c, DetailNode* lsa, size_t p, uint8_t type, uint16_t length) {
  switch (type) {
    case 1:
      AddRouterLinks(c, lsa, p);
      break;
    case 2: {
      AddField(c, lsa, "Network Mask () - " + FormatIPv4(c.be32(p + 20)), p + 20, 4);
      // For example, a Length of 32 gives (32-24)/4 = 2 routers, read at p+24 and p+28; a Length
      // under 24 gives none.
      const size_t routers = length < 24 ? 0 : (length - 24) / 4;
      for (size_t i = 1; i <= routers && c.has(p + 20 + 4 * i, 4); ++i)
        AddField(c, lsa, "Attached Router ID () - " + FormatIPv4(c.be32(p + 20 + 4 * i)),
                 p + 20 + 4 * i, 4);
      break;
    }
    case 3:
    case 4:
      AddField(c, lsa, "Network Mask () - " + FormatIPv4(c.be32(p + 20)), p + 20, 4);
      break;
    case 5: {
      AddField(c, lsa, "Network Mask () - " + FormatIPv4(c.be32(p + 20)), p + 20, 4);
      // Only the top bit of byte p+24 is kept, so the value shown is 0x80 (Type 2) or 0x00 (Type
      // 1).
      const uint8_t e = c.u8(p + 24) & 0x80;
      AddField(c, lsa,
               "External Metric Type (1 bit) - 0x" + Hex(e, 2) + " (Type " + (e ? "2" : "1") + ")",
               p + 24, 1);
      // The metric fills the three bytes after the flag byte.
      AddField(c, lsa, "Metric () - " + Decimal(c.be24(p + 25)), p + 25, 3);
      AddField(c, lsa, "Forwarding Address () - " + FormatIPv4(c.be32(p + 28)), p + 28, 4);
      AddField(c, lsa, "External Route Tag () - 0x" + Hex(c.be32(p + 32), 8), p + 32, 4);
      break;
    }
    // Other types show only their 20-byte header.
    default:
      break;
  }
}

// The advertisements (or their headers) in `r` bytes from `p`. In an update
// each is stepped by its Length and shown whole; an advertisement shorter
// than its header, or longer than the bytes left, is the last one. Other
// packets list headers of 20 bytes.
void WalkLsas(DecodeContext& c, DetailNode* parent, size_t p, size_t r, bool update) {
  // Continues while a whole header still fits in the bytes that remain.
  while (r >= kLsaHeader) {
    // If the header runs past the captured bytes, a plain "LSA" field is added and the walk ends.
    if (!c.has(p, kLsaHeader)) {
      AddField(c, parent, "LSA", p, kLsaHeader);  // cut short: ends the branch
      return;
    }
    const uint8_t type = c.u8(p + 3);
    const uint16_t length = c.be16(p + 18);
    const std::string name(LookupCode(type, kLsaTypes, "Unknown"));
    // For example, with r = 100 a Length of 36 gives 36, a Length of 8 gives 20, and a Length of
    // 500 gives 100.
    const size_t span = update ? std::clamp<size_t>(length, kLsaHeader, r) : kLsaHeader;
    DetailNode* lsa = AddBranch(c, parent, "LSA (" + name + ")", p, span);
    AddField(c, lsa, "Link State Age () - " + FormatDuration(c.be16(p)), p, 2);
    AddField(c, lsa, "Options () - " + OptionText(c.u8(p + 2)), p + 2, 1);
    AddField(c, lsa, "Link State Type () - " + Decimal(type) + " (" + name + ")", p + 3, 1);
    AddField(c, lsa, "Link State ID () - " + FormatIPv4(c.be32(p + 4)), p + 4, 4);
    AddField(c, lsa, "Advertising Router ID () - " + FormatIPv4(c.be32(p + 8)), p + 8, 4);
    AddField(c, lsa, "Link State Sequence No. () - " + Decimal(c.be32(p + 12)), p + 12, 4);
    AddField(c, lsa, "Checksum () - 0x" + Hex(c.be16(p + 16), 4), p + 16, 2);
    AddField(c, lsa, "Length () - " + Decimal(length), p + 18, 2);
    if (!update) {
      p += kLsaHeader;
      r -= kLsaHeader;
      continue;
    }
    // A Length below 20 ends the walk; with a Length of 0 the position would never advance.
    if (length < kLsaHeader) return;
    if (length > kLsaHeader) {
      // The limit keeps body reads inside this advertisement, and restoring it lets the walk
      // continue past it.
      const LayerState outer = c.save();
      c.limit(p + span);
      AddLsaBody(c, lsa, p, type, length);
      c.restore(outer);
    }
    // An advertisement longer than the bytes left is the last one.
    if (length > r) return;
    p += length;
    r -= length;
  }
}

// The version 2 body of `body` bytes (as the header's Packet Length gives
// it); nothing of it is read past that length.
void AddBody(DecodeContext& c, DetailNode* root, uint8_t type, size_t body) {
  // The limit stops body decoders from reading past Packet Length; the layer is restored at the
  // end of the function.
  const LayerState outer = c.save();
  c.limit(kHeaderV2 + body);
  switch (type) {
    case kHello:
      AddHello(c, root, body);
      break;
    case kDatabaseDescription: {
      DetailNode* dd = AddBranch(c, root, "OSPF Database Description ()", kHeaderV2, body);
      // MTU, options, flags and sequence number fill 8 bytes, and the LSA headers follow from
      // offset 32.
      if (body >= 8) {
        AddField(c, dd, "Interface MTU () - " + Decimal(c.be16(24)), 24, 2);
        AddField(c, dd, "OSPF Options () - 0x" + Hex(c.u8(26), 2), 26, 1);
        AddField(c, dd, "OSPF Flags () - 0x" + Hex(c.u8(27), 2), 27, 1, TreeImage::Flags);
        // The sequence number is shown as a signed 32-bit value.
        AddField(c, dd,
                 "DD Sequence Number () - " + std::to_string(static_cast<int32_t>(c.be32(28))), 28,
                 4);
        WalkLsas(c, dd, 32, body - 8, false);
      }
      break;
    }
    case kLinkStateUpdate: {
      DetailNode* update = AddBranch(c, root, "OSPF Link State Update ()", kHeaderV2, body);
      // This count is only displayed; the walk is driven by the body length, not by the count.
      AddField(c, update, "Number of LSAs () - " + Decimal(c.be32(24)), 24, 4);
      if (body >= 4) WalkLsas(c, update, 28, body - 4, true);
      break;
    }
    case kLinkStateAck: {
      DetailNode* ack = AddBranch(c, root, "OSPF LS Acknowledgement ()", kHeaderV2, body);
      // Acknowledged LSA headers start straight after the 24-byte header.
      WalkLsas(c, ack, kHeaderV2, body, false);
      break;
    }
    default:
      break;
  }
  c.restore(outer);
}

}  // namespace

void OSPFOverIPv6Summary(DecodeContext& c) {
  c.SetProtocol(ProtoOSPF);
  // A type with no entry in the table appends "/Unknown".
  if (c.has(1, 1)) c.AddDesc(LookupCode(c.u8(1), kTypeWords, "/Unknown"));
}

void OSPFSummary(DecodeContext& c) {
  c.AddDesc("/OSPF");
  OSPFOverIPv6Summary(c);
}

void OSPFTree(DecodeContext& c, DetailNode* parent) {
  // Byte 0 is needed first because the version decides how long the header is.
  if (!c.has(0, 1)) return;
  const uint8_t version = c.u8(0);
  // If the header for that version does not fit, no branch is added at all.
  if (!c.has(0, version == 3 ? kHeaderV3 : kHeaderV2)) return;
  DetailNode* root = AddBranch(c, parent, "Open Shortest Path First (OSPF)", 0, c.PacketLen);
  AddHeader(c, root, version == 3);
  // Versions other than 2 and 3 are shown with the version 2 header layout but get no body.
  if (version != 2) return;
  const uint16_t length = c.be16(2);
  // For example, a Packet Length of 64 gives a 40-byte body; a length of 24 or less gives 0.
  AddBody(c, root, c.u8(1), length > kHeaderV2 ? length - kHeaderV2 : 0);
}

}  // namespace kestle
