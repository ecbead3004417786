#include "decode/context.h"

#include <algorithm>
#include <cstring>

#include "decode/config/environment.h"
#include "decode/dispatch.h"
#include "decode/frame_table.h"
#include "decode/session.h"

namespace kestle {

DecodeContext::DecodeContext(ProtocolPathTable& paths, NodeRegistry& nodes, DecoderState& decoders,
                             const Environment& env)
    : Paths(paths), Nodes(nodes), Decoders(decoders), Env(env), Set(env.settings) {
  ended_.Ended = true;
}

DecodeContext::DecodeContext(CaptureSession& session, const Environment& env)
    : DecodeContext(session.Paths, session.Nodes, session.Decoders, env) {}

void DecodeContext::LoadFrame(const uint8_t* data, uint32_t len) {
  len = std::min(len, kMaxFrameLength);
  own_.assign(data, data + len);
  StartFrame(len ? own_.data() : kNoBytes, len);
}

void DecodeContext::ViewFrame(const uint8_t* data, uint32_t len) {
  len = std::min(len, kMaxFrameLength);
  StartFrame(len ? data : kNoBytes, len);
}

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
  Depth = Nesting = 0;
  Truncated = false;
}

void DecodeContext::SetProtocol(uint16_t id) { SetFrameProtocol(Paths, FrameProtocol, id); }

bool DecodeContext::NamesMac(const uint8_t mac[6]) const {
  static constexpr uint8_t kNoMac[6] = {};
  return LinkType == kLinkEthernet || std::memcmp(mac, kNoMac, 6) != 0;
}

uint32_t DecodeContext::RegisterNode(const uint8_t mac[6], uint32_t ipv4, std::string_view name) {
  ResolveStations();
  // A link without MAC addresses (raw IP, loopback), or without the one
  // asked for (a cooked frame names its sender only), leaves the station
  // its network address alone: no MAC entry of zeros is made for it.
  return Register(NamesMac(mac) ? mac : nullptr, ipv4, name);
}

uint32_t DecodeContext::Register(const uint8_t* mac, uint32_t ipv4, std::string_view name) const {
  if (mac) return Nodes.RegisterNode(mac, ipv4, name);
  // Without a MAC, the IPv4 address 0.0.0.0 (a DHCP client's, an ARP
  // probe's) is all there is to name the station by.
  if (ipv4 == 0 && name.empty()) name = "0.0.0.0";
  return Nodes.RegisterNode(nullptr, ipv4, name);
}

uint32_t DecodeContext::RegisterNodeIPv6(const uint8_t mac[6], const uint8_t addr[16]) {
  ResolveStations();
  return Nodes.RegisterNodeIPv6(NamesMac(mac) ? mac : nullptr, addr);
}

DecodeContext::LaterStation& DecodeContext::AddLater(LaterStation::Kind what, uint32_t* out,
                                                    const uint8_t mac[6]) {
  if (laterCount_ == kLaterStations) ResolveStations();
  LaterStation& l = later_[(laterFirst_ + laterCount_++) % kLaterStations];
  l.What = what;
  l.Frame = FrameNo;
  l.Out = out;
  if (what != LaterStation::Kind::MacAlone) *out = kLaterStation;
  l.NamesMac = NamesMac(mac);
  std::memcpy(l.Mac, mac, 6);
  return l;
}

void DecodeContext::RegisterNodeLater(uint32_t* out, const uint8_t mac[6], uint32_t ipv4) {
  LaterStation& l = AddLater(LaterStation::Kind::IPv4, out, mac);
  l.IPv4 = ipv4;
  if (l.NamesMac) Nodes.Prefetch(mac, ipv4);
}

void DecodeContext::RegisterNodeIPv6Later(uint32_t* out, const uint8_t mac[6],
                                          const uint8_t addr[16]) {
  LaterStation& l = AddLater(LaterStation::Kind::IPv6, out, mac);
  std::memcpy(l.Addr, addr, 16);
  Nodes.PrefetchIPv6(l.NamesMac ? mac : nullptr, addr);
}

void DecodeContext::RegisterMacLater(uint32_t* out, const uint8_t mac[6]) {
  AddLater(LaterStation::Kind::MacAlone, out, mac);
}

void DecodeContext::Resolve(size_t count) const {
  for (size_t i = 0; i < count; ++i) {
    const LaterStation& l = later_[(laterFirst_ + i) % kLaterStations];
    const uint8_t* mac = l.NamesMac ? l.Mac : nullptr;
    switch (l.What) {
      case LaterStation::Kind::IPv4:
        *l.Out = Register(mac, l.IPv4, {});
        break;
      case LaterStation::Kind::IPv6:
        *l.Out = Nodes.RegisterNodeIPv6(mac, l.Addr);
        break;
      case LaterStation::Kind::MacAlone:
        if (*l.Out == 0 && mac) *l.Out = Nodes.RegisterNode(mac, 0, {});
        break;
    }
  }
  laterFirst_ = (laterFirst_ + count) % kLaterStations;
  laterCount_ -= count;
}

void DecodeContext::ResolveStations() const { Resolve(laterCount_); }

void DecodeContext::ResolveStationsBefore(uint32_t frame) const {
  size_t n = 0;
  while (n < laterCount_ && later_[(laterFirst_ + n) % kLaterStations].Frame < frame) ++n;
  if (n != 0) Resolve(n);
}

NodeEntryRec* DecodeContext::NetworkNode(bool source) const {
  ResolveStations();
  const FrameTabRec* entry = Rec ? Rec : Shown;
  if (!entry) return nullptr;
  const uint32_t pair = source ? entry->SrcNode : entry->DstNode;
  if (pair == 0 || pair >= Nodes.NodeStatTable.size()) return nullptr;
  const uint32_t net = Nodes.NodeStatTable[pair].NetNode;
  // Entry 0 is never a station.
  if (net == 0 || net >= Nodes.NodeTable.size()) return nullptr;
  return &Nodes.NodeTable[net];
}

}  // namespace kestle
