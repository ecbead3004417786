/*
 * Holds one frame's decode state: starts a frame over copied or borrowed bytes, resets the
 * per-frame fields, and registers stations at once or through the namer's queue. The queue is
 * settled before any direct registration or registry read, so station numbers follow the order the
 * stations were named.
 */
#include "decode/context.h"

#include <algorithm>
#include <cstring>

#include "config/environment.h"
#include "decode/dispatch.h"
#include "decode/frame_table.h"

namespace kestle {

DecodeContext::DecodeContext(ProtocolPathTable& paths, NodeRegistry& nodes, UnitStates& states,
                             const Environment& env)
    : Paths(paths), Nodes(nodes), States(states), Env(env), Set(env.settings) {
  // Set once, so the shared line that EndedLine returns takes no lines.
  ended_.Ended = true;
}

void DecodeContext::LoadFrame(const uint8_t* data, uint32_t len) {
  len = std::min(len, kMaxFrameLength);
  own_.assign(data, data + len);
  // An empty frame points at kNoBytes instead of own_'s data, which may be null, so PacketBuf is
  // never null.
  StartFrame(len ? own_.data() : kNoBytes, len);
}

void DecodeContext::ViewFrame(const uint8_t* data, uint32_t len) {
  len = std::min(len, kMaxFrameLength);
  StartFrame(len ? data : kNoBytes, len);
}

// Resets what one frame fills in; LinkType, LinkBigEndian, FrameNo, Rec, Desc, Tree and Shown are
// left as they are.
void DecodeContext::StartFrame(const uint8_t* data, uint32_t len) {
  PacketBuf = data;
  FrameLen = len;
  PacketOffset = 0;
  PacketLen = len;
  std::memset(SrcMac, 0, 6);
  std::memset(DstMac, 0, 6);
  FrameProtocol = 0;
  Tunnelled = false;
  Quoted = false;
  Carrier = Transport::None;
  Ip = {};
  SrcPort = DstPort = 0;
  Stream = {};
  Depth = Nesting = 0;
  Truncated = false;
}

void DecodeContext::SetProtocol(uint16_t id) { SetFrameProtocol(Paths, FrameProtocol, id); }

bool DecodeContext::NamesMac(const uint8_t mac[6]) const {
  static constexpr uint8_t kNoMac[6] = {};
  return LinkType == kLinkEthernet || std::memcmp(mac, kNoMac, 6) != 0;
}

uint32_t DecodeContext::RegisterNode(const uint8_t mac[6], uint32_t ipv4, std::string_view name) {
  // Settling first gives the stations queued earlier their numbers before this one, keeping the
  // naming order.
  ResolveStations();
  // A link without MAC addresses (raw IP, loopback), or without the one
  // asked for (a cooked frame names its sender only), leaves the station
  // its network address alone: no MAC entry of zeros is made for it.
  return RegisterStation(Nodes, NamesMac(mac) ? mac : nullptr, ipv4, name);
}

uint32_t DecodeContext::RegisterNodeIPv6(const uint8_t mac[6], const uint8_t addr[16]) {
  ResolveStations();
  return Nodes.RegisterNodeIPv6(NamesMac(mac) ? mac : nullptr, addr);
}

void DecodeContext::Name(NamedStation& s, NamedStation::Kind what, uint32_t* out,
                         const uint8_t mac[6]) {
  s.What = what;
  s.Out = out;
  // A MAC-alone naming leaves *out as it is.
  if (what != NamedStation::Kind::MacAlone) *out = kLaterStation;
  s.NamesMac = NamesMac(mac);
  std::memcpy(s.Mac, mac, 6);
  if (namer_)
    namer_->Later(s);
  else
    RegisterNamedStation(Nodes, s);
}

void DecodeContext::RegisterNodeLater(uint32_t* out, const uint8_t mac[6], uint32_t ipv4) {
  NamedStation s;
  s.IPv4 = ipv4;
  Name(s, NamedStation::Kind::IPv4, out, mac);
}

void DecodeContext::RegisterNodeIPv6Later(uint32_t* out, const uint8_t mac[6],
                                          const uint8_t addr[16]) {
  NamedStation s;
  std::memcpy(s.Addr, addr, 16);
  Name(s, NamedStation::Kind::IPv6, out, mac);
}

void DecodeContext::RegisterMacLater(uint32_t* out, const uint8_t mac[6]) {
  NamedStation s;
  Name(s, NamedStation::Kind::MacAlone, out, mac);
}

NodeEntryRec* DecodeContext::NetworkNode(bool source) const {
  ResolveStations();
  // The summary pass's entry being filled wins over the shown frame's entry.
  const FrameTabRec* entry = Rec ? Rec : Shown;
  if (!entry) return nullptr;
  const uint32_t pair = source ? entry->SrcNode : entry->DstNode;
  // Pair 0 or one past the table gives no station.
  if (pair == 0 || pair >= Nodes.NodeStatTable.size()) return nullptr;
  const uint32_t net = Nodes.NodeStatTable[pair].NetNode;
  // Entry 0 is never a station.
  if (net == 0 || net >= Nodes.NodeTable.size()) return nullptr;
  return &Nodes.NodeTable[net];
}

}  // namespace kestle
