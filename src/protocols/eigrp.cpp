/*
 * Decodes EIGRP packets into a description and a detail tree. EIGRPSummary adds "/EIGRP" and then
 * defers to EIGRPOverIPv6Summary, which sets the protocol and appends the opcode's word. The tree
 * needs the full 20-byte header, then walks the TLVs that follow. Each TLV gets a branch with its
 * type and length lines. AddValue decodes its value under a limit at the TLV's end, and the wider
 * layer is restored before the next TLV.
 */
#include "protocols/eigrp.h"

#include <string>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/internet.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr size_t kHeader = 20;
constexpr size_t kTlvHeader = 4;
// Prefix lengths above 32 bits can't describe an IPv4 route and are marked invalid.
constexpr uint8_t kMaxPrefixLength = 32;

constexpr LookupTableRec kOpcodeNames[] = {
    {1, "Update"}, {2, "Request"}, {3, "Query"}, {4, "Reply"}, {5, "Hello"}, {6, "IPX/SAP Update"},
};

// Each word carries its own slash, so it can be appended straight after "/EIGRP".
constexpr LookupTableRec kOpcodeWords[] = {
    {1, "/Update"}, {2, "/Request"}, {3, "/Query"},
    {4, "/Reply"},  {5, "/Hello"},   {6, "/IPX-SAP Update"},
};

enum TlvType : uint16_t {
  kParameters = 0x0001,
  kAuthentication = 0x0002,
  kSequence = 0x0003,
  kSoftwareVersion = 0x0004,
  kNextMulticastSequence = 0x0005,
  kInternalRoute = 0x0102,
  kExternalRoute = 0x0103,
};

constexpr LookupTableRec kTlvNames[] = {
    {kParameters, "EIGRP Parameters"},
    {kAuthentication, "Authentication Data"},
    {kSequence, "Sequence"},
    {kSoftwareVersion, "Software Version"},
    {kNextMulticastSequence, "Next Multicast Sequence"},
    {kInternalRoute, "IP Internal Route"},
    {kExternalRoute, "IP External Route"},
};

constexpr LookupTableRec kExternalProtocols[] = {
    {1, "IGRP"},  {2, "EIGRP"}, {3, "Static Route"},    {4, "RIP"},
    {5, "Hello"}, {6, "OSPF"},  {7, "IS-IS"},           {8, "EGP"},
    {9, "BGP"},   {10, "IDRP"}, {11, "Connected Link"},
};

std::string Decimal(uint32_t v) { return std::to_string(v); }
// The value is reinterpreted as two's complement, so 0xFFFFFFFF shows as -1.
std::string Signed(uint32_t v) { return std::to_string(static_cast<int32_t>(v)); }
// The metric of a route from `at`: delay, bandwidth, MTU, hop count,
// reliability, load and two reserved bytes.
void AddMetric(DecodeContext& c, DetailNode* tlv, size_t at) {
  // The metric spans 16 bytes: delay 0 to 3, bandwidth 4 to 7, a 3-byte MTU at 8, then hop count,
  // reliability and load at 11 to 13, and 2 reserved bytes. Callers place the destination right
  // after it.
  AddField(c, tlv, "Delay () - " + Decimal(c.be32(at)), at, 4);
  AddField(c, tlv, "Bandwidth () - " + Signed(c.be32(at + 4)), at + 4, 4);
  AddField(c, tlv, "MTU () - " + Decimal(c.be24(at + 8)), at + 8, 3);
  AddField(c, tlv, "Hop Count () - " + Decimal(c.u8(at + 11)), at + 11, 1);
  AddField(c, tlv, "Reliability () - " + Decimal(c.u8(at + 12)), at + 12, 1);
  AddField(c, tlv, "Load () - " + Decimal(c.u8(at + 13)), at + 13, 1);
  AddField(c, tlv, "Reserved ()", at + 14, 2);
}

// The prefix length at `at` and the destination's leading bytes after it
// (the missing low bytes are 0); the route's item gains the destination.
// A prefix longer than an IPv4 address is shown as invalid.
void AddDestination(DecodeContext& c, DetailNode* tlv, size_t at) {
  const uint8_t bits = c.u8(at);
  const bool valid = bits <= kMaxPrefixLength;
  const std::string text = "Prefix Length () - " + Decimal(bits) + (valid ? "" : " (invalid)");
  // No destination line is shown when the prefix line wasn't added or the length is invalid.
  if (!Added(c, AddField(c, tlv, text, at, 1)) || !valid) return;
  const std::string route = FormatIPv4(PrefixIPv4(c, at + 1, bits)) + "/" + Decimal(bits);
  if (Added(c, AddField(c, tlv, "Destination () - " + route, at + 1, PrefixBytes(bits))))
    AppendText(c, tlv, " " + route);
}

void AddInternalRoute(DecodeContext& c, DetailNode* tlv, size_t t) {
  AddField(c, tlv, "Next Hop () - " + FormatIPv4(c.be32(t + 4)), t + 4, 4);
  AddMetric(c, tlv, t + 8);
  // The offset 24 is the 4-byte TLV header, the 4-byte next hop and the 16-byte metric.
  AddDestination(c, tlv, t + 24);
}

void AddExternalRoute(DecodeContext& c, DetailNode* tlv, size_t t) {
  AddField(c, tlv, "Next Hop () - " + FormatIPv4(c.be32(t + 4)), t + 4, 4);
  AddField(c, tlv, "Originating Router () - " + FormatIPv4(c.be32(t + 8)), t + 8, 4);
  AddField(c, tlv, "Originating AS () - " + Signed(c.be32(t + 12)), t + 12, 4);
  AddField(c, tlv, "Arbitrary Tag () - " + Signed(c.be32(t + 16)), t + 16, 4);
  AddField(c, tlv, "External Protocol Metric () - " + Signed(c.be32(t + 20)), t + 20, 4);
  AddField(c, tlv, "Reserved ()", t + 24, 2);
  const uint8_t protocol = c.u8(t + 26);
  AddField(c, tlv,
           "External Protocol () - " + Decimal(protocol) + "(" +
               std::string(LookupCode(protocol, kExternalProtocols, "Unknown")) + ")",
           t + 26, 1);
  AddField(c, tlv, "Flags () - 0x" + Hex(c.u8(t + 27), 2), t + 27, 1);
  AddMetric(c, tlv, t + 28);
  // The offset 44 is the metric's 28 plus its 16 bytes.
  AddDestination(c, tlv, t + 44);
}

// The value lines of the TLV at `t` of `length` bytes; the layer ends with
// the TLV.
void AddValue(DecodeContext& c, DetailNode* tlv, uint16_t type, size_t t, size_t length) {
  switch (type) {
    case kParameters:
      // K1 through K5 occupy t+4 to t+8, ahead of the reserved byte and the hold time.
      for (size_t k = 0; k < 5; ++k)
        AddField(c, tlv,
                 "K" + Decimal(static_cast<uint32_t>(k + 1)) + " () - " + Decimal(c.u8(t + 4 + k)),
                 t + 4 + k, 1);
      AddField(c, tlv, "Reserved ()", t + 9, 1);
      AddField(c, tlv, "Hold Time () - " + Decimal(c.be16(t + 10)), t + 10, 2);
      break;
    case kAuthentication:
      // The walk only calls this with length of at least kTlvHeader, so the size here can't wrap.
      AddField(c, tlv, "Authentication Data", t + 4, length - kTlvHeader);
      break;
    case kSequence: {
      const uint8_t addressLength = c.u8(t + 4);
      AddField(c, tlv, "Address Length () - " + Decimal(addressLength), t + 4, 1);
      // Only a 4-byte address is decoded as IPv4; any other length shows just its length line.
      if (addressLength == 4)
        AddField(c, tlv, "IP Address () - " + FormatIPv4(c.be32(t + 5)), t + 5, 4);
      break;
    }
    case kSoftwareVersion: {
      const std::string ios = Decimal(c.u8(t + 4)) + "." + Decimal(c.u8(t + 5));
      const std::string eigrp = Decimal(c.u8(t + 6)) + "." + Decimal(c.u8(t + 7));
      AddField(c, tlv, "IOS Software Version () - " + ios, t + 4, 2);
      // Bytes 12 4 1 2 append " IOS=12.4 EIGRP=1.2" to the TLV's item.
      if (Added(c, AddField(c, tlv, "EIGRP Release () - " + eigrp, t + 6, 2)))
        AppendText(c, tlv, " IOS=" + ios + " EIGRP=" + eigrp);
      break;
    }
    case kNextMulticastSequence:
      AddField(c, tlv, "Next Multicast Sequence () - " + Signed(c.be32(t + 4)), t + 4, 4);
      break;
    case kInternalRoute:
      AddInternalRoute(c, tlv, t);
      break;
    case kExternalRoute:
      AddExternalRoute(c, tlv, t);
      break;
    // Unknown TLVs keep only their type and length lines.
    default:
      break;
  }
}

}  // namespace

void EIGRPOverIPv6Summary(DecodeContext& c) {
  c.SetProtocol(ProtoEIGRP);
  // An unlisted opcode appends the empty default, leaving the description unchanged.
  if (c.has(1, 1)) c.AddDesc(LookupCode(c.u8(1), kOpcodeWords, ""));
}

void EIGRPSummary(DecodeContext& c) {
  c.AddDesc("/EIGRP");
  EIGRPOverIPv6Summary(c);
}

void EIGRPTree(DecodeContext& c, DetailNode* parent) {
  // A packet shorter than the fixed header gets no tree at all.
  if (!c.has(0, kHeader)) return;
  DetailNode* root =
      AddBranch(c, parent, "Enhanced Interior Gateway Routing Protocol (EIGRP)", 0, c.PacketLen);
  const uint8_t opcode = c.u8(1);
  AddField(c, root, "Version () - " + Decimal(c.u8(0)), 0, 1);
  AddField(c, root,
           "OpCode () - " + Decimal(opcode) + " " +
               std::string(LookupCode(opcode, kOpcodeNames, "Unknown")),
           1, 1);
  AddField(c, root, "Checksum () - 0x" + Hex(c.be16(2), 4), 2, 2);
  AddField(c, root, "Flags () - 0x" + Hex(c.be32(4), 8), 4, 4, TreeImage::Flags);
  AddField(c, root, "Sequence () - " + Signed(c.be32(8)), 8, 4);
  AddField(c, root, "Ack () - " + Signed(c.be32(12)), 12, 4);
  AddField(c, root, "Autonomous System () - " + Signed(c.be32(16)), 16, 4);
  // A TLV of fewer bytes than its own header, or of more than are left,
  // ends the walk.
  size_t t = kHeader, r = c.PacketLen - kHeader;
  // r counts the bytes left from t. For example, in a 40-byte packet r starts at 20, and a 12-byte
  // TLV leaves r at 8 with t at 32.
  while (r > kTlvHeader) {
    // Both fields are big-endian, and the length includes the 4-byte TLV header.
    const uint16_t type = c.be16(t), length = c.be16(t + 2);
    if (length < kTlvHeader || length > r) break;
    const std::string name(LookupCode(type, kTlvNames, "Unknown Value"));
    DetailNode* tlv = AddBranch(c, root, name, t, length);
    AddField(c, tlv, "Type () - 0x" + Hex(type, 4) + " (" + name + ")", t, 2);
    AddField(c, tlv, "Length () - " + Decimal(length), t + 2, 2);
    // Saving and restoring keeps this TLV's end limit from cutting off the TLVs after it.
    const LayerState outer = c.save();
    c.limit(t + length);
    AddValue(c, tlv, type, t, length);
    c.restore(outer);
    r -= length;
    t += length;
  }
}

}  // namespace kestle
