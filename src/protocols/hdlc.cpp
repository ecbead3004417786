/*
 * Decodes the four-byte Cisco HDLC header and hands the rest on by its protocol word through the
 * shared EtherType path, except for SLARP, which is decoded here. SlarpSummary and SlarpTree read
 * the SLARP message right after the header, at offset 4.
 */
#include "protocols/hdlc.h"

#include <string>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/frame_table.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr size_t kHeader = 4;
constexpr uint16_t kSlarp = 0x8035;
constexpr size_t kSlarpLength = 18;  // code, two words of the code's, reliability
constexpr uint32_t kKeepalive = 2;

constexpr LookupTableRec kAddresses[] = {{0x0F, "Unicast"}, {0x8F, "Multicast"}};
constexpr LookupTableLongRec kSlarpCodes[] = {
    {0, "Address Request"}, {1, "Address Reply"}, {kKeepalive, "Keepalive"}};

std::string_view SlarpCode(uint32_t code) { return LookupLongCode(code, kSlarpCodes, "Unknown"); }

void SlarpSummary(DecodeContext& c) {
  c.SetProtocol(ProtoSLARP);
  c.AddDesc("/SLARP");
  if (!c.has(kHeader, 4)) return;
  c.AddDesc(" ");
  c.AddDesc(SlarpCode(c.be32(kHeader)));
}

void SlarpTree(DecodeContext& c) {
  const size_t s = kHeader;
  // The code decides the layout of the twelve bytes after it: for a keepalive, two sequence
  // numbers and a reliability word; for any other code, an address, a mask and two unused bytes.
  const uint32_t code = c.be32(s);
  DetailNode* root =
      AddBranch(c, nullptr, "Serial Line Address Resolution Protocol (SLARP)", s, kSlarpLength);
  AddField(c, root, "Code () - " + std::to_string(code) + " (" + std::string(SlarpCode(code)) + ")",
           s, 4);
  if (code == kKeepalive) {
    AddField(c, root, "Outgoing Sequence Number () - " + std::to_string(c.be32(s + 4)), s + 4, 4);
    AddField(c, root, "Returned Sequence Number () - " + std::to_string(c.be32(s + 8)), s + 8, 4);
    AddField(c, root, "Reliability () - 0x" + Hex(c.be16(s + 12), 4), s + 12, 2);
  } else {
    AddField(c, root, "Address () - " + FormatIPv4(c.be32(s + 4)), s + 4, 4);
    AddField(c, root, "Mask () - " + FormatIPv4(c.be32(s + 8)), s + 8, 4);
    AddField(c, root, "Unused ()", s + 12, 2);
  }
}

}  // namespace

void CiscoHDLCSummary(DecodeContext& c) {
  c.SetProtocol(ProtoCiscoHDLC);
  c.Tunnelled = false;
  c.AddDesc("Cisco HDLC");
  if (!c.has(0, kHeader)) return;
  // Only when a frame record is present: the multicast address byte 0x8F records Cast 2, and any
  // other address records 0.
  if (c.Rec) c.Rec->Cast = c.u8(0) == 0x8F ? 2 : 0;
  const uint16_t protocol = c.be16(2);
  // SLARP is not in the EtherType tables, so it is caught here before the EtherType path.
  if (protocol == kSlarp) {
    SlarpSummary(c);
    return;
  }
  if (!c.beginNest()) return;
  EtherTypePayloadSummary(c, protocol, kHeader);
  c.endNest();
}

void CiscoHDLCTree(DecodeContext& c, DetailNode*) {
  DetailNode* top = AddBranch(c, nullptr, "Cisco HDLC", 0, kHeader, TreeImage::Link);
  const uint8_t address = c.u8(0);
  AddField(c, top,
           "Address () - 0x" + Hex(address, 2) + " (" +
               std::string(LookupCode(address, kAddresses, "Unknown")) + ")",
           0, 1);
  AddField(c, top, "Control () - 0x" + Hex(c.u8(1), 2), 1, 1);
  const uint16_t protocol = c.be16(2);
  // EtherTypeName has no entry for 0x8035, so SLARP is named here.
  const std::string_view name = protocol == kSlarp ? "SLARP" : EtherTypeName(protocol);
  AddField(
      c, top,
      "Protocol () - 0x" + Hex(protocol, 4) + " " + std::string(name.empty() ? "Unknown" : name), 2,
      2);
  // Only a complete four-byte header goes on to a payload.
  if (!c.has(0, kHeader)) return;  // the header is cut short
  if (protocol == kSlarp) {
    SlarpTree(c);
    return;
  }
  if (!c.beginNest()) return;
  // The EtherType path unwraps 802.1q tags and treats a value of 1500 or less as an 802.3 length.
  EtherTypePayloadTree(c, protocol, kHeader);
  c.endNest();
}

}  // namespace kestle
