#include "protocols/ppp.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr LookupTableRec kProtocolNames[] = {
    {0x0001, "Padding Protocol"},
    {0x0021, "Internet Protocol"},
    {0x00FD, "Compressed Data"},
    {0xC021, "Link Control Protocol"},
    {0x8021, "Internet Protocol Control Protocol"},
    {0x80FD, "Compression Control Protocol"},
    {0xC023, "Password Authentication Protocol"},
    {0xC223, "Challenge Handshake Authentication Protocol"},
};

constexpr LookupTableRec kLcpCodes[] = {
    {1, "Configure-Request"}, {2, "Configure-Ack"},     {3, "Configure-Nak"},
    {4, "Configure-Reject"},  {5, "Terminate-Request"}, {6, "Terminate-Ack"},
    {7, "Code-Reject"},       {8, "Protocol-Reject"},   {9, "Echo-Request"},
    {10, "Echo-Reply"},       {11, "Discard-Request"},  {12, "Identification"},
    {13, "Time-Remaining"},
};
// IPCP has the first seven codes of LCP, CCP those and two of its own.
constexpr std::span<const LookupTableRec> kIpcpCodes{kLcpCodes, 7};
constexpr LookupTableRec kCcpCodes[] = {
    {1, "Configure-Request"}, {2, "Configure-Ack"},     {3, "Configure-Nak"},
    {4, "Configure-Reject"},  {5, "Terminate-Request"}, {6, "Terminate-Ack"},
    {7, "Code-Reject"},       {14, "Reset-Request"},    {15, "Reset-Ack"},
};
constexpr LookupTableRec kCbcpCodes[] = {
    {1, "Callback-Request"}, {2, "Callback-Response"}, {3, "Callback-Ack"}};
constexpr LookupTableRec kChapCodes[] = {
    {1, "Challenge"}, {2, "Response"}, {3, "Success"}, {4, "Failure"}};

constexpr LookupTableRec kLcpOptions[] = {
    {1, "Maximum-Receive-Unit"},
    {2, "Async-Control-Character-Map"},
    {3, "Authentication-Protocol"},
    {4, "Quality-Protocol"},
    {5, "Magic-Number"},
    {6, "Reserved"},
    {7, "Protocol-Field-Compression"},
    {8, "Address-and-Control-Field-Compression"},
    {9, "FCS-Alternatives"},
    {10, "Self-Describing-Padding"},
    {11, "Numbered-Mode"},
    {13, "Callback"},
    {15, "Compound-Frames"},
    {17, "Multilink MRRU"},
    {18, "Short Sequence Number"},
    {19, "Endpoint Discriminator"},
    {21, "DCE Identifier"},
    {22, "Multilink Plus Procedure"},
    {23, "Link Discriminator for BAP"},
};
constexpr LookupTableRec kAuthProtocols[] = {{0xC023, "PAP"}, {0xC223, "CHAP"}};
constexpr LookupTableRec kAuthAlgorithms[] = {
    {5, "CHAP with MD5"}, {128, "MS-CHAP"}, {129, "MS-CHAPv2"}};
constexpr LookupTableRec kCallbackOperations[] = {
    {0, "Location is determined by user authentication"},
    {1, "Dialing string"},
    {2, "Location identifier"},
    {3, "E.164 Number"},
    {4, "Distinguished name"},
    {5, "Unassigned"},
    {6, "Determined during CBCP negotiation"},
};
constexpr LookupTableRec kIpcpOptions[] = {
    {1, "IP-Addresses"},
    {2, "IP-Compresion-Protocol"},
    {3, "IP-Address"},
    {129, "Primary DNS Address"},
    {130, "Primary WINS Address"},
    {131, "Secondary DNS Address"},
    {132, "Secondary WINS Address"},
};
constexpr LookupTableRec kCcpOptions[] = {
    {0, "OUI"},
    {1, "Predictor Type-1"},
    {2, "Predictor Type-2"},
    {3, "Puddle Jumper"},
    {16, "HP PPC"},
    {17, "STAC LZS"},
    {18, "Microsoft PPC"},
    {19, "Gandalf FZA"},
    {20, "V.42bis compression"},
    {21, "BSD LZW Compress"},
    {255, "Reserved"},
};
constexpr LookupTableRec kCbcpOptions[] = {
    {1, "No Callback"},
    {2, "Callback to user specified number"},
    {3, "Callback to admin specified number"},
    {4, "Callback to one of a list of numbers"},
};

constexpr uint8_t kAddressControl = 0xFF;
constexpr size_t kControlHeader = 4;  // Code, Identifier, Length

std::string Name(uint16_t code, std::span<const LookupTableRec> table) {
  return std::string(LookupCode(code, table, "Unknown"));
}

// ---- the PPP header

struct PppHeader {
  size_t ProtocolAt;      // 2 after the Address and Control bytes, else 0
  size_t ProtocolLength;  // 1 for an odd first byte, else 2
  size_t Length;
  uint16_t Protocol;
};

// Needs the first byte.
PppHeader ReadHeader(const DecodeContext& c) {
  PppHeader h{};
  h.ProtocolAt = c.u8(0) == kAddressControl ? 2 : 0;
  const bool oneByte = c.has(h.ProtocolAt, 1) && (c.u8(h.ProtocolAt) & 1) != 0;
  h.ProtocolLength = oneByte ? 1 : 2;
  h.Length = h.ProtocolAt + h.ProtocolLength;
  if (c.has(h.ProtocolAt, h.ProtocolLength))
    h.Protocol = oneByte ? c.u8(h.ProtocolAt) : c.be16(h.ProtocolAt);
  return h;
}

// ---- the control protocols' header: Code, Identifier, Length

void ControlSummary(DecodeContext& c, ProtocolId id, std::string_view label,
                    std::span<const LookupTableRec> codes) {
  c.SetProtocol(id);
  c.AddDesc(label);
  if (c.PacketLen == 0) return;
  c.AddDesc(" ");
  c.AddDesc(LookupCode(c.u8(0), codes, "Unknown"));
}

struct ControlPacket {
  DetailNode* Root;
  uint8_t Code;
  uint16_t Length;  // of the whole packet, from its header
};

// The root and the header lines; needs the 4 header bytes. The root covers
// the header at least, whatever the Length field says.
ControlPacket ControlHeader(DecodeContext& c, DetailNode* parent, const char* title,
                            std::span<const LookupTableRec> codes) {
  const ControlPacket p{nullptr, c.u8(0), c.be16(2)};
  DetailNode* root = AddBranch(c, parent, title, 0, std::max<size_t>(p.Length, kControlHeader));
  AddField(c, root, "Code () - " + std::to_string(p.Code) + " " + Name(p.Code, codes), 0, 1);
  AddField(c, root, "Identifier () - 0x" + Hex(c.u8(1), 2), 1, 1);
  AddField(c, root, "Length () - " + std::to_string(p.Length), 2, 2);
  return {root, p.Code, p.Length};
}

// "Rejected Packet" (Code-Reject) or "Data": the bytes after the header.
void AddPacketData(DecodeContext& c, const ControlPacket& p) {
  if (p.Length <= kControlHeader) return;
  const size_t n = p.Length - kControlHeader;
  AddField(c, p.Root,
           std::string(p.Code == 7 ? "Rejected Packet" : "Data") + " () - " +
               HexBytesAt(c, kControlHeader, n),
           kControlHeader, n);
}

// ---- options: Type, Length (of the whole option), value

// What an option's value lines found: the option item's text after
// "Option: ", or that the walk ends at this option.
struct OptionValue {
  bool End = false;
  FieldText Summary{std::string()};
};
using OptionValues = OptionValue (*)(DecodeContext& c, DetailNode* item, uint8_t type,
                                     const std::string& name, size_t at, size_t length);

// The options of a Configure packet of `length` bytes (its Length field).
// An option too short to hold its own type and length, longer than what is
// left of the packet or cut short by the capture ends the walk after its
// Type and Length lines, so every step moves on and stays in the packet.
void WalkOptions(DecodeContext& c, const ControlPacket& packet,
                 std::span<const LookupTableRec> names, OptionValues values) {
  if (packet.Length <= kControlHeader) return;
  DetailNode* options =
      AddBranch(c, packet.Root, "Options ()", kControlHeader, packet.Length - kControlHeader);
  size_t p = kControlHeader;
  size_t r = packet.Length - kControlHeader;
  while (r > 1 && c.has(p, 2)) {
    const uint8_t type = c.u8(p);
    const uint8_t n = c.u8(p + 1);
    const bool bad = n < 2 || n > r || !c.has(p, n);
    DetailNode* item = AddBranch(c, options, "Option: ", p, n < 2 ? 2 : std::min<size_t>(n, r));
    const std::string name = Name(type, names);
    AddField(c, item, "Type () - " + std::to_string(type) + " " + name, p, 1);
    AddField(c, item, "Length () - " + std::to_string(n), p + 1, 1);
    if (bad) return;
    const OptionValue v = values(c, item, type, name, p, n);
    if (v.End) return;
    AppendText(c, item, v.Summary);
    p += n;
    r -= n;
  }
}

// The type name, and the value after a blank when there is one.
std::string WithValue(const std::string& name, const std::string& value) {
  return value.empty() ? name : name + " " + value;
}

OptionValue LcpOption(DecodeContext& c, DetailNode* item, uint8_t type, const std::string& name,
                      size_t p, size_t n) {
  switch (type) {
    case 1: {  // Maximum-Receive-Unit
      if (n != 4) return {true};
      const std::string v = std::to_string(c.be16(p + 2));
      AddField(c, item, "Value () - " + v, p + 2, 2);
      return {false, WithValue(name, v)};
    }
    case 3: {  // Authentication-Protocol: PAP alone (4 bytes), CHAP with its algorithm (5)
      if (n != 4 && n != 5) return {true};
      const uint16_t a = c.be16(p + 2);
      const std::string protocol = "0x" + Hex(a, 2) + " " + Name(a, kAuthProtocols);
      AddField(c, item, "Authentication Protocol () - " + protocol, p + 2, 2);
      if (n == 5) {
        const uint8_t g = c.u8(p + 4);
        AddField(c, item, "Alogorithm () - 0x" + Hex(g, 2) + " " + Name(g, kAuthAlgorithms), p + 4,
                 1);
      }
      return {false, name + " " + protocol};
    }
    case 13: {  // Callback
      std::string summary = name;
      if (n > 2) {
        const uint8_t o = c.u8(p + 2);
        const std::string operation = Name(o, kCallbackOperations);
        AddField(c, item, "Operation () - " + std::to_string(o) + " " + operation, p + 2, 1);
        summary += ": " + operation;
      }
      if (n > 3) AddField(c, item, "Message () - " + HexBytesAt(c, p + 3, n - 3), p + 3, n - 3);
      return {false, summary};
    }
    default: {
      const std::string v = n >= 3 ? HexBytesAt(c, p + 2, n - 2) : std::string();
      if (!v.empty()) AddField(c, item, "Value () - " + v, p + 2, n - 2);
      return {false, WithValue(name, v)};
    }
  }
}

// IPCP and CCP: an address option holds exactly an IPv4 address; the others
// show their bytes. The Value line stands even when the option has none.
OptionValue AddressOrBytes(DecodeContext& c, DetailNode* item, bool address,
                           const std::string& name, size_t p, size_t n) {
  std::string v;
  if (address) {
    if (n != 6) return {true};
    v = FormatIPv4(c, c.be32(p + 2), true);
  } else if (n >= 3) {
    v = HexBytesAt(c, p + 2, n - 2);
  }
  AddField(c, item, "Value () - " + v, p + 2, n - 2);
  return {false, WithValue(name, v)};
}

OptionValue IpcpOption(DecodeContext& c, DetailNode* item, uint8_t type, const std::string& name,
                       size_t p, size_t n) {
  return AddressOrBytes(c, item, type == 3 || (type >= 129 && type <= 132), name, p, n);
}

OptionValue CcpOption(DecodeContext& c, DetailNode* item, uint8_t type, const std::string& name,
                      size_t p, size_t n) {
  return AddressOrBytes(c, item, type == 132, name, p, n);
}

// A callback option: the delay, then the address type and the number as
// text up to its first zero byte, within the option.
OptionValue CbcpOption(DecodeContext& c, DetailNode* item, uint8_t, const std::string& name,
                       size_t p, size_t n) {
  if (n <= 2) return {false, name};
  const std::string delay = std::to_string(c.u8(p + 2));
  AddField(c, item, "Delay () - " + delay, p + 2, 1);
  const std::string detail = name + " Delay: " + delay;
  if (n <= 3) return {false, detail};
  const std::string kind = c.u8(p + 3) == 1 ? "PSTN/ISDN: " : "Unknown: ";
  std::string_view number = n > 4 ? c.bytes(p + 4, n - 4) : std::string_view();
  number = number.substr(0, number.find('\0'));
  AddField(c, item, ("Address () - " + kind) + Literal(SafeText(number)), p + 3, n - 3);
  return {false, (detail + " Address: " + kind) + Literal(SafeText(number))};
}

// A control protocol whose packets all hold options, whatever their code
// (IPCP, CBCP).
void OptionsTree(DecodeContext& c, DetailNode* parent, const char* title,
                 std::span<const LookupTableRec> codes, std::span<const LookupTableRec> names,
                 OptionValues values) {
  if (!c.has(0, kControlHeader)) return;
  const ControlPacket p = ControlHeader(c, parent, title, codes);
  if (c.PacketLen > kControlHeader) WalkOptions(c, p, names, values);
}

}  // namespace

// ---- PPP frames

void PPPSummary(DecodeContext& c) {
  c.SetProtocol(ProtoPPP);
  c.AddDesc("/PPP");
  if (!c.has(0, 1)) return;
  const PppHeader h = ReadHeader(c);
  if (c.PacketLen <= h.Length) return;
  c.enter(h.Length);
  CallSummary(c, PppProtocolUnit(h.Protocol));
}

void PPPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, 1)) return;
  const PppHeader h = ReadHeader(c);
  if (c.PacketLen < h.Length) return;
  DetailNode* ppp = AddBranch(c, parent, "Point to Point Protocol (PPP)", 0, h.Length);
  if (h.ProtocolAt != 0) {
    AddField(c, ppp, "Address () - 0x" + Hex(c.u8(0), 2), 0, 1);
    AddField(c, ppp, "Control () - 0x" + Hex(c.u8(1), 2), 1, 1);
  }
  AddField(c, ppp, "Protocol () - 0x" + Hex(h.Protocol, 4) + " " + Name(h.Protocol, kProtocolNames),
           h.ProtocolAt, h.ProtocolLength);
  if (c.PacketLen <= h.Length) return;
  c.enter(h.Length);
  // The carried protocol's branch stands beside the PPP header's.
  CallTree(c, PppProtocolUnit(h.Protocol), parent);
}

// ---- PPP as a capture's link type: frames start with the PPP header

void PPPLinkSummary(DecodeContext& c) {
  c.SetProtocol(ProtoPPP);
  c.Tunnelled = false;
  c.AddDesc("PPP");
  if (!c.has(0, 1)) return;
  const PppHeader h = ReadHeader(c);
  if (c.PacketLen <= h.Length || !c.beginNest()) return;
  c.enter(h.Length);
  CallSummary(c, PppProtocolUnit(h.Protocol));
  c.endNest();
}

void PPPLinkTree(DecodeContext& c, DetailNode*) {
  if (!c.has(0, 1)) return;
  AddField(c, nullptr, "PPP - Serial Link", 0, 0, TreeImage::Link);
  if (!c.beginNest()) return;
  PPPTree(c, nullptr);
  c.endNest();
}

void PPPCompressedSummary(DecodeContext& c) {
  c.AddDesc("/PPP Comp Data");
  c.SetProtocol(ProtoPPPComp);
}

void PPPCompressedTree(DecodeContext& c, DetailNode* parent) {
  AddField(c, parent, "PPP Compressed Data ()", 0, c.PacketLen);
}

// ---- LCP

void LCPSummary(DecodeContext& c) { ControlSummary(c, ProtoPPPLCP, "/LCP", kLcpCodes); }

void LCPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kControlHeader)) return;
  const ControlPacket p = ControlHeader(c, parent, "PPP Link Control Protocol (LCP)", kLcpCodes);
  if (c.PacketLen < p.Length) return;
  if (p.Code >= 1 && p.Code <= 4) {
    WalkOptions(c, p, kLcpOptions, LcpOption);
  } else if (p.Code >= 9 && p.Code <= 12) {  // echo, discard, identification
    if (p.Length > 7) AddField(c, p.Root, "Magic Number () - " + HexBytesAt(c, 4, 4), 4, 4);
    if (p.Length > 8)
      AddField(c, p.Root, "Data () - " + HexBytesAt(c, 8, p.Length - 8), 8, p.Length - 8);
  } else {
    AddPacketData(c, p);
  }
}

// ---- IPCP

void IPCPSummary(DecodeContext& c) { ControlSummary(c, ProtoPPPIPCP, "/IPCP", kIpcpCodes); }

void IPCPTree(DecodeContext& c, DetailNode* parent) {
  OptionsTree(c, parent, "PPP Internet Protocol Control Protocol (IPCP)", kIpcpCodes, kIpcpOptions,
              IpcpOption);
}

// ---- CCP

void CCPSummary(DecodeContext& c) { ControlSummary(c, ProtoPPPCCP, "/CCP", kCcpCodes); }

void CCPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kControlHeader)) return;
  const ControlPacket p =
      ControlHeader(c, parent, "PPP Compression Control Protocol (CCP)", kCcpCodes);
  if (p.Code >= 1 && p.Code <= 4)
    WalkOptions(c, p, kCcpOptions, CcpOption);
  else
    AddPacketData(c, p);
}

// ---- CBCP

void CBCPSummary(DecodeContext& c) { ControlSummary(c, ProtoPPPCBCP, "/CBCP", kCbcpCodes); }

void CBCPTree(DecodeContext& c, DetailNode* parent) {
  OptionsTree(c, parent, "PPP Callback Control Protocol (CBCP)", kCbcpCodes, kCbcpOptions,
              CbcpOption);
}

// ---- CHAP

void CHAPSummary(DecodeContext& c) { ControlSummary(c, ProtoPPPCHAP, "/CHAP", kChapCodes); }

void CHAPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kControlHeader)) return;
  const ControlPacket p = ControlHeader(
      c, parent, "PPP Challenge Handshake Authentication Protocol (CHAP)", kChapCodes);
  if (c.PacketLen < p.Length || p.Length <= kControlHeader) return;
  const size_t rest = p.Length - kControlHeader;
  if (p.Code != 1 && p.Code != 2) {
    AddField(c, p.Root, "Message () - " + HexBytesAt(c, 4, rest), 4, rest);
    return;
  }
  // Challenge and Response: the value's size, the value, the name.
  DetailNode* data = AddBranch(c, p.Root, "Data ()", 4, rest);
  const uint8_t v = c.u8(4);
  AddField(c, data, "Value Size () - " + std::to_string(v), 4, 1);
  if (v >= rest) return;
  AddField(c, data, "Value () - " + HexBytesAt(c, 5, v), 5, v);
  if (v + 1u >= rest) return;
  const size_t name = rest - 1 - v;
  AddField(c, data, "Name () - " + HexBytesAt(c, 5 + v, name), 5 + v, name);
}

}  // namespace kestle
