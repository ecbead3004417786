/*
 * Decodes 802.1X (EAPOL) frames into a one-line description and a detail tree. Both entry points
 * first clip the layer to the EAPOL Length field, so link-layer padding is ignored. The summary
 * names the EAPOL packet type. For an EAP packet (type 0) it names the code instead, plus the type
 * for requests and responses. The tree shows the four-byte EAPOL header. When bytes follow, it
 * enters past the header, so EAPPacketTree reads the EAP code at offset 0.
 */
#include "protocols/eap.h"

#include <span>
#include <string>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"

namespace kestle {

namespace {

constexpr LookupTableRec kPacketTypes[] = {
    {0, "EAP Packet"}, {1, "Start"}, {2, "Logoff"}, {3, "Key"}, {4, "Encapsulated-ASF-Alert"}};
constexpr LookupTableRec kCodes[] = {
    {1, "Request"}, {2, "Response"}, {3, "Success"}, {4, "Failure"}};
constexpr LookupTableRec kTypes[] = {
    {1, "Identity"},      {2, "Notification"},      {3, "Nak"},
    {4, "MD5-Challange"}, {5, "One-Time Password"}, {6, "Generic Token Card"}};

constexpr size_t kEapolHeader = 4;
constexpr uint8_t kEapPacket = 0;
// The code, identifier and two-byte length come first, so the type byte sits at offset 4.
constexpr size_t kEapType = 4;  // within the EAP packet

// The EAPOL Length bounds the packet: what follows is the link layer's
// padding.
void LimitToLength(DecodeContext& c) {
  // Clipping happens only when the Length field is present. A Length of 5 limits the layer to 9
  // bytes: the 4-byte header plus 5.
  if (c.has(2, 2)) c.limit(kEapolHeader + c.be16(2));
}

std::string Named(uint8_t value, std::span<const LookupTableRec> table) {
  // For example, Named(2, kCodes) gives "2 Response", and an unlisted 7 gives "7 Unknown".
  return std::to_string(value) + " " + std::string(LookupCode(value, table, "Unknown"));
}

// Requests and responses name their type.
bool HasType(uint8_t code) { return code == 1 || code == 2; }

void EAPPacketTree(DecodeContext& c, DetailNode* parent) {
  DetailNode* root =
      AddBranch(c, parent, "Extensible Athentication Protocol (EAP)", 0, c.PacketLen);
  const uint8_t code = c.u8(0);
  AddField(c, root, "Code () - " + Named(code, kCodes), 0, 1);
  AddField(c, root, "Identifier () - " + std::to_string(c.u8(1)), 1, 1);
  AddField(c, root, "Length () - " + std::to_string(c.be16(2)), 2, 2);
  // Only codes 1 and 2 carry a type byte.
  if (HasType(code)) AddField(c, root, "Type () - " + Named(c.u8(kEapType), kTypes), kEapType, 1);
}

}  // namespace

void EAPSummary(DecodeContext& c) {
  c.SetProtocol(ProtoEAP);
  c.AddDesc("/EAP");
  if (!c.has(0, kEapolHeader)) return;
  LimitToLength(c);
  const uint8_t type = c.u8(1);
  if (type != kEapPacket) {
    c.AddDesc(" ");
    c.AddDesc(LookupCode(type, kPacketTypes, "Unknown"));
    return;
  }
  // With only the header present, there is no EAP code to name.
  if (c.PacketLen <= kEapolHeader) return;
  const uint8_t code = c.u8(kEapolHeader);
  c.AddDesc(" ");
  c.AddDesc(LookupCode(code, kCodes, "Unknown"));
  // The type byte lies at offset 8 of the EAPOL frame, so at least 9 bytes are needed. For
  // example, a 9-byte request names its type.
  if (HasType(code) && c.PacketLen > kEapolHeader + kEapType) {
    c.AddDesc(" ");
    c.AddDesc(LookupCode(c.u8(kEapolHeader + kEapType), kTypes, "Unknown"));
  }
}

void EAPTree(DecodeContext& c, DetailNode* parent) {
  LimitToLength(c);
  DetailNode* root = AddBranch(c, parent, "802.1x Authentication", 0, c.PacketLen);
  const uint8_t type = c.u8(1);
  AddField(c, root, "Version () - " + std::to_string(c.u8(0)), 0, 1);
  AddField(c, root, "Packet Type () - " + Named(type, kPacketTypes), 1, 1);
  AddField(c, root, "Length () - " + std::to_string(c.be16(2)), 2, 2);
  // A header with nothing after it ends the tree.
  if (c.PacketLen <= kEapolHeader) return;
  c.enter(kEapolHeader);
  if (type == kEapPacket) EAPPacketTree(c, root);
}

}  // namespace kestle
