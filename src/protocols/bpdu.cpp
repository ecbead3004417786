#include "protocols/bpdu.h"

#include <string>

#include "decode/addresses.h"
#include "config/environment.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr size_t kBpduLength = 35;
constexpr uint8_t kTypeConfiguration = 0x00;
constexpr uint8_t kTypeTopologyChange = 0x80;
constexpr uint16_t kGvrpProtocolId = 1;
constexpr uint8_t kGvrpApplication = 1;  // the low nibble of 01:80:C2:00:00:21
constexpr uint8_t kVidValueLength = 4;   // length, event and a 2-byte VLAN ID

// Field offsets within the BPDU.
constexpr size_t kVersion = 2, kType = 3, kFlags = 4, kRootPri = 5, kRootMac = 7, kPathCost = 13,
                 kBridgePri = 17, kBridgeMac = 19, kPortId = 25, kMessageAge = 27, kMaxAge = 29,
                 kHello = 31, kForwardDelay = 33;

constexpr LookupTableRec kAttributeTypes[] = {{1, "VID"}};
constexpr LookupTableRec kAttributeEvents[] = {
    {0, "Leave All"},   {1, "Join Empty"},  {2, "Join In"},
    {3, "Leave Empty"}, {4, "Leave Empty"}, {5, "Empty"},
};

// The GARP application of a destination 01:80:C2:00:00:2x (its x), or -1
// for any other destination.
int GarpApplication(const uint8_t dst[6]) {
  if (dst[0] != 0x01 || dst[1] != 0x80 || dst[2] != 0xC2 || dst[3] != 0 || dst[4] != 0 ||
      (dst[5] & 0xF0) != 0x20)
    return -1;
  return dst[5] & 0x0F;
}

// "P/MAC" of a bridge identifier: priority and MAC address.
std::string BridgeId(const DecodeContext& c, size_t pri, size_t mac) {
  uint8_t m[6];
  c.copy(mac, m, 6);
  return std::to_string(c.be16(pri)) + "/" + FormatMAC(m);
}

// A timer in 1/256 s: "V (S.SS seconds)".
std::string Timer(const DecodeContext& c, size_t at) {
  const uint16_t v = c.be16(at);
  return std::to_string(v) + " (" + FormatFixed(v / 256.0, 2, c.Env.Locale.DecimalSep) +
         " seconds)";
}

void STPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kBpduLength) || c.u8(0) != 0) return;
  DetailNode* stp = AddBranch(c, parent, "Spanning Tree Protocol (STP)", 0, kBpduLength);
  AddField(c, stp, "Protocol Identifier () - 0x" + Hex(c.be16(0), 4), 0, 2);
  AddField(c, stp, "Protocol Version () - 0x" + Hex(c.u8(kVersion), 2), kVersion, 1);
  const uint8_t type = c.u8(kType);
  std::string typeText = "BPDU Type () - 0x" + Hex(type, 2);
  if (type == kTypeConfiguration)
    typeText += " Configuration";
  else if (type == kTypeTopologyChange)
    typeText += " Topology change notification";
  AddField(c, stp, typeText, kType, 1);
  if (type == kTypeTopologyChange) return;
  AddField(c, stp, "Flags () - 0x" + Hex(c.u8(kFlags), 2), kFlags, 1, TreeImage::Flags);
  AddField(c, stp, "Root Identifier () - " + BridgeId(c, kRootPri, kRootMac), kRootPri, 8);
  AddField(c, stp, "Root path cost () - " + std::to_string(c.be32(kPathCost)), kPathCost, 4);
  AddField(c, stp, "Bridge Identifier () - " + BridgeId(c, kBridgePri, kBridgeMac), kBridgePri, 8);
  const uint16_t port = c.be16(kPortId);
  AddField(c, stp,
           "Port ID () - 0x" + Hex(port, 4) + " (Pri=" + std::to_string(port >> 8) +
               " Port=" + std::to_string(port & 0xFF) + ")",
           kPortId, 2);
  AddField(c, stp, "Message Age () - " + Timer(c, kMessageAge), kMessageAge, 2);
  AddField(c, stp, "Maximum Age () - " + Timer(c, kMaxAge), kMaxAge, 2);
  AddField(c, stp, "Hello time () - " + Timer(c, kHello), kHello, 2);
  AddField(c, stp, "Forward delay () - " + Timer(c, kForwardDelay), kForwardDelay, 2);
}

// One GARP attribute at `at`: its length byte, the event and, for an event
// other than Leave All, a 2-byte value. The first attribute of a message
// starts with the message's attribute type (withType). Returns the bytes it
// takes (0: none, it does not lie whole in the `left` bytes or its length
// does not cover the length and event bytes); `stop` is set when the walk
// cannot go on after it (an event with a value of a length other than 4).
size_t GarpAttribute(DecodeContext& c, DetailNode* message, int number, size_t at, size_t left,
                     bool withType, bool& stop) {
  const size_t head = withType ? 1 : 0;  // the type byte before the length
  if (left < head + 2) return 0;
  const uint8_t len = c.u8(at + head);
  const size_t size = head + len;
  if (len < 2 || size > left) return 0;
  DetailNode* attr = AddBranch(c, message, "Attribute " + std::to_string(number), at, size);
  if (withType) {
    const uint8_t type = c.u8(at);
    AddField(c, attr,
             "Attribute Type () - " + std::to_string(type) + " (" +
                 std::string(LookupCode(type, kAttributeTypes, "Unknown")) + ")",
             at, 1);
  }
  AddField(c, attr, "Attribute Length () - " + std::to_string(len), at + head, 1);
  const uint8_t event = c.u8(at + head + 1);
  AddField(c, attr,
           "Attribute Event () - " + std::to_string(event) + " (" +
               std::string(LookupCode(event, kAttributeEvents, "Unknown")) + ")",
           at + head + 1, 1);
  if (event != 0) {
    if (len != kVidValueLength) {
      stop = true;
      return size;
    }
    AddField(c, attr, "Attribute Value () - " + std::to_string(c.be16(at + head + 2)),
             at + head + 2, 2);
  }
  return size;
}

// GVRP: the protocol ID, then messages (an attribute type and its
// attributes, closed by an end mark) up to the PDU's end mark.
void GVRPTree(DecodeContext& c, DetailNode* parent) {
  const size_t len = c.PacketLen;
  DetailNode* gvrp = AddBranch(c, parent, "GARP VLAN Registration Protocol (GVRP)", 0, len);
  const uint16_t id = c.be16(0);
  AddField(c, gvrp,
           "Protocol ID () - 0x" + Hex(id, 4) +
               (id == kGvrpProtocolId ? " (GVRP)" : " (Unknown Protocol)"),
           0, 2);
  if (!c.has(0, 2) || id != kGvrpProtocolId) return;
  size_t p = 2;
  for (int m = 1; p < len; ++m) {
    if (c.u8(p) == 0) {  // the PDU's end mark
      AddField(c, gvrp, "End Of Mark", p, 1);
      return;
    }
    const size_t start = p;
    DetailNode* message = AddBranch(c, gvrp, "Message " + std::to_string(m), p, 1);
    for (int a = 1;; ++a) {
      bool stop = false;
      const size_t taken = GarpAttribute(c, message, a, p, len - p, a == 1, stop);
      p += taken;
      if (taken == 0 || stop) {
        // The message keeps its type byte when no attribute could be read.
        if (p > start) SetBranchRange(c, message, start, p - start);
        return;
      }
      if (p < len && c.u8(p) == 0) {  // the message's end mark
        AddField(c, message, "End Of Mark", p, 1);
        ++p;
        break;
      }
    }
    SetBranchRange(c, message, start, p - start);
  }
}

}  // namespace

void BPDUSummary(DecodeContext& c) {
  if (const int app = GarpApplication(c.DstMac); app >= 0) {
    if (app != kGvrpApplication) return;
    c.AddDesc("/GVRP");
    c.SetProtocol(ProtoGVRP);
    return;
  }
  if (!c.has(0, 1) || c.u8(0) != 0) return;
  c.AddDesc("/STP");
  if (c.has(kType, 1)) {
    if (c.u8(kType) == kTypeConfiguration)
      c.AddDesc(" Configuration");
    else if (c.u8(kType) == kTypeTopologyChange)
      c.AddDesc(" Topology change");
  }
  // The root only as far as the BPDU holds it: a topology change
  // notification has none.
  if (c.has(kRootPri, 8)) c.AddDesc(",Root: " + BridgeId(c, kRootPri, kRootMac));
  c.SetProtocol(ProtoSTP);
}

void BPDUTree(DecodeContext& c, DetailNode* parent) {
  if (const int app = GarpApplication(c.DstMac); app >= 0) {
    if (app == kGvrpApplication) GVRPTree(c, parent);
    return;
  }
  STPTree(c, parent);
}

}  // namespace kestle
