// Dispatch by port decoder code ("Decode As" of the port description
// table), for each transport. A code that a transport does not hand on adds
// nothing to the Description; over TCP its payload is "Data ()", over UDP
// it shows nothing. A code may mean another unit on a port of its own
// (kVariants); a payload that a protocol's state claims goes to its code
// whatever the ports (kClaims).
#include <array>

#include "config/environment.h"
#include "config/port_table.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/transport.h"
#include "protocols/bgp.h"
#include "protocols/dhcp.h"
#include "protocols/dlsw.h"
#include "protocols/dns.h"
#include "protocols/hsrp.h"
#include "protocols/http.h"
#include "protocols/isakmp.h"
#include "protocols/iscsi.h"
#include "protocols/netbios.h"
#include "protocols/ntp.h"
#include "protocols/pptp.h"
#include "protocols/radius.h"
#include "protocols/rip.h"
#include "protocols/ripng.h"
#include "protocols/rtp.h"
#include "protocols/rtsp.h"
#include "protocols/sip.h"
#include "protocols/smtp.h"
#include "protocols/snmp.h"
#include "protocols/socks.h"
#include "protocols/ssl.h"
#include "protocols/tacacs.h"
#include "protocols/tcp.h"
#include "protocols/telnet.h"
#include "protocols/tftp.h"
#include "protocols/udp.h"

namespace kestle {

namespace {

// Summary and tree, by the decoder (or, while none is built in, by the
// port's description and "Data ()").
constexpr PortDecoderUse Decoded(DecoderUnit unit = {}) { return {true, true, unit}; }
constexpr PortDecoderUse SummaryOnly(DecoderUnit unit = {}) { return {true, false, unit}; }
constexpr PortDecoderUse None() { return {}; }

constexpr PortDecoderEntry kDecoders[] = {
    // code            over TCP          over UDP
    {DecodeBGP, Decoded({BGPSummary, BGPTree}), None()},
    {DecodeDHCP, None(), Decoded({DHCPSummary, DHCPTree})},
    {DecodeDNS, Decoded({DNSSummary, DNSTree}), Decoded({DNSSummary, DNSTree})},
    {DecodeHSRP, None(), Decoded({HSRPSummary, HSRPTree})},
    {DecodeHTTP, Decoded({HTTPSummary, HTTPTree}), Decoded({HTTPSummary, HTTPTree})},
    // Session service over TCP, name service over UDP (datagram service:
    // kVariants).
    {DecodeNetbios, Decoded({NetbiosSessionSummary, NetbiosSessionTree}),
     Decoded({NetbiosNameSummary, NetbiosNameTree})},
    {DecodeNTP, None(), Decoded({NTPSummary, NTPTree})},
    {DecodeRADIUS, None(), Decoded({RADIUSSummary, RADIUSTree})},
    {DecodeRIP, None(), Decoded({RIPSummary, RIPTree})},
    {DecodeRIPng, None(), Decoded({RIPngSummary, RIPngTree})},
    {DecodeSNMP, None(), Decoded({SNMPSummary, SNMPTree})},
    {DecodeTacacs, Decoded({TACACSSummary, TACACSTree}), Decoded({TACACSSummary, TACACSTree})},
    {DecodeTFTP, None(), Decoded({TFTPSummary, TFTPTree})},
    {DecodeISAKMP, None(), Decoded({ISAKMPSummary, ISAKMPTree})},
    {DecodePPTP, Decoded({PPTPSummary, PPTPTree}), None()},
    {DecodeRTP, None(), Decoded({RTPSummary, RTPTree})},
    {DecodeSocks, Decoded({SOCKSSummary, SOCKSTree}), None()},
    {DecodeSSL, Decoded({SSLSummary, SSLTree}), None()},
    {DecodeSSDP, None(), Decoded({SSDPSummary, HTTPTree})},
    {DecodeRTSP, Decoded({RTSPSummary, RTSPTree}), None()},
    {DecodeSIP, Decoded({SIPSummary, SIPTree}), Decoded({SIPSummary, SIPTree})},
    {DecodeSMTP, Decoded({SMTPSummary, SMTPTree}), None()},
    {DecodeTelnet, Decoded({TelnetSummary, TelnetTree}), None()},
    {DecodeDLSw, SummaryOnly({DLSwSummary, nullptr}), None()},
    {DecodeiSCSI, Decoded({ISCSISummary, ISCSITree}), None()},
};

constexpr PortVariantEntry kVariants[] = {
    // code         transport       port  use
    {DecodeNetbios, Transport::UDP, 138, Decoded({NetbiosDatagramSummary, NetbiosDatagramTree})},
};

constexpr ClaimEntry kClaims[] = {
    // transport    claims                code
    {Transport::UDP, TFTPTransferSeen, DecodeTFTP},
    {Transport::TCP, SMTPTlsStarted, DecodeSSL},
};

const PortDecoderUse& UseOf(uint16_t code, Transport carrier) {
  static constexpr PortDecoderUse kNone{};
  static const auto index = [] {
    std::array<const PortDecoderEntry*, kDecoderCount> a{};
    for (const auto& e : kDecoders)
      if (e.Code < kDecoderCount && !a[e.Code]) a[e.Code] = &e;
    return a;
  }();
  const PortDecoderEntry* e = code < kDecoderCount ? index[code] : nullptr;
  if (!e) return kNone;
  if (carrier == Transport::TCP) return e->OverTCP;
  if (carrier == Transport::UDP) return e->OverUDP;
  return kNone;
}

}  // namespace

std::span<const PortDecoderEntry> PortDecoderTable() { return kDecoders; }
std::span<const PortVariantEntry> PortVariantTable() { return kVariants; }
std::span<const ClaimEntry> ClaimTable() { return kClaims; }

const PortDecoderUse& PortDecoderFor(uint16_t code, Transport carrier, uint16_t srcPort,
                                     uint16_t dstPort) {
  for (const auto& v : kVariants)
    if (v.Code == code && v.Carrier == carrier && (v.Port == srcPort || v.Port == dstPort))
      return v.Use;
  return UseOf(code, carrier);
}

uint16_t ClaimedDecoder(const DecodeContext& c, Transport carrier, uint16_t srcPort,
                        uint16_t dstPort) {
  for (const auto& e : kClaims)
    if (e.Carrier == carrier && e.Claims(c, srcPort, dstPort)) return e.Code;
  return 0;
}

void PayloadSummary(DecodeContext& c, uint16_t code, std::string_view description) {
  if (code != DecodeDataOnly) {
    const PortDecoderUse& use = PortDecoderFor(code, c.Carrier, c.SrcPort, c.DstPort);
    if (!use.Summary) return;
    if (use.Unit.Summary) {
      use.Unit.Summary(c);
      return;
    }
  }
  // No decoder for the port: a payload that proves its protocol is that
  // protocol's; else the port's description names it.
  if (code == DecodeDataOnly) {
    if (const DecoderUnit* u = ProvenUnit(c)) {
      CallSummary(c, u);
      return;
    }
  }
  if (description.empty()) return;
  c.AddDesc("/");
  c.AddDesc(description);
  if (const uint16_t id = c.Env.Ports.PortProtocol(PortType(c.Carrier), description))
    c.SetProtocol(id);
}

void PayloadTree(DecodeContext& c, DetailNode* parent, uint16_t code) {
  const PortDecoderUse& use = PortDecoderFor(code, c.Carrier, c.SrcPort, c.DstPort);
  const bool decoded = code != DecodeDataOnly && use.Tree;
  if (decoded && use.Unit.Tree) {
    use.Unit.Tree(c, parent);
    return;
  }
  if (code == DecodeDataOnly) {
    if (const DecoderUnit* u = ProvenUnit(c)) {
      CallTree(c, u, parent);
      return;
    }
  }
  // A code that UDP does not decode shows nothing; data otherwise (also
  // for a decoder that is not built in).
  if (c.Carrier == Transport::UDP && code != DecodeDataOnly && !decoded) return;
  if (c.PacketLen != 0) AddField(c, parent, "Data ()", 0, c.PacketLen);
}

// The unit-state table: one line per unit that keeps state across frames,
// in the order of UnitSlot.
namespace {
constexpr UnitStateRec kUnitStates[] = {
    {"TCP", MakeTcpState},       {"UDP", MakeUdpState}, {"TFTP", MakeTftpState},
    {"Telnet", MakeTelnetState}, {"BGP", MakeBgpState}, {"SMTP", MakeSmtpState},
};
static_assert(std::size(kUnitStates) == kUnitSlotCount, "a line for every slot");
}  // namespace

std::span<const UnitStateRec> UnitStateTable() { return kUnitStates; }

}  // namespace kestle
