/*
 * Decodes IS-IS PDUs carried on the ISO network layer into the Description and the detail tree.
 * ISISSummary names the PDU from the low five bits of byte 4. ISISTree shows the 8-byte common
 * header and then picks a fixed-part decoder by PDU type: hello, LSP, CSNP or PSNP. Each
 * fixed-part decoder places its fields at offsets that grow with the system ID length taken from
 * byte 3. It then hands the offset after its fixed part to WalkTlvs, which walks the TLVs and lets
 * AddTlvValue decode each value it knows.
 */
#include "protocols/iso.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// The first byte of every IS-IS PDU; both entry points leave a payload starting with another value
// undecoded.
constexpr uint8_t kDiscriminator = 0x83;
// Bytes 0 to 7 hold the discriminator, length indicator, protocol ID, system ID length, PDU type,
// version, reserved and maximum area addresses; every fixed part starts at offset 8.
constexpr size_t kCommonHeader = 8;

constexpr LookupTableRec kDiscriminators[] = {{0x83, "IS-IS (0x83)"}};

// The PDU type as held in the low five bits of byte 4; types 15 to 17 reach the hello decoder
// through the default branch of ISISTree's switch.
enum PduType : uint8_t {
  kL1Hello = 15,
  kL2Hello = 16,
  kP2PHello = 17,
  kL1Lsp = 18,
  kL2Lsp = 20,
  kL1Csnp = 24,
  kL2Csnp = 25,
  kL1Psnp = 26,
  kL2Psnp = 27,
};

constexpr LookupTableRec kPduTypes[] = {
    {kL1Hello, "L1-Hello"}, {kL2Hello, "L2-Hello"}, {kP2PHello, "P2P-Hello"},
    {kL1Lsp, "L1-LSP"},     {kL2Lsp, "L2-LSP"},     {kL1Csnp, "L1-CSNP"},
    {kL2Csnp, "L2-CSNP"},   {kL1Psnp, "L1-PSNP"},   {kL2Psnp, "L2-PSNP"},
};

constexpr LookupTableRec kCircuitTypes[] = {
    {0, "Reserved"}, {1, "Level 1 only"}, {2, "Level 2 only"}, {3, "Level 1 and 2"}};

// TLV codes with a value decoder in AddTlvValue; kTlvCodes also names codes whose TLVs show only
// their type and length.
enum TlvCode : uint8_t {
  kAreaAddresses = 1,
  kIsReachability = 2,
  kIsNeighbors = 6,
  kPadding = 8,
  kLspEntries = 9,
  kIpInternalReachability = 128,
  kProtocolsSupported = 129,
  kIpInterfaceAddress = 132,
};

constexpr LookupTableRec kTlvCodes[] = {
    {kAreaAddresses, "Area Addresses"},
    {kIsReachability, "IS Reachability"},
    {3, "ES Neighbors"},
    {5, "Prefix Neighbors"},
    {kIsNeighbors, "IS Neighbors"},
    {kPadding, "Padding"},
    {kLspEntries, "LSP Entries"},
    {10, "Authentication"},
    {kIpInternalReachability, "IP Internal Reachability"},
    {kProtocolsSupported, "Protocols Supported"},
    {131, "Inter-Domain Routing Protocol Information"},
    {kIpInterfaceAddress, "IP Interface Address"},
    {133, "IP Authentication Information"},
};

// NLPIDs named in the Protocols Supported TLV; any other byte reads "Unknown" with its hex value.
constexpr LookupTableRec kNlpids[] = {{0x8E, "IPv6"}, {0xCC, "IP"}};

std::string_view PduName(uint8_t type) { return LookupCode(type, kPduTypes, "Unknown"); }

// The stored system ID length; 0 stands for 6.
size_t SystemIdLength(uint8_t stored) { return stored == 0 ? 6 : stored; }

// The default metric: its value and whether it is internal; the others:
// their value, or "Unsupported" when their S bit is set.
std::string MetricText(uint8_t m, bool isDefault) {
  // For the default metric, bits 0-5 are the value and bit 6 chooses External, e.g. 0x4A gives "10
  // External"; for the others, bit 7 marks the metric unsupported, e.g. 0x8A gives "Unsupported".
  if (isDefault) return std::to_string(m & 0x3F) + ((m & 0x40) ? " External" : " Internal");
  if (m & 0x80) return "Unsupported";
  return std::to_string(m & 0x3F);
}

// Reads the four one-byte metrics at `at` in the order default, delay, expense, error; only the
// first is read as the default metric.
void AddMetrics(DecodeContext& c, DetailNode* item, size_t at) {
  static constexpr const char* kLabels[] = {"Default Metric () - ", "Delay Metric () - ",
                                            "Expense Metric () - ", "Error Metric () - "};
  for (size_t i = 0; i < 4; ++i)
    AddField(c, item, kLabels[i] + MetricText(c.u8(at + i), i == 0), at + i, 1);
}

// "49.0001": the first byte alone, then a dot before every further pair.
std::string AreaAddressText(const DecodeContext& c, size_t at, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i % 2 == 1) s += '.';
    s += Hex(c.u8(at + i), 2);
  }
  return s;
}

// The value of a TLV: the `n` bytes at v, of which those before `end` are
// in the packet. `id` is the PDU's system ID length.
void AddTlvValue(DecodeContext& c, DetailNode* tlv, uint8_t code, size_t v, size_t n, size_t end,
                 size_t id) {
  switch (code) {
    case kAreaAddresses:
      for (size_t q = v; q < end;) {
        const size_t a = c.u8(q);
        // A zero length, or one longer than the bytes left after the length byte, ends the list;
        // e.g. with 3 bytes left, a length of 4 stops it.
        if (a == 0 || a > end - q - 1) break;
        AddField(c, tlv, "Area Address Length () - " + std::to_string(a), q, 1);
        AddField(c, tlv, "Area Address () - " + AreaAddressText(c, q + 1, a), q + 1, a);
        q += a + 1;
      }
      break;
    case kIsReachability: {
      if (n == 0) break;
      AddField(c, tlv, "Virtual Path Flag () - " + std::to_string(c.u8(v)), v, 1);
      // Each entry is four metric bytes and a neighbor ID of the system ID plus a pseudonode byte,
      // so 11 bytes with a 6-byte system ID. Entries start after the virtual path flag, and only
      // whole entries are shown.
      const size_t size = id + 5;
      for (size_t q = v + 1; q + size <= end; q += size) {
        DetailNode* item = AddBranch(c, tlv, "IS Neighbor", q, size);
        AddMetrics(c, item, q);
        const std::string neighbor = ISISSystemId(c, q + 4, id + 1);
        AddField(c, item, "IS Neighbor () - " + neighbor, q + 4, id + 1);
        AppendText(c, item, ": " + neighbor);
      }
      break;
    }
    case kIsNeighbors:
      // Each neighbor is a 6-byte MAC address; a trailing part shorter than 6 bytes is not shown.
      for (size_t q = v; q + 6 <= end; q += 6) {
        uint8_t mac[6];
        c.copy(q, mac, 6);
        AddField(c, tlv, "IS Neighbor () - " + FormatMAC(c, mac, true), q, 6);
      }
      break;
    case kPadding:
      if (n == 0) break;
      AddField(c, tlv, "Value () - " + HexBytesAt(c, v, n), v, n);
      break;
    case kLspEntries: {
      // Each entry: lifetime, LSP ID (system ID, pseudonode, LSP number),
      // sequence number and checksum.
      const size_t k = id + 2, size = k + 8;
      for (size_t q = v; q + size <= end; q += size) {
        const uint16_t lifetime = c.be16(q);
        const std::string lsp = ISISSystemId(c, q + 2, k);
        const uint32_t seq = c.be32(q + 2 + k);
        const uint16_t checksum = c.be16(q + 6 + k);
        DetailNode* item =
            AddBranch(c, tlv,
                      "LSP Lifetime=" + PadLeft(std::to_string(lifetime), 6) + "s ID= " + lsp +
                          " Seq= 0x" + Hex(seq, 8) + " Checksum= 0x" + Hex(checksum, 4),
                      q, size);
        AddField(c, item, "Lifetime () - " + std::to_string(lifetime), q, 2);
        AddField(c, item, "LSP ID () - " + lsp, q + 2, k);
        AddField(c, item, "Sequence () - 0x" + Hex(seq, 8), q + 2 + k, 4);
        AddField(c, item, "Checksum () - 0x" + Hex(checksum, 4), q + 6 + k, 2);
      }
      break;
    }
    case kIpInternalReachability:
      // Each prefix is 12 bytes: four metrics, the address and the mask.
      for (size_t q = v; q + 12 <= end; q += 12) {
        DetailNode* item = AddBranch(c, tlv, "IPv4 Prefix", q, 12);
        AddMetrics(c, item, q);
        const std::string address = FormatIPv4(c.be32(q + 4));
        const uint32_t mask = c.be32(q + 8);
        AddField(c, item, "IP Address () - " + address, q + 4, 4);
        AddField(c, item, "IP Mask () - " + FormatIPv4(mask), q + 8, 4);
        AppendText(c, item, ": " + address + "/" + std::to_string(std::popcount(mask)));
      }
      break;
    case kProtocolsSupported: {
      if (n == 0) break;
      std::string list;
      // Every present byte is one NLPID, and the names are joined with commas, e.g. CC 8E gives
      // "IP (0xCC),IPv6 (0x8E)".
      for (size_t q = v; q < end; ++q) {
        const uint8_t nlpid = c.u8(q);
        if (!list.empty()) list += ",";
        list += std::string(LookupCode(nlpid, kNlpids, "Unknown")) + " (0x" + Hex(nlpid, 2) + ")";
      }
      AddField(c, tlv, "Protocols Supported () - " + list, v, n);
      break;
    }
    case kIpInterfaceAddress:
      for (size_t q = v; q + 4 <= end; q += 4)
        AddField(c, tlv, "IP Address () - " + FormatIPv4(c, c.be32(q), true), q, 4);
      break;
    default:
      break;
  }
}

// The TLVs from `p` to the end of the PDU, each by its own length; a TLV
// whose value runs past the end is decoded as far as it is present and
// ends the walk.
void WalkTlvs(DecodeContext& c, DetailNode* pdu, size_t p, size_t id) {
  while (c.has(p, 2)) {
    const uint8_t code = c.u8(p), n = c.u8(p + 1);
    const std::string name(LookupCode(code, kTlvCodes, "Unknown"));
    // The branch covers the TLV's declared length even when fewer bytes are present.
    DetailNode* tlv = AddBranch(c, pdu, name, p, size_t{n} + 2);
    AddField(c, tlv, "Type () - " + name + " (" + std::to_string(code) + ")", p, 1);
    AddField(c, tlv, "Length () - " + std::to_string(n), p + 1, 1);
    const size_t v = p + 2;
    // `end` is clipped to the packet so the value decoders stay within the captured bytes, while
    // `n` keeps the declared length.
    AddTlvValue(c, tlv, code, v, n, std::min<size_t>(v + n, c.PacketLen), id);
    // Advancing by the declared length leaves p at or past the packet end after a truncated TLV,
    // so the loop test stops the walk.
    p = v + n;
  }
}

void AddHello(DecodeContext& c, DetailNode* pdu, uint8_t type, size_t id) {
  // Only the low two bits of byte 8 form the circuit type.
  const uint8_t circuit = c.u8(8) & 3;
  AddField(c, pdu,
           "Circuit Type () - " + std::string(LookupCode(circuit, kCircuitTypes, "Unknown")) +
               " (" + std::to_string(circuit) + ")",
           8, 1);
  AddField(c, pdu, "System ID () - " + ISISSystemId(c, 9, id), 9, id);
  AddField(c, pdu, "Holding Timer () - " + std::to_string(c.be16(9 + id)), 9 + id, 2);
  AddField(c, pdu, "PDU Length () - " + std::to_string(c.be16(11 + id)), 11 + id, 2);
  if (type == kP2PHello) {
    // Point-to-point: a local circuit ID instead of a priority and a
    // designated IS.
    AddField(c, pdu, "Local Circuit ID () - " + std::to_string(c.u8(13 + id)), 13 + id, 1);
    WalkTlvs(c, pdu, 14 + id, id);
    return;
  }
  // Priority is the low seven bits. With a 6-byte system ID the designated IS takes bytes 20 to 26
  // and the TLVs start at 27, against 20 for a point-to-point hello.
  AddField(c, pdu, "Priority () - " + std::to_string(c.u8(13 + id) & 0x7F), 13 + id, 1);
  AddField(c, pdu, "Designated IS () - " + ISISSystemId(c, 14 + id, id + 1), 14 + id, id + 1);
  WalkTlvs(c, pdu, 15 + 2 * id, id);
}

// Reads PDU length at 8, remaining lifetime at 10, the LSP ID (system ID, pseudonode, LSP number)
// from 12 and the sequence number at 14+id; with a 6-byte system ID the TLVs start at 27.
void AddLsp(DecodeContext& c, DetailNode* pdu, size_t id) {
  AddField(c, pdu, "PDU Length () - " + std::to_string(c.be16(8)), 8, 2);
  AddField(c, pdu, "Remaining Lifetime () - " + std::to_string(c.be16(10)) + "s", 10, 2);
  AddField(c, pdu, "LSP ID () - " + ISISSystemId(c, 12, id + 2), 12, id + 2);
  AddField(c, pdu, "Sequence Number () - 0x" + Hex(c.be32(14 + id), 8), 14 + id, 4);
  // The checksum and the flags byte follow.
  WalkTlvs(c, pdu, 21 + id, id);
}

// Reads the source ID of id+1 bytes at 10, then start and end LSP IDs of id+2 bytes each; with a
// 6-byte system ID these sit at 17 and 25 and the TLVs start at 33.
void AddCsnp(DecodeContext& c, DetailNode* pdu, size_t id) {
  AddField(c, pdu, "PDU Length () - " + std::to_string(c.be16(8)), 8, 2);
  AddField(c, pdu, "Source ID () - " + ISISSystemId(c, 10, id + 1), 10, id + 1);
  AddField(c, pdu, "Start LSP ID () - " + ISISSystemId(c, 11 + id, id + 2), 11 + id, id + 2);
  AddField(c, pdu, "End LSP ID () - " + ISISSystemId(c, 13 + 2 * id, id + 2), 13 + 2 * id, id + 2);
  WalkTlvs(c, pdu, 15 + 3 * id, id);
}

// The source ID at 10 is the whole fixed part, so with a 6-byte system ID the TLVs start at 17.
void AddPsnp(DecodeContext& c, DetailNode* pdu, size_t id) {
  AddField(c, pdu, "PDU Length () - " + std::to_string(c.be16(8)), 8, 2);
  AddField(c, pdu, "Source ID () - " + ISISSystemId(c, 10, id + 1), 10, id + 1);
  WalkTlvs(c, pdu, 11 + id, id);
}

}  // namespace

std::string ISISSystemId(const DecodeContext& c, size_t at, size_t length) {
  // Any length outside 6 to 8, or bytes not all present, gives the empty string, and callers still
  // add the field with empty text.
  if (length < 6 || length > 8 || !c.has(at, length)) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02X%02X.%02X%02X.%02X%02X", c.u8(at), c.u8(at + 1), c.u8(at + 2),
                c.u8(at + 3), c.u8(at + 4), c.u8(at + 5));
  std::string s = buf;
  if (length >= 7) s += "." + Hex(c.u8(at + 6), 2);
  if (length == 8) s += "-" + Hex(c.u8(at + 7), 2);
  return s;
}

void ISISSummary(DecodeContext& c) {
  // An empty payload is still reported as the ISO network layer, with no discriminator to check.
  if (c.PacketLen == 0) {
    c.AddDesc("/ISO NL");
    return;
  }
  // For other discriminators the protocol is not set and nothing is added.
  if (c.u8(0) != kDiscriminator) return;
  c.SetProtocol(ProtoISIS);
  c.AddDesc("/IS-IS");
  if (c.has(4, 1)) {
    c.AddDesc(" ");
    // Bits 5 to 7 of byte 4 are dropped before the name lookup.
    c.AddDesc(PduName(c.u8(4) & 0x1F));
  }
}

void ISISTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, 1) || c.u8(0) != kDiscriminator) return;
  DetailNode* root = AddBranch(c, parent, "Intra Domain Routeing Protocol (IS-IS)", 0, c.PacketLen);
  AddField(c, root,
           "Intra Domain Routeing Discriminator () - " +
               std::string(LookupCode(c.u8(0), kDiscriminators, "Unknown")),
           0, 1);
  AddField(c, root, "Length Indicator () - " + std::to_string(c.u8(1)), 1, 1);
  AddField(c, root, "Protocol ID () - " + std::to_string(c.u8(2)), 2, 1);
  AddField(c, root, "System ID Length () - " + std::to_string(c.u8(3)), 3, 1);
  if (!c.has(3, 1)) return;
  // A stored length of 0 means 6. Lengths above 8 stop the tree after the header fields shown so
  // far, as ISISSystemId formats at most 8 bytes.
  const size_t id = SystemIdLength(c.u8(3));
  if (id > 8) return;
  const uint8_t type = c.u8(4) & 0x1F;
  AddField(c, root,
           "PDU Type () - " + std::string(PduName(type)) + " (" + std::to_string(type) + ")", 4, 1);
  AddField(c, root, "Version () - " + std::to_string(c.u8(5)), 5, 1);
  AddField(c, root, "Reserved () - " + std::to_string(c.u8(6)), 6, 1);
  AddField(c, root, "Maximum Area Addresses () - " + std::to_string(c.u8(7)), 7, 1);
  // No fixed part follows when the packet ends at the common header.
  if (!c.has(kCommonHeader, 1)) return;

  // Every PDU type named in the table has a body; other types end here.
  if (LookupCode(type, kPduTypes, "").empty()) return;
  // The PDU branch spans everything from offset 8 to the end of the packet.
  DetailNode* pdu =
      AddBranch(c, root, std::string(PduName(type)), kCommonHeader, c.PacketLen - kCommonHeader);
  switch (type) {
    case kL1Lsp:
    case kL2Lsp:
      AddLsp(c, pdu, id);
      break;
    case kL1Csnp:
    case kL2Csnp:
      AddCsnp(c, pdu, id);
      break;
    case kL1Psnp:
    case kL2Psnp:
      AddPsnp(c, pdu, id);
      break;
    // Only types 15, 16 and 17 reach here, since the table check above keeps unnamed types out.
    default:
      AddHello(c, pdu, type, id);
      break;
  }
}

}  // namespace kestle
