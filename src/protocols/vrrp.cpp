/*
 * Decodes VRRP messages into a one-line summary and a detail tree. The summary adds "/VRRP", plus
 * " Advertisement" when the low nibble of byte 0 is 1. The tree needs the full 8-byte header and
 * adds fields past the type only for advertisements. The high nibble of byte 0 then picks the
 * layout. Version 3 goes to Version3Tree, which sizes its addresses by the carrying IP version.
 * Any other version is read as the older layout: an authentication type, a one-byte interval in
 * seconds, IPv4 addresses, and any remaining bytes as authentication data.
 */
#include "protocols/vrrp.h"

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// VRRPTree shows nothing for a shorter message, so every fixed read of bytes 0-7 below, including
// those in Version3Tree, stays inside the layer.
constexpr size_t kHeader = 8;
constexpr uint8_t kAdvertisement = 1;
constexpr uint8_t kVersion3 = 3;
// Authentication data shown before "...".
constexpr size_t kAuthenticationShown = 33;

// Codes of byte 4 in the older layout; any other code reads "Unknown".
constexpr LookupTableRec kAuthTypes[] = {
    {0, "No Authentication"}, {1, "Simple Text Password"}, {2, "IP Authentication Header"}};

// Only 0 and 255 have their own text; every value from 1 to 254 reads as a backup.
const char* PriorityText(uint8_t priority) {
  if (priority == 0) return "Master Stopped";
  if (priority == 255) return "Master";
  return "Backup";
}

// Version 3 (IPv4 and IPv6 alike): no authentication, the interval in
// centiseconds in the low 12 bits of bytes 4-5, the addresses of the IP
// version that carries the message.
void Version3Tree(DecodeContext& c, DetailNode* root) {
  const uint8_t priority = c.u8(2), count = c.u8(3);
  // Worked example: bytes 4-5 of 0x1064 mask to 0x064 = 100 centiseconds, shown as "1.00 s"
  // (100/100 = 1, 100%100/10 = 0, 100%10 = 0); 125 would show "1.25 s".
  const uint16_t interval = c.be16(4) & 0x0FFF;
  AddField(c, root, "Virtual Router ID () - " + std::to_string(c.u8(1)), 1, 1);
  AddField(c, root,
           "Priority () - " + std::to_string(priority) + " (" + PriorityText(priority) + ")", 2, 1);
  AddField(c, root, "IP Count () - " + std::to_string(count), 3, 1);
  AddField(c, root, "Reserved (4 bits) - " + std::to_string(c.u8(4) >> 4), 4, 1);
  AddField(c, root,
           "Max Advertisement Interval (12 bits) - " + std::to_string(interval) +
               " centiseconds (" + std::to_string(interval / 100) + "." +
               std::to_string(interval % 100 / 10) + std::to_string(interval % 10) + " s)",
           4, 2);
  AddField(c, root, "Checksum () - 0x" + Hex(c.be16(6), 4), 6, 2);
  // Only a carrier of version 6 gives 16-byte addresses; any other carrier version is read as
  // IPv4.
  const bool v6 = c.Ip.Version == 6;
  const size_t size = v6 ? 16 : 4;
  size_t p = kHeader;
  // The count comes from byte 3 (0-255), and the walk stops at the first address that does not fit
  // the layer. With two IPv4 addresses they sit at 8 and 12.
  for (int i = 1; i <= count; ++i, p += size) {
    if (!c.has(p, size)) return;
    std::string address;
    if (v6) {
      uint8_t a[16];
      c.copy(p, a, 16);
      address = FormatIPv6(a, true);
    } else {
      address = FormatIPv4(c, c.be32(p), true);
    }
    AddField(c, root, "IP " + std::to_string(i) + " () - " + address, p, size);
  }
}

}  // namespace

void VRRPSummary(DecodeContext& c) {
  c.SetProtocol(ProtoVRRP);
  c.AddDesc("/VRRP");
  if (c.has(0, 1) && (c.u8(0) & 0x0F) == kAdvertisement) c.AddDesc(" Advertisement");
}

void VRRPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kHeader)) return;
  const uint8_t first = c.u8(0), type = first & 0x0F;
  DetailNode* root =
      AddBranch(c, parent, "Virtual Router Redundancy Protocol (VRRP)", 0, c.PacketLen);
  AddField(c, root, "Version () - " + std::to_string(first >> 4), 0, 1);
  AddField(c, root,
           "Type () - " + std::to_string(type) +
               (type == kAdvertisement ? " (Advertisement)" : "(Unknown)"),
           0, 1);
  // Other message types show only the version and the type.
  if (type != kAdvertisement) return;
  if ((first >> 4) == kVersion3) {
    Version3Tree(c, root);
    return;
  }
  // The older layout: byte 4 is the authentication type and byte 5 a whole-second interval.
  const uint8_t priority = c.u8(2), count = c.u8(3), auth = c.u8(4);
  AddField(c, root, "Virtual Router ID () - " + std::to_string(c.u8(1)), 1, 1);
  AddField(c, root,
           "Priority () - " + std::to_string(priority) + " (" + PriorityText(priority) + ")", 2, 1);
  AddField(c, root, "IP Count () - " + std::to_string(count), 3, 1);
  AddField(c, root,
           "Auth Type () - " + std::to_string(auth) + " (" +
               std::string(LookupCode(auth, kAuthTypes, "Unknown")) + ")",
           4, 1);
  AddField(c, root, "Adertisement Interval () - " + std::to_string(c.u8(5)) + " Sec(s)", 5, 1);
  AddField(c, root, "Checksum () - 0x" + Hex(c.be16(6), 4), 6, 2);
  size_t p = kHeader;
  for (int i = 1; i <= count; ++i, p += 4) {
    // More addresses counted than present: the rest of the message is not
    // authentication data either.
    if (!c.has(p, 4)) return;
    AddField(c, root, "IP " + std::to_string(i) + " () - " + FormatIPv4(c, c.be32(p), true), p, 4);
  }
  // Whatever follows the last address is authentication data. For example, one address in a
  // 20-byte layer leaves p = 12 and n = 8.
  if (p < c.PacketLen) {
    const size_t n = c.PacketLen - p;
    AddField(c, root,
             "Authentication Data () - " + HexBytes(c.bytes(p, n), kAuthenticationShown - 1), p, n);
  }
}

}  // namespace kestle
