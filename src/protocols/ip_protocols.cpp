// Dispatch by IP protocol number (IPv4 protocol, IPv6 next header). IPv4
// and IPv6 each name what they hand on: a protocol without builders in a
// column is not handed on by that version (no summary, "Data ()" in the
// tree). The IPv6 extension headers are walked by the IPv6 unit itself.
#include <array>

#include "decode/dispatch.h"
#include "protocols/ah.h"
#include "protocols/eigrp.h"
#include "protocols/esp.h"
#include "protocols/gre.h"
#include "protocols/icmp.h"
#include "protocols/igmp.h"
#include "protocols/named.h"
#include "protocols/ospf.h"
#include "protocols/pim.h"
#include "protocols/tcp.h"
#include "protocols/udp.h"
#include "protocols/vrrp.h"

namespace kestle {

namespace {
constexpr IpProtocolEntry kProtocols[] = {
    // protocol  over IPv4                      over IPv6
    {1, {ICMPSummary, ICMPTree}, {ICMPOverIPv6Summary, ICMPTree}},
    {2, {IGMPSummary, IGMPTree}, {IGMPOverIPv6Summary, IGMPTree}},
    {6, {TCPSummary, TCPTree}, {TCPSummary, TCPTree}},
    {17, {UDPSummary, UDPTree}, {UDPSummary, UDPTree}},
    {46, {RSVPSummary, nullptr}, {RSVPOverIPv6Summary, nullptr}},
    {47, {GRESummary, GRETree}, {GREOverIPv6Summary, GRETree}},
    {50, {ESPSummary, ESPTree}, {ESPOverIPv6Summary, ESPTree}},
    {51, {AHSummary, AHTree}, {AHSummary, AHTree}},
    {58, {}, {ICMPv6Summary, ICMPv6Tree}},
    {88, {EIGRPSummary, EIGRPTree}, {EIGRPOverIPv6Summary, EIGRPTree}},
    {89, {OSPFSummary, OSPFTree}, {OSPFOverIPv6Summary, OSPFTree}},
    {103, {PIMSummary, PIMTree}, {PIMOverIPv6Summary, PIMTree}},
    {112, {VRRPSummary, VRRPTree}, {VRRPSummary, VRRPTree}},
};

bool HandsOn(const DecoderUnit& u) { return u.Summary || u.Tree; }
}  // namespace

std::span<const IpProtocolEntry> IpProtocolTable() { return kProtocols; }

const DecoderUnit* IpProtocolUnit(uint8_t protocol, IpVersion carrier) {
  static const auto index = [] {
    std::array<std::array<const DecoderUnit*, 256>, 2> a{};
    for (const auto& e : kProtocols) {
      if (HandsOn(e.OverIPv4) && !a[0][e.Protocol]) a[0][e.Protocol] = &e.OverIPv4;
      if (HandsOn(e.OverIPv6) && !a[1][e.Protocol]) a[1][e.Protocol] = &e.OverIPv6;
    }
    return a;
  }();
  return index[carrier == IpVersion::V4 ? 0 : 1][protocol];
}

namespace {
// PIM version 1 is IGMP type 0x14.
constexpr IgmpTypeEntry kIgmpTypes[] = {
    {0x14, {PIMv1Summary, PIMv1Tree}},
};
}  // namespace

std::span<const IgmpTypeEntry> IgmpTypeTable() { return kIgmpTypes; }

const DecoderUnit* IgmpTypeUnit(uint8_t type) {
  for (const auto& e : kIgmpTypes)
    if (e.Type == type) return &e.Unit;
  return nullptr;
}

}  // namespace kestle
