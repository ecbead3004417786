/*
 * Decodes PIM into the Description and the detail tree: version 2 carried directly in IP, and
 * version 1 carried inside an IGMP message. For version 2, the low nibble of the first byte gives
 * the message type, which picks one body routine; every body reads at absolute offsets from the
 * message start, past the 4-byte header. The body routines share two encoded-address helpers.
 * EncodedSize works out an address's size from its family byte, and AddEncodedAddress adds the
 * address's lines and returns that size so the caller can step past it. Each walk stops at the
 * first unknown family or at an item that is not wholly captured, rather than reading on.
 */
#include "protocols/pim.h"

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// Version and type byte, reserved byte and 16-bit checksum.
constexpr size_t kHeader = 4;
// A 16-bit option type followed by a 16-bit value length; the length excludes these 4 bytes.
constexpr size_t kOptionHeader = 4;

enum MessageType : uint8_t {
  kHello = 0,
  kRegister = 1,
  kRegisterStop = 2,
  kJoinPrune = 3,
  kBootstrap = 4,
  kCandidateRpAdvertisement = 8,
  // PIMTree decodes no body for types 9 through 15, so it shows only their header.
  kTypeCount = 9,  // Assert, Graft, Graft-Ack: no body lines
};

// The type comes from a 4-bit nibble, so values 9 through 15 fall back to "Unknown" through
// TypeName.
constexpr LookupTableRec kTypes[] = {
    {kHello, "Hello"},
    {kRegister, "Register"},
    {kRegisterStop, "Register-Stop"},
    {kJoinPrune, "Join-Prune"},
    {4, "Bootstrap"},
    {5, "Assert"},
    {6, "Graft"},
    {7, "Graft-Ack"},
    {8, "Candidate-RP-Advertisement"},
};

enum OptionType : uint16_t {
  kHoldTime = 1,
  kLanPruneDelay = 2,
  kDrPriority = 19,
  kGenerationId = 20,
  kStateRefresh = 21,
  kAddressList = 24,
};

constexpr LookupTableRec kOptions[] = {
    {kHoldTime, "Hold Time"},
    {kLanPruneDelay, "LAN Prune Delay"},
    {kDrPriority, "DR Priority"},
    {kGenerationId, "Generation ID"},
    {kStateRefresh, "State refresh capable"},
    {22, "Bidirectional Capable"},
    {kAddressList, "Address List"},
    {65001, "Address List (old)"},
};

constexpr FlagTabRec kRegisterFlags[] = {
    {0x80, "Border", "Not Border"},
    {0x40, "Null-Register", "Not Null-Register"},
};

std::string_view TypeName(uint8_t type) { return LookupCode(type, kTypes, "Unknown"); }

// Address families of the encoded addresses.
constexpr uint8_t kFamilyIPv4 = 1;
constexpr uint8_t kFamilyIPv6 = 2;

// The size of an encoded address at p whose address follows `fixed` bytes
// of family, encoding and more; 0 for a family other than IPv4 and IPv6 (or
// none in the packet).
size_t EncodedSize(const DecodeContext& c, size_t p, size_t fixed) {
  // A position past the capture yields 0, the same as an unknown family, so every walk built on
  // this ends there.
  if (!c.has(p, 1)) return 0;
  const uint8_t family = c.u8(p);
  // Worked sizes: an IPv4 group with its mask is 4 + 4 = 8 bytes, an IPv4 unicast address is 2 + 4
  // = 6, and an IPv6 group is 4 + 16 = 20.
  if (family == kFamilyIPv4) return fixed + 4;
  if (family == kFamilyIPv6) return fixed + 16;
  return 0;
}

// An encoded group or source address (`withMask`: with a reserved byte and
// a mask length) or an encoded unicast address at p labelled `label`;
// returns its size, 0 (and nothing added) for an unknown family.
size_t AddEncodedAddress(DecodeContext& c, DetailNode* parent, size_t p, const std::string& label,
                         bool withMask) {
  const size_t fixed = withMask ? 4 : 2;
  const size_t size = EncodedSize(c, p, fixed);
  if (size == 0) return 0;
  const uint8_t family = c.u8(p);
  DetailNode* item = AddBranch(c, parent, label, p, size);
  AddField(c, item,
           "Addr Family () - " + std::to_string(family) +
               (family == kFamilyIPv4 ? " (IPv4)" : " (IPv6)"),
           p, 1);
  AddField(c, item, "Encoding Type () - " + std::to_string(c.u8(p + 1)), p + 1, 1);
  if (withMask) {
    AddField(c, item, "Reserved", p + 2, 1);
    AddField(c, item, "Mask Length () - " + std::to_string(c.u8(p + 3)), p + 3, 1);
  }
  std::string address;
  // When the address bytes themselves are cut off, the branch still spans the full encoded size
  // but the address text stays empty.
  if (family == kFamilyIPv4 && c.has(p + fixed, 4)) {
    address = FormatIPv4(c, c.be32(p + fixed), true);
  } else if (family == kFamilyIPv6 && c.has(p + fixed, 16)) {
    uint8_t a[16];
    c.copy(p + fixed, a, 16);
    address = FormatIPv6(a, true);
  }
  AddField(c, item, label + " () - " + address, p + fixed, size - fixed);
  // Repeats the address on the branch's own line, so a collapsed tree still shows it.
  AppendText(c, item, " " + address);
  return size;
}

// The value of a Hello option of `length` bytes at v, as far as the option
// holds it.
std::string OptionValue(const DecodeContext& c, uint16_t type, size_t v, uint16_t length) {
  switch (type) {
    case kHoldTime:
      // Each case reads only when the option is long enough for its fields; shorter options give
      // an empty value.
      if (length >= 2) return std::to_string(c.be16(v));
      break;
    case kLanPruneDelay:
      if (length >= 4)
        return std::to_string(c.be16(v) & 0x7FFF) + "," + std::to_string(c.be16(v + 2));
      break;
    case kDrPriority:
      if (length >= 4) return std::to_string(c.be32(v));
      break;
    case kGenerationId:
      if (length >= 4) return "0x" + Hex(c.be32(v), 8);
      break;
    case kStateRefresh:
      // Only the second value byte, the interval, is shown.
      if (length >= 2) return "Interval=" + std::to_string(c.u8(v + 1));
      break;
    case kAddressList: {  // encoded unicast addresses
      std::string list;
      // AddHello calls this only once the whole value is captured, so the walk needs no capture
      // check of its own. It stops at an unknown family or at an address that would run past the
      // option.
      for (size_t p = v; p < v + length;) {
        const size_t size = EncodedSize(c, p, 2);
        if (size == 0 || size > v + length - p) break;
        std::string address;
        // Only IPv4 gives 6 here; the other accepted family is IPv6, which gives 18.
        if (size == 6) {
          address = FormatIPv4(c.be32(p + 2));
        } else {
          uint8_t a[16];
          c.copy(p + 2, a, 16);
          address = FormatIPv6(a);
        }
        list += (list.empty() ? "" : ",") + address;
        p += size;
      }
      return list;
    }
    default:
      break;
  }
  return {};
}

// The options from p to the end of the message. An option of length 0 is
// its 4-byte header alone; one whose value runs past the end ends the walk.
void AddHello(DecodeContext& c, DetailNode* body, size_t p) {
  while (c.has(p, kOptionHeader)) {
    const uint16_t type = c.be16(p), length = c.be16(p + 2);
    const std::string name(LookupCode(type, kOptions, "Unknown"));
    // The option's branch spans its declared length even when the capture ends sooner.
    DetailNode* option = AddBranch(c, body, "Option: " + name, p, kOptionHeader + length);
    AddField(c, option, "Option Type () - " + std::to_string(type) + " " + name, p, 2);
    AddField(c, option, "Option Length () - " + std::to_string(length), p + 2, 2);
    // A value that is not wholly captured ends the walk after the type and length lines have been
    // shown.
    if (!c.has(p + kOptionHeader, length)) break;
    const std::string value = OptionValue(c, type, p + kOptionHeader, length);
    // With length 0 there is no value line, and the item gets " ()" appended.
    if (length != 0) AddField(c, option, name + " () - " + value, p + kOptionHeader, length);
    AppendText(c, option, " (" + value + ")");
    p += kOptionHeader + length;
  }
}

void AddRegister(DecodeContext& c, DetailNode* body) {
  // The Register flags byte sits at offset 4, right after the header; the three bytes that follow
  // are reserved.
  const uint8_t flags = c.u8(4);
  DetailNode* line = AddField(c, body, "Flags () - 0x" + Hex(flags, 2), 4, 1);
  AddFlagNodes(c, line, flags, 1, kRegisterFlags);
  AddField(c, body, "Reserved ()", 5, 3);
  // The encapsulated packet is not decoded.
}

void AddRegisterStop(DecodeContext& c, DetailNode* body) {
  const size_t size = AddEncodedAddress(c, body, kHeader, "Group", true);
  // The unicast source is read only when the group's family is known, because its position depends
  // on the group's size.
  if (size != 0) AddEncodedAddress(c, body, kHeader + size, "Unicast", false);
}

// Encoded source addresses ("Join 1", ...) from p, while whole ones are
// present; false when one is not.
bool AddSources(DecodeContext& c, DetailNode* body, size_t& p, uint16_t count, const char* label) {
  // The counter is 32-bit so that a count of 65535 cannot make it wrap and loop forever. The
  // position p is passed by reference, so the caller continues right after the last source.
  for (uint32_t i = 1; i <= count; ++i) {
    const size_t size = EncodedSize(c, p, 4);
    if (size == 0 || !c.has(p, size)) return false;
    AddEncodedAddress(c, body, p, label + std::to_string(i), true);
    p += size;
  }
  return true;
}

void AddJoinPrune(DecodeContext& c, DetailNode* body) {
  size_t p = kHeader;
  const size_t upstream = AddEncodedAddress(c, body, p, "Upstream Neighbor", false);
  // Everything after the upstream neighbor is placed from its size, so an unknown family or a
  // cut-off address ends the body.
  if (upstream == 0 || !c.has(p, upstream)) return;
  p += upstream;
  const uint8_t groups = c.u8(p + 1);
  AddField(c, body, "Reserved ()", p, 1);
  AddField(c, body, "Number of Groups () - " + std::to_string(groups), p + 1, 1);
  AddField(c, body, "Holdtime () - " + std::to_string(c.be16(p + 2)), p + 2, 2);
  if (!c.has(p, 4)) return;
  p += 4;
  // Worked example with IPv4 addresses: the upstream neighbor takes 4..9, the group count and
  // holdtime take 10..13, the first group takes 14..21 and its counts 22..25, and each source then
  // takes 8 bytes.
  for (int g = 1; g <= groups; ++g) {
    const size_t size = EncodedSize(c, p, 4);
    if (size == 0 || !c.has(p, size)) return;
    AddEncodedAddress(c, body, p, "Group " + std::to_string(g), true);
    p += size;
    const uint16_t joined = c.be16(p), pruned = c.be16(p + 2);
    AddField(c, body, "Number of Joined Sources () - " + std::to_string(joined), p, 2);
    AddField(c, body, "Number of Pruned Sources () - " + std::to_string(pruned), p + 2, 2);
    if (!c.has(p, 4)) return;
    p += 4;
    // All joined sources come before all pruned sources; a broken source ends the whole message,
    // including any later groups.
    if (!AddSources(c, body, p, joined, "Join ")) return;
    if (!AddSources(c, body, p, pruned, "Prune ")) return;
  }
}

// Bootstrap: the BSR's fields, then each group with its RPs, while whole
// ones are present.
void AddBootstrap(DecodeContext& c, DetailNode* body) {
  AddField(c, body, "Fragment Tag () - 0x" + Hex(c.be16(4), 4), 4, 2);
  AddField(c, body, "Hash Mask Length () - " + std::to_string(c.u8(6)), 6, 1);
  AddField(c, body, "BSR Priority () - " + std::to_string(c.u8(7)), 7, 1);
  if (!c.has(0, 8)) return;
  size_t p = 8;
  const size_t bsr = AddEncodedAddress(c, body, p, "BSR", false);
  if (bsr == 0 || !c.has(p, bsr)) return;
  p += bsr;
  // There is no group count, so groups are read until one's family is unknown or the group plus
  // its 4-byte RP count word is not captured.
  for (int g = 1;; ++g) {
    const size_t size = EncodedSize(c, p, 4);
    if (size == 0 || !c.has(p, size + 4)) return;
    AddEncodedAddress(c, body, p, "Group " + std::to_string(g), true);
    p += size;
    const uint8_t rps = c.u8(p);
    AddField(c, body, "RP Count () - " + std::to_string(rps), p, 1);
    AddField(c, body, "Frag RP Count () - " + std::to_string(c.u8(p + 1)), p + 1, 1);
    AddField(c, body, "Reserved ()", p + 2, 2);
    p += 4;
    for (int r = 1; r <= rps; ++r) {
      const size_t rp = EncodedSize(c, p, 2);
      // Each RP is a unicast address followed by 4 bytes: a 16-bit holdtime, a priority byte and a
      // reserved byte.
      if (rp == 0 || !c.has(p, rp + 4)) return;
      AddEncodedAddress(c, body, p, "RP " + std::to_string(r), false);
      p += rp;
      AddField(c, body, "Holdtime () - " + std::to_string(c.be16(p)), p, 2);
      AddField(c, body, "Priority () - " + std::to_string(c.u8(p + 2)), p + 2, 1);
      AddField(c, body, "Reserved ()", p + 3, 1);
      p += 4;
    }
  }
}

// Candidate-RP-Advertisement: the RP's address and the groups it serves.
void AddCandidateRp(DecodeContext& c, DetailNode* body) {
  const uint8_t prefixes = c.u8(4);
  AddField(c, body, "Prefix Count () - " + std::to_string(prefixes), 4, 1);
  AddField(c, body, "Priority () - " + std::to_string(c.u8(5)), 5, 1);
  AddField(c, body, "Holdtime () - " + std::to_string(c.be16(6)), 6, 2);
  if (!c.has(0, 8)) return;
  size_t p = 8;
  const size_t rp = AddEncodedAddress(c, body, p, "RP", false);
  if (rp == 0 || !c.has(p, rp)) return;
  p += rp;
  // The group list is bounded both by the prefix count at byte 4 and by the capture.
  for (int g = 1; g <= prefixes; ++g) {
    const size_t size = EncodedSize(c, p, 4);
    if (size == 0 || !c.has(p, size)) return;
    AddEncodedAddress(c, body, p, "Group " + std::to_string(g), true);
    p += size;
  }
}

// ---- version 1, in IGMP: the type byte is IGMP's (0x14), the code byte
// PIM's message type.

constexpr LookupTableRec kVersion1Types[] = {
    {0, "Query"},  {1, "Register"}, {2, "Register-Stop"}, {3, "Join/Prune"}, {4, "RP-Reachable"},
    {5, "Assert"}, {6, "Graft"},    {7, "Graft-Ack"},     {8, "Mode"},
};
constexpr LookupTableRec kVersion1Modes[] = {{0, "Dense"}, {1, "Sparse"}, {2, "Sparse-Dense"}};
// IGMP type, PIM code, checksum, then a version nibble and reserved bytes, for 8 bytes before any
// body.
constexpr size_t kVersion1Header = 8;

void AddVersion1Address(DecodeContext& c, DetailNode* body, const char* label, size_t at) {
  AddField(c, body, std::string(label) + " () - " + FormatIPv4(c, c.be32(at), true), at, 4);
}

}  // namespace

void PIMv1Summary(DecodeContext& c) {
  c.SetProtocol(ProtoPIM);
  c.AddDesc("/PIMv1");
  if (c.has(0, 2)) {
    c.AddDesc("/");
    c.AddDesc(LookupCode(c.u8(1), kVersion1Types, "Unknown"));
  }
}

void PIMv1Tree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kVersion1Header)) return;
  const uint8_t type = c.u8(1);
  const std::string name(LookupCode(type, kVersion1Types, "Unknown"));
  DetailNode* root =
      AddBranch(c, parent, "Protocol Independent Multicast (PIM) Version 1", 0, c.PacketLen);
  AddField(c, root, "IGMP Type () - 0x" + Hex(c.u8(0), 2) + " (PIMv1)", 0, 1);
  AddField(c, root, "Type () - " + name + " (" + std::to_string(type) + ")", 1, 1);
  AddField(c, root, "Checksum () - 0x" + Hex(c.be16(2), 4), 2, 2);
  // The version is the high nibble of byte 4; the Reserved line below covers that same byte along
  // with the three after it.
  AddField(c, root, "Version () - " + std::to_string(c.u8(4) >> 4), 4, 1);
  AddField(c, root, "Reserved ()", 4, 4);
  switch (type) {
    case 0: {  // Query: mode, holdtime
      // The mode is the high nibble of byte 8; the holdtime is at bytes 10 and 11.
      const uint8_t mode = c.u8(8) >> 4;
      AddField(c, root,
               "Mode () - " + std::to_string(mode) + " (" +
                   std::string(LookupCode(mode, kVersion1Modes, "Unknown")) + ")",
               8, 1);
      AddField(c, root, "Holdtime () - " + std::to_string(c.be16(10)), 10, 2);
      break;
    }
    case 2:  // Register-Stop: group, source
      AddVersion1Address(c, root, "Group Address", 8);
      AddVersion1Address(c, root, "Source Address", 12);
      break;
    case 4:  // RP-Reachable: group, mask, RP, reserved, holdtime
      AddVersion1Address(c, root, "Group Address", 8);
      AddField(c, root, "Group Mask () - " + FormatIPv4(c.be32(12)), 12, 4);
      AddVersion1Address(c, root, "RP Address", 16);
      AddField(c, root, "Reserved ()", 20, 2);
      AddField(c, root, "Holdtime () - " + std::to_string(c.be16(22)), 22, 2);
      break;
    case 5:  // Assert: group, mask, RPT bit and preference, metric
      AddVersion1Address(c, root, "Group Address", 8);
      AddField(c, root, "Group Mask () - " + FormatIPv4(c.be32(12)), 12, 4);
      // Byte 16's top bit is the RP Tree bit, and the lower 31 bits of the same 32-bit word are
      // the metric preference.
      AddField(c, root, "RP Tree () - " + std::string(c.u8(16) & 0x80 ? "Set" : "Not set"), 16, 1);
      AddField(c, root, "Metric Preference () - " + std::to_string(c.be32(16) & 0x7FFFFFFF), 16, 4);
      AddField(c, root, "Metric () - " + std::to_string(c.be32(20)), 20, 4);
      break;
    default:
      // Types without a layout here show any bytes after the 8-byte header as raw data.
      if (c.PacketLen > kVersion1Header)
        AddField(c, root, "Data ()", kVersion1Header, c.PacketLen - kVersion1Header);
      break;
  }
}

void PIMSummary(DecodeContext& c) {
  c.SetProtocol(ProtoPIM);
  c.AddDesc("/PIM");
  if (c.has(0, kHeader)) {
    c.AddDesc("/");
    c.AddDesc(TypeName(c.u8(0) & 0x0F));
  }
}

void PIMOverIPv6Summary(DecodeContext& c) {
  c.SetProtocol(ProtoPIM);
  // Needs only the first byte, while PIMSummary needs the full 4-byte header before it names the
  // type.
  if (c.has(0, 1)) {
    c.AddDesc("/");
    c.AddDesc(TypeName(c.u8(0) & 0x0F));
  }
}

void PIMTree(DecodeContext& c, DetailNode* parent) {
  // Only version 2, taken from the high nibble of the first byte, gets a tree; any other version
  // adds nothing.
  if (!c.has(0, kHeader) || (c.u8(0) >> 4) != 2) return;
  const uint8_t type = c.u8(0) & 0x0F;
  const std::string name(TypeName(type));
  DetailNode* root = AddBranch(c, parent, "Protocol Independent Multicast (PIM)", 0, c.PacketLen);
  DetailNode* header = AddBranch(c, root, "PIM Header", 0, kHeader);
  // The check above makes the version always 2 here, so the line is written as a constant.
  AddField(c, header, "Version () - 2", 0, 1);
  AddField(c, header, "Type () - " + name + " (" + std::to_string(type) + ")", 0, 1);
  AddField(c, header, "Checksum () - 0x" + Hex(c.be16(2), 4), 2, 2);
  if (type >= kTypeCount) return;
  // The body branch covers everything after the header. For Assert, Graft and Graft-Ack it stays
  // empty because the switch has no case for them.
  DetailNode* body = AddBranch(c, root, name, kHeader, c.PacketLen - kHeader);
  switch (type) {
    case kHello:
      AddHello(c, body, kHeader);
      break;
    case kRegister:
      AddRegister(c, body);
      break;
    case kRegisterStop:
      AddRegisterStop(c, body);
      break;
    case kJoinPrune:
      AddJoinPrune(c, body);
      break;
    case kBootstrap:
      AddBootstrap(c, body);
      break;
    case kCandidateRpAdvertisement:
      AddCandidateRp(c, body);
      break;
    default:
      break;
  }
}

}  // namespace kestle
