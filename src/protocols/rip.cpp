/*
 * Decodes RIP messages. The summary adds "/RIP" and the command name once the 4-byte header is
 * present. The tree shows the header, then walks 20-byte entries from byte 4. Each entry becomes
 * one of three things: a route entry, an authentication entry (version 2 or above with family
 * 0xFFFF), or a single "Send Entire Route Table" line for a Request whose only entry has family 0
 * and metric 16. AddAuthentication returns each authentication entry's length, so the walk can
 * step past a digest trailer that runs to the end.
 */
#include "protocols/rip.h"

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
constexpr uint8_t kRequest = 1;
constexpr uint8_t kResponse = 2;
constexpr uint16_t kFamilyIP = 2;
constexpr uint16_t kFamilyAuthentication = 0xFFFF;
// Metric that, with family 0 in the only entry of a Request, marks the whole-table request in
// RIPTree.
constexpr uint32_t kInfinity = 16;

constexpr LookupTableRec kCommands[] = {
    {1, "Request"}, {2, "Response"}, {3, "Traceon"}, {4, "Traceoff"}, {5, "Vendor Specific"}};
constexpr LookupTableRec kVersions[] = {{1, "RIPv1"}, {2, "RIPv2"}};

// Authentication entries (address family 0xFFFF), by their type: a simple
// password, a keyed message digest's header and, at the end of the
// message, the digest's trailer.
constexpr uint16_t kAuthenticationTrailer = 1;
constexpr uint16_t kSimplePassword = 2;
constexpr uint16_t kKeyedDigest = 3;
constexpr LookupTableRec kAuthenticationTypes[] = {
    {1, "Authentication Data"}, {2, "Simple Password"}, {3, "Keyed Message Digest"}};

// An authentication entry at `e`; returns its length (a digest's trailer
// runs to the end of the message).
size_t AddAuthentication(DecodeContext& c, DetailNode* root, size_t e) {
  const uint16_t type = c.be16(e + 2);
  const bool trailer = type == kAuthenticationTrailer;
  // A trailer takes every byte left: with PacketLen 64 and e at 40 its length is 24; any other
  // type is one 20-byte entry.
  const size_t length = trailer ? c.PacketLen - e : kEntry;
  DetailNode* item =
      AddBranch(c, root, trailer ? "Authentication Data Trailer" : "Authentication", e, length);
  AddField(c, item, "Address Family ID () - " + std::to_string(c.be16(e)) + " Authentication", e,
           2);
  AddField(c, item,
           "Authentication Type () - " + std::to_string(type) + " (" +
               std::string(LookupCode(type, kAuthenticationTypes, "Unknown")) + ")",
           e + 2, 2);
  switch (type) {
    case kSimplePassword: {
      std::string_view password = c.bytes(e + 4, 16);
      // The password stops at the first NUL; with no NUL, find gives npos and all 16 bytes are
      // kept.
      password = password.substr(0, password.find('\0'));
      AddField(c, item, "Password () - " + Literal(SafeText(password)), e + 4, 16);
      break;
    }
    case kKeyedDigest:
      // The digest header's fields fill the 16 bytes after family and type: offset 2, key ID 1,
      // data length 1, sequence 4, padding 8.
      AddField(c, item, "Digest Offset () - " + std::to_string(c.be16(e + 4)), e + 4, 2);
      AddField(c, item, "Key ID () - " + std::to_string(c.u8(e + 6)), e + 6, 1);
      AddField(c, item, "Auth Data Length () - " + std::to_string(c.u8(e + 7)), e + 7, 1);
      AddField(c, item, "Sequence Number () - " + std::to_string(c.be32(e + 8)), e + 8, 4);
      AddField(c, item, "Zero Padding ()", e + 12, 8);
      break;
    case kAuthenticationTrailer:
      if (length > 4)
        AddField(c, item, "Authentication Data () - " + HexBytes(c.bytes(e + 4, length - 4)), e + 4,
                 length - 4);
      break;
    default:
      // An unknown type shows its 16 data bytes as hex.
      AddField(c, item, "Authentication Data () - " + HexBytes(c.bytes(e + 4, 16)), e + 4, 16);
      break;
  }
  // RIPTree adds this to its offset; for a trailer that reaches PacketLen, so the walk ends.
  return length;
}

void AddEntry(DecodeContext& c, DetailNode* root, size_t e, uint8_t version) {
  const uint16_t family = c.be16(e);
  const std::string address = FormatIPv4(c.be32(e + 4));
  // The metric is read as signed, so 0xFFFFFFFF is shown as -1.
  const auto metric = static_cast<int32_t>(c.be32(e + 16));
  DetailNode* item =
      AddBranch(c, root, "IP Address " + address + " metric " + std::to_string(metric), e, kEntry);
  AddField(c, item,
           "Address Family ID () - " + std::to_string(family) + (family == kFamilyIP ? " IP" : ""),
           e, 2);
  AddField(c, item, "Route Tag () - " + std::to_string(c.be16(e + 2)), e + 2, 2);
  AddField(c, item, "IP Address () - " + address, e + 4, 4);
  // Version 1 shows bytes 8 to 15 as two reserved words; any other version shows them as mask and
  // next hop.
  if (version == 1) {
    // Must be zero in version 1.
    AddField(c, item, "Reserved ()", e + 8, 4);
    AddField(c, item, "Reserved ()", e + 12, 4);
  } else {
    AddField(c, item, "Address Mask () - " + FormatIPv4(c.be32(e + 8)), e + 8, 4);
    AddField(c, item, "Next Hop () - " + FormatIPv4(c.be32(e + 12)), e + 12, 4);
  }
  AddField(c, item, "Metric () - " + std::to_string(metric), e + 16, 4);
}

}  // namespace

void RIPSummary(DecodeContext& c) {
  c.SetProtocol(ProtoRIP);
  c.AddDesc("/RIP");
  if (c.has(0, kHeader)) {
    c.AddDesc(" ");
    c.AddDesc(LookupCode(c.u8(0), kCommands, "Unknown"));
  }
}

void RIPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kHeader)) return;
  const uint8_t command = c.u8(0), version = c.u8(1);
  DetailNode* root = AddBranch(c, parent, "Routing Information Protocol (RIP)", 0, c.PacketLen);
  AddField(c, root,
           "Command () - " + std::to_string(command) + " " +
               std::string(LookupCode(command, kCommands, "Unknown")),
           0, 1);
  AddField(c, root,
           "Version () - " + std::to_string(version) + " " +
               std::string(LookupCode(version, kVersions, "Unknown")),
           1, 1);
  AddField(c, root,
           std::string(version == 1 ? "Reserved () - " : "Routing Domain () - ") +
               std::to_string(c.be16(2)),
           2, 2);
  // Whole entries only: a partial entry at the end is not shown.
  const size_t count = (c.PacketLen - kHeader) / kEntry;
  // The loop runs while a whole entry remains; PacketLen is at least 4 here, so the subtraction
  // cannot wrap at the start. For 24 bytes count is 1; for 23 it is 0 and no entry is shown.
  for (size_t e = kHeader; c.PacketLen - e >= kEntry;) {
    // count includes authentication entries, so a request with an authentication entry and a 0/16
    // entry is shown as an ordinary route.
    if (count == 1 && command == kRequest && c.be16(e) == 0 && c.be32(e + 16) == kInfinity) {
      AddField(c, root, "Send Entire Route Table", e, kEntry);
    } else if (version >= 2 && c.be16(e) == kFamilyAuthentication) {
      // continue skips the fixed step below because the returned length has already been added.
      e += AddAuthentication(c, root, e);
      continue;
    } else {
      AddEntry(c, root, e, version);
    }
    e += kEntry;
  }
}

}  // namespace kestle
