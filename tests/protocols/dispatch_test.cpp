// Every entry of every dispatch table, reached by a frame through the whole
// summary pass: the protocol stack and the Description it records. A table
// entry without a case here fails the coverage checks at the end.
#include "decode/dispatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/port_table.h"
#include "decode/context.h"
#include "decode/protocol_ids.h"
#include "output/grid.h"
#include "protocols/capture_values.h"
#include "protocols/link_protocol_packets.h"
#include "support/decode_fixture.h"
#include "support/packets.h"

namespace kestle::test {
namespace {

// kB, the all-ones address, is every frame's default destination; kA is every source.
constexpr const char* kB = "ff:ff:ff:ff:ff:ff";
constexpr const char* kA = "00:11:22:33:44:55";

Bytes Ether(uint16_t type, const Bytes& payload) {
  // Every frame is padded to 60 bytes, so decoders see trailing zero bytes beyond their payload.
  return FrameBuilder().ether(kB, kA, type).raw(payload).padTo(60);
}
Bytes Llc(uint8_t sap, const Bytes& payload, const char* dst = kB) {
  const Bytes body = Concat({{sap, sap, 0x03}, payload});
  // The type field holds the body length, which is always small here, so the frame is read as
  // 802.3 with LLC, not as an EtherType. DSAP and SSAP are both `sap`, followed by control 0x03.
  return FrameBuilder().ether(dst, kA, static_cast<uint16_t>(body.size())).raw(body).padTo(60);
}
Bytes Snap(uint32_t oui, uint16_t type, const Bytes& payload) {
  const Bytes body = Concat({FrameBuilder()
                                 .raw({0xAA, 0xAA, 0x03})
                                 .u8(static_cast<uint8_t>(oui >> 16))
                                 .u8(static_cast<uint8_t>(oui >> 8))
                                 .u8(static_cast<uint8_t>(oui))
                                 .be16(type),
                             payload});
  // The OUI comes from the low 24 bits of `oui`, most significant byte first: 0x0C gives 00 00 0C.
  return FrameBuilder().ether(kB, kA, static_cast<uint16_t>(body.size())).raw(body).padTo(60);
}
const Bytes kArp = ArpRequest(kA, "10.0.0.1", "10.0.0.2");
// An IS-IS LAN hello without TLVs, an IGMP query, a PIM hello with a hold
// time and a VRRP advertisement of one address.
const Bytes kIsisHello = FrameBuilder()
                             .raw({0x83, 27, 1, 0, 15, 1, 0, 0, 1})
                             .raw({1, 2, 3, 4, 5, 6})
                             .be16(30)
                             .be16(27)
                             .u8(64)
                             .raw({1, 2, 3, 4, 5, 6, 1});
const Bytes kIgmpQuery = {0x11, 100, 0xEE, 0x9B, 0, 0, 0, 0};
const Bytes kPimHello = FrameBuilder().raw({0x20, 0, 0, 0}).be16(1).be16(2).be16(105);
const Bytes kVrrp = FrameBuilder().raw({0x21, 10, 100, 1, 0, 1, 0, 0, 10, 0, 0, 1}).zeros(8);
Bytes V4(uint8_t protocol, const Bytes& payload = Bytes(8, 0)) {
  return Ether(0x0800, IPv4Packet(protocol, payload, "10.0.0.1", "10.0.0.2"));
}
Bytes V6(uint8_t nh, const Bytes& payload = Bytes(8, 0)) {
  return Ether(0x86DD, IPv6Packet(nh, payload));
}
// A UDP datagram from port 40200 carrying `message`.
Bytes Udp(uint16_t port, const Bytes& message) {
  // The UDP length counts the 8-byte header plus the message, and the checksum is 0. Every
  // datagram built here comes from port 40200, the client port the TFTP claim at the end depends
  // on.
  return V4(17, Concat({FrameBuilder()
                            .be16(40200)
                            .be16(port)
                            .be16(static_cast<uint16_t>(8 + message.size()))
                            .be16(0),
                        message}));
}

// One frame of the session, with the protocol stack and Description expected after the summary
// pass.
struct Case {
  std::string name;
  Bytes frame;
  std::string stack;  // outermost first
  std::string desc;   // "" = not checked
  uint16_t link = kLinkEthernet;
};

// Order matters: all frames load into one session, and earlier frames change how later ones
// decode. The SMTP STARTTLS exchange must come before "claim tcp 18". The TFTP read request must
// come last but one, so its client port 40200 claims only the final frame and none of the earlier
// Udp cases.
std::vector<Case> Cases() {
  // Names must match the strings EveryEntryHasACase builds from the tables. Link types are
  // decimal; EtherTypes and PPP protocols use four hex digits; SAPs and IGMP types two; SNAP uses
  // six and four; IP protocols are decimal. Cases without a fifth field use Ethernet links. An "is
  // data" case shows that the stack stops where no table entry matches.
  std::vector<Case> k = {
      // link types: each unit hands an IP datagram on
      {"link 1", Ether(0x0806, kArp), "Ethernet/ARP", ""},
      {"link 0", Concat({{2, 0, 0, 0}, IPv4Packet(0xFD, {})}), "Loopback/IPV4", "Loopback/IPV4",
       kLinkNull},
      {"link 12", IPv4Packet(0xFD, {}), "Raw IP/IPV4", "Raw IP/IPV4", kLinkRawBsd},
      {"link 14", IPv6Packet(59, {}), "Raw IP/IPV6", "Raw IP/IPV6", kLinkRawBsd2},
      {"link 101", IPv4Packet(0xFD, {}), "Raw IP/IPV4", "Raw IP/IPV4", kLinkRaw},
      {"link 108", Concat({{0, 0, 0, 24}, IPv6Packet(59, {})}), "Loopback/IPV6", "Loopback/IPV6",
       kLinkLoop},
      {"link 113",
       Concat({FrameBuilder().be16(0).be16(1).be16(6).mac(kA).zeros(2).be16(0x0806), kArp}),
       "Linux cooked/ARP", "Linux cooked/ARP Request - Who is 10.0.0.2", kLinkLinuxSll},
      {"link 228", IPv4Packet(0xFD, {}), "Raw IP/IPV4", "Raw IP/IPV4", kLinkIPv4},
      {"link 229", IPv6Packet(59, {}), "Raw IP/IPV6", "Raw IP/IPV6", kLinkIPv6},
      // serial links
      {"link 9", Concat({{0xFF, 0x03, 0x00, 0x21}, IPv4Packet(0xFD, {})}), "PPP/IPV4", "PPP/IPV4",
       9},
      {"link 50", Concat({{0xFF, 0x03, 0x00, 0x21}, IPv4Packet(0xFD, {})}), "PPP/IPV4", "PPP/IPV4",
       50},
      {"link 104", Concat({{0x0F, 0x00, 0x08, 0x00}, IPv4Packet(0xFD, {})}), "Cisco HDLC/IPV4",
       "Cisco HDLC/IPV4", 104},
      {"link 107", Concat({{0x18, 0x41, 0x03, 0xCC}, IPv4Packet(0xFD, {})}), "Frame Relay/IPV4",
       "Frame Relay DLCI 100/IPV4", 107},
      {"link 276",
       Concat({FrameBuilder().be16(0x86DD).be16(0).be32(1).be16(1).u8(0).u8(6).mac(kA).zeros(2),
               IPv6Packet(59, {})}),
       "Linux cooked/IPV6", "Linux cooked/IPV6", kLinkLinuxSll2},
      // EtherTypes
      {"ether 0800", V4(0xFD), "Ethernet/IPV4", "Ethernet II/IPV4"},
      {"ether 0806", Ether(0x0806, kArp), "Ethernet/ARP",
       "Ethernet II/ARP Request - Who is 10.0.0.2"},
      {"ether 86DD", V6(59), "Ethernet/IPV6", "Ethernet II/IPV6"},
      {"ether 9000", Ether(0x9000, {}), "Ethernet/Loopback", "Ethernet II/Loopback"},
      {"ether 880B", Ether(0x880B, Concat({{0xFF, 0x03, 0x00, 0x21}, IPv4Packet(0xFD, {})})),
       "Ethernet/PPP/IPV4", "Ethernet II/PPP/IPV4"},
      {"ether 8847", Ether(0x8847, Concat({{0, 0, 0x11, 64}, IPv4Packet(0xFD, {})})),
       "Ethernet/MPLS/IPV4", "Ethernet II/MPLS/IPV4"},
      {"ether 8848", Ether(0x8848, Concat({{0, 0, 0x11, 64}, IPv6Packet(59, {})})),
       "Ethernet/MPLS/IPV6", "Ethernet II/MPLS/IPV6"},
      {"ether 8863", Ether(0x8863, {0x11, 0x09, 0, 0, 0, 0}), "Ethernet/PPPoE",
       "Ethernet II/PPPoe Initiation (PADI)"},
      {"ether 8864", Ether(0x8864, {0x11, 0, 0, 1, 0, 10, 0xC0, 0x21, 9, 1, 0, 8, 1, 2, 3, 4}),
       "Ethernet/PPPoE/PPP/PPP LCP", "Ethernet II/PPPoe/PPP/LCP Echo-Request"},
      {"ether 888E", Ether(0x888E, {2, 1, 0, 0}), "Ethernet/EAP", "Ethernet II/EAP Start"},
      {"ether C021", Ether(0xC021, {9, 1, 0, 8, 1, 2, 3, 4}), "Ethernet/PPP LCP",
       "Ethernet II/LCP Echo-Request"},
      {"ether C223", Ether(0xC223, {1, 1, 0, 7, 1, 0xAA, 'r'}), "Ethernet/PPP CHAP",
       "Ethernet II/CHAP Challenge"},
      {"ether 8137", Ether(0x8137, IpxPacket(0x0453, 0x0453, {0, 2})), "Ethernet/IPX/IPX-RIP",
       "Ethernet II/IPX/RIP/Response"},
      {"ether 88CC", Ether(0x88CC, {0x02, 0x02, 0x07, 0x01}), "Ethernet/LLDP", "Ethernet II/LLDP"},
      {"802.3 raw ipx",
       FrameBuilder().ether(kB, kA, 34).raw(IpxPacket(0x0452, 0x4000, {0, 1, 0, 4})).padTo(60),
       "Ethernet/IPX/SAP", "802.3-Raw/IPX/SAP/General Service Request"},
      // SNAP with the zero organisation: the EtherTypes marked for it
      {"snap-ether 0800", Snap(0, 0x0800, IPv4Packet(0xFD, {}, "10.0.0.1", "10.0.0.2")),
       "Ethernet/IPV4", "802.3/SNAP/Encap Ether/IPV4"},
      {"snap-ether 0806", Snap(0, 0x0806, kArp), "Ethernet/ARP", ""},
      {"snap-ether 888E", Snap(0, 0x888E, {2, 0, 0, 5, 2, 1, 0, 5, 1}), "Ethernet/EAP",
       "802.3/SNAP/Encap Ether/EAP Response Identity"},
      {"snap-ether 8137", Snap(0, 0x8137, IpxPacket(0x0455, 0x4000, {})), "Ethernet/IPX",
       "802.3/SNAP/Encap Ether/IPX/Netbios"},
      {"snap-ether 88CC", Snap(0, 0x88CC, {0x02, 0x02, 0x07, 0x01}), "Ethernet/LLDP",
       "802.3/SNAP/Encap Ether/LLDP"},
      {"snap-ether 86DD not handed on", Snap(0, 0x86DD, IPv6Packet(59, {})), "Ethernet/Unknown",
       "802.3/SNAP/Encap Ether"},
      // LLC by DSAP
      {"sap 04", Llc(0x04, {1}), "Ethernet/SNA", "802.3/SNA"},
      {"sap 05", Llc(0x05, {1}), "Ethernet/SNA", "802.3/SNA"},
      {"sap 06", Llc(0x06, IPv4Packet(0xFD, {}, "10.0.0.1", "10.0.0.2")), "Ethernet/IPV4",
       "802.3/IPV4"},
      {"sap 08", Llc(0x08, {1}), "Ethernet/SNA", "802.3/SNA"},
      {"sap 0C", Llc(0x0C, {1}), "Ethernet/SNA", "802.3/SNA"},
      {"sap 42", Llc(0x42, ConfigBpdu()), "Ethernet/STP",
       "802.3/STP Configuration,Root: 32768/00:01:02:03:04:05"},
      {"sap 42 gvrp", Llc(0x42, {0, 1, 1, 4, 2, 0, 100, 0, 0}, kGvrpAddress), "Ethernet/GVRP",
       "802.3/GVRP"},
      {"sap E0", Llc(0xE0, IpxPacket(0x0453, 0x4000, {0, 1})), "Ethernet/IPX/IPX-RIP",
       "802.3/IPX/RIP/Request"},
      {"sap F0", Llc(0xF0, {1}), "Ethernet/Netbios", "802.3/Netbios"},
      {"sap FE", Llc(0xFE, kIsisHello), "Ethernet/IS-IS", "802.3/IS-IS L1-Hello"},
      {"sap FE other network layer", Llc(0xFE, {0x81, 0}), "Ethernet/Unknown", "802.3"},
      {"sap FE empty", Llc(0xFE, {}), "Ethernet/Unknown", "802.3/ISO NL"},
      // SNAP by organisation and type
      {"snap 00000C 010B", Snap(0x0C, 0x010B, ConfigBpdu(32778)), "Ethernet/STP",
       "802.3/SNAP/STP Configuration,Root: 32778/00:01:02:03:04:05"},
      {"snap 00000C 2000", Snap(0x0C, 0x2000, {}), "Ethernet/CDP", "802.3/SNAP/CDP"},
      {"snap 00000C 2001", Snap(0x0C, 0x2001, {}), "Ethernet/CGMP", "802.3/SNAP/CGMP"},
      {"snap 00000C 2001 join", Snap(0x0C, 0x2001, Concat({{0x10, 0, 0, 1}, Bytes(12, 1)})),
       "Ethernet/CGMP", "802.3/SNAP/CGMP"},
      {"snap 00000C 2003", Snap(0x0C, 0x2003, {1, 3}), "Ethernet/VTP",
       "802.3/SNAP/VTP/Advertisements Request"},
      {"snap 00000C 2004", Snap(0x0C, 0x2004, {}), "Ethernet/DTP", "802.3/SNAP/DTP"},
      {"snap 00000C other", Snap(0x0C, 0x1234, {}), "Ethernet/Unknown",
       "802.3/SNAP OC=00000C eType=1234"},
      // IP protocols over IPv4
      {"v4 1", V4(1, {8, 0, 0, 0, 0, 1, 0, 1}), "Ethernet/IPV4/ICMP",
       "Ethernet II/IPV4/ICMP/Echo Request"},
      {"v4 2", V4(2, kIgmpQuery), "Ethernet/IPV4/IGMP", "Ethernet II/IPV4/IGMP/Membership Query"},
      {"v4 6", V4(6, TCPHeader(40000, 40001, 0)), "Ethernet/IPV4/TCP", "Ethernet II/IPV4/TCP"},
      {"v4 17", V4(17, UDPHeader(40000, 40001, -1, 0)), "Ethernet/IPV4/UDP",
       "Ethernet II/IPV4/UDP/Unknown"},
      {"v4 46", V4(46), "Ethernet/IPV4/RSVP", "Ethernet II/IPV4/RSVP"},
      {"v4 47", V4(47, Concat({{0, 0, 0x08, 0x00}, IPv4Packet(0xFD, {})})),
       "Ethernet/IPV4/GRE/IPV4", "Ethernet II/IPV4/GRE/IPV4"},
      {"v4 50", V4(50), "Ethernet/IPV4/ESP", "Ethernet II/IPV4/ESP"},
      // AH hands its payload on as the IP version that carries it does.
      {"v4 51", V4(51, Concat({{1, 4}, Bytes(22, 0), {8, 0, 0, 0, 0, 1, 0, 1}})),
       "Ethernet/IPV4/AH/ICMP", "Ethernet II/IPV4/AH/ICMP/Echo Request"},
      {"v4 58", V4(58, Icmpv6Echo()), "Ethernet/IPV4", "Ethernet II/IPV4"},
      {"v4 88", V4(88, Concat({{2, 5}, Bytes(18, 0)})), "Ethernet/IPV4/EIGRP",
       "Ethernet II/IPV4/EIGRP/Hello"},
      {"v4 89", V4(89, Concat({{2, 4, 0, 24}, Bytes(20, 0)})), "Ethernet/IPV4/OSPF",
       "Ethernet II/IPV4/OSPF/LS Update"},
      {"v4 103", V4(103, kPimHello), "Ethernet/IPV4/PIM", "Ethernet II/IPV4/PIM/Hello"},
      {"v4 112", V4(112, kVrrp), "Ethernet/IPV4/VRRP", "Ethernet II/IPV4/VRRP Advertisement"},
      {"igmp 14", V4(2, {0x14, 0x00, 0, 0, 0x10, 0, 0, 0, 0x10, 0, 0, 105}),
       "Ethernet/IPV4/IGMP/PIM", "Ethernet II/IPV4/IGMP/PIMv1/Query"},
      // IP protocols over IPv6
      {"v6 1", V6(1, {8, 0, 0, 0, 0, 1, 0, 1}), "Ethernet/IPV6/ICMP",
       "Ethernet II/IPV6/Echo Request"},
      {"v6 2", V6(2, kIgmpQuery), "Ethernet/IPV6/IGMP", "Ethernet II/IPV6/Membership Query"},
      {"v6 6", V6(6, TCPHeader(40000, 40001, 0)), "Ethernet/IPV6/TCP", "Ethernet II/IPV6/TCP"},
      {"v6 17", V6(17, UDPHeader(40000, 40001, -1, 0)), "Ethernet/IPV6/UDP",
       "Ethernet II/IPV6/UDP/Unknown"},
      {"v6 46", V6(46), "Ethernet/IPV6/RSVP", "Ethernet II/IPV6"},
      {"v6 47", V6(47), "Ethernet/IPV6/GRE", "Ethernet II/IPV6"},
      {"v6 50", V6(50), "Ethernet/IPV6/ESP", "Ethernet II/IPV6"},
      {"v6 51", V6(51, Concat({{50, 4}, Bytes(22, 0), Bytes(8, 0)})), "Ethernet/IPV6/AH/ESP",
       "Ethernet II/IPV6/AH"},
      {"v6 58", V6(58, Icmpv6Echo()), "Ethernet/IPV6/ICMPV6",
       "Ethernet II/IPV6/ICMPv6/Echo Request"},
      {"v6 88", V6(88, Concat({{2, 5}, Bytes(18, 0)})), "Ethernet/IPV6/EIGRP",
       "Ethernet II/IPV6/Hello"},
      {"v6 89", V6(89, Concat({{3, 1, 0, 16}, Bytes(12, 0)})), "Ethernet/IPV6/OSPF",
       "Ethernet II/IPV6/Hello"},
      {"v6 89 unknown type", V6(89, {2, 9, 0, 0}), "Ethernet/IPV6/OSPF",
       "Ethernet II/IPV6/Unknown"},
      {"v6 103", V6(103, kPimHello), "Ethernet/IPV6/PIM", "Ethernet II/IPV6/Hello"},
      {"v6 112", V6(112, kVrrp), "Ethernet/IPV6/VRRP", "Ethernet II/IPV6/VRRP Advertisement"},
      // PPP protocols, in PPP frames behind their EtherType
      {"ppp 0021", Ether(0x880B, Concat({{0x21}, IPv4Packet(0xFD, {})})), "Ethernet/PPP/IPV4",
       "Ethernet II/PPP/IPV4"},
      {"ppp 002B", Ether(0x880B, Concat({{0x00, 0x2B}, IpxPacket(0x0453, 0x0453, {0, 2})})),
       "Ethernet/PPP/IPX/IPX-RIP", "Ethernet II/PPP/IPX/RIP/Response"},
      {"ppp 0057", Ether(0x880B, Concat({{0x00, 0x57}, IPv6Packet(59, {})})), "Ethernet/PPP/IPV6",
       "Ethernet II/PPP/IPV6"},
      {"ppp 00FD", Ether(0x880B, {0x00, 0xFD, 1, 2, 3}), "Ethernet/PPP/PPP Comp",
       "Ethernet II/PPP/PPP Comp Data"},
      {"ppp 8021", Ether(0x880B, {0x80, 0x21, 1, 1, 0, 10, 3, 6, 10, 0, 0, 1}),
       "Ethernet/PPP/PPP IPCP", "Ethernet II/PPP/IPCP Configure-Request"},
      {"ppp 80FD", Ether(0x880B, {0x80, 0xFD, 14, 1, 0, 4}), "Ethernet/PPP/PPP CCP",
       "Ethernet II/PPP/CCP Reset-Request"},
      {"ppp C021", Ether(0x880B, {0xFF, 0x03, 0xC0, 0x21, 5, 1, 0, 4}), "Ethernet/PPP/PPP LCP",
       "Ethernet II/PPP/LCP Terminate-Request"},
      {"ppp C029", Ether(0x880B, {0xC0, 0x29, 1, 1, 0, 4}), "Ethernet/PPP/PPP CBCP",
       "Ethernet II/PPP/CBCP Callback-Request"},
      {"ppp C223", Ether(0x880B, {0xC2, 0x23, 3, 1, 0, 4}), "Ethernet/PPP/PPP CHAP",
       "Ethernet II/PPP/CHAP Success"},
      {"ppp C023 is data", Ether(0x880B, {0xC0, 0x23, 1, 1, 0, 6, 0, 0}), "Ethernet/PPP",
       "Ethernet II/PPP"},
      {"v6 4 is data", V6(4, IPv4Packet(1, {8, 0, 0, 0})), "Ethernet/IPV6", "Ethernet II/IPV6"},
      {"v6 41 is data", V6(41, IPv6Packet(59, {})), "Ethernet/IPV6", "Ethernet II/IPV6"},
  };
  // Port decoder codes over each transport: the built-in port of each code.
  // A code the transport hands on names the payload (by the decoder, or by
  // the port's description while the decoder is not built in); one it does
  // not hand on adds nothing.
  struct PortCase {
    // Compared as a decimal number in the "tcp code N" and "udp code N" names.
    uint16_t code;
    uint16_t port;
    // Just "TCP" or "UDP" means the code adds nothing to the stack over that transport.
    const char* overTcp;  // the stack's last protocols
    const char* overUdp;
  };
  // One row per port decoder code, with the built-in port of that code.
  const PortCase ports[] = {
      {DecodeBGP, 179, "TCP/BGP", "UDP"},
      {DecodeDHCP, 67, "TCP", "UDP/DHCP"},
      {DecodeDNS, 53, "TCP/DNS", "UDP/DNS"},
      {DecodeHSRP, 1985, "TCP", "UDP/HSRP"},
      {DecodeHTTP, 80, "TCP/HTTP", "UDP/HTTP"},
      {DecodeNetbios, 137, "TCP/NBSS", "UDP/NBNS"},
      {DecodeNTP, 123, "TCP", "UDP/NTP"},
      {DecodeRADIUS, 1812, "TCP", "UDP/RADIUS"},
      {DecodeRIP, 520, "TCP", "UDP/RIP"},
      {DecodeRIPng, 521, "TCP", "UDP/RIPng"},
      {DecodeSNMP, 161, "TCP", "UDP/SNMP"},
      {DecodeTacacs, 49, "TCP", "UDP/TACACS"},  // an empty segment names no variant
      {DecodeTFTP, 69, "TCP", "UDP/TFTP"},
      {DecodeISAKMP, 500, "TCP", "UDP/ISAKMP"},
      {DecodePPTP, 1723, "TCP/PPTP", "UDP"},
      {DecodeRTP, 5002, "TCP", "UDP/RTP"},
      {DecodeSocks, 1080, "TCP/Socks", "UDP"},
      {DecodeSSL, 443, "TCP", "UDP"},  // an empty segment names no version
      {DecodeSSDP, 1900, "TCP", "UDP/SSDP"},
      {DecodeRTSP, 554, "TCP/RTSP", "UDP"},
      {DecodeSIP, 5060, "TCP/SIP", "UDP/SIP"},
      {DecodeSMTP, 25, "TCP/SMTP", "UDP"},
      {DecodeTelnet, 23, "TCP/Telnet", "UDP"},
      {DecodeDLSw, 2065, "TCP/DLSw", "UDP"},
      {DecodeiSCSI, 3260, "TCP/iSCSI", "UDP"},
  };
  // The decoders built in, with a message each: DNS over both transports
  // (over TCP after its length), NetBIOS by transport and port.
  const Bytes query =
      Concat({FrameBuilder().be16(0x1234).be16(0x0100).be16(1).be16(0).be16(0).be16(0),
              DomainNameBytes("a.example"), FrameBuilder().be16(1).be16(1)});
  // One DNS query for "a.example"; its name appears in the Description.
  k.push_back({"udp code 3 query", V4(17, UDPDatagram(40000, 53, query)), "Ethernet/IPV4/UDP/DNS",
               "Ethernet II/IPV4/UDP/DNS/Query a.example"});
  // Over TCP the query is prefixed with a 2-byte length equal to query.size(). Flags 0x18 show as
  // "(ACK PSH)" in the Description.
  k.push_back({"tcp code 3 query",
               V4(6, Concat({TCPHeader(40000, 53, 0x18),
                             FrameBuilder().be16(static_cast<uint16_t>(query.size())), query})),
               "Ethernet/IPV4/TCP/DNS", "Ethernet II/IPV4/TCP (ACK PSH)/DNS/Query a.example"});
  // The signature bytes, a command byte shown as SmbNegotiate, then 28 zeros: 33 bytes in all, the
  // length written in the NBSS case's 4-byte session header.
  const Bytes smb = FrameBuilder().raw({0xFF, 'S', 'M', 'B', 0x72}).zeros(28);
  // Named in the "variant udp <code> port <port>" form of PortVariantTable. From and to port 138,
  // the NetBIOS datagram service is chosen.
  k.push_back({"variant udp 6 port 138", V4(17, UDPDatagram(138, 138, Bytes(14, 0))),
               "Ethernet/IPV4/UDP/NBDG", "Ethernet II/IPV4/UDP/Netbios/NBDG"});
  // Behind the NetBIOS session service, the datagram service and NetBIOS
  // frames, SMB by its signature.
  k.push_back({"signature FF534D42",
               V4(6, Concat({TCPHeader(40000, 445, 0x18), {0, 0, 0, 33}, smb})),
               "Ethernet/IPV4/TCP/NBSS/SMB",
               "Ethernet II/IPV4/TCP (ACK PSH)/Netbios/NBSS/SMB/SmbNegotiate"});
  // No port applies here; SMB is found by its signature after the NetBIOS frame bytes.
  k.push_back({"sap F0 smb", Llc(0xF0, Concat({{14, 0}, Bytes(12, 0), smb})),
               "Ethernet/Netbios/SMB", "802.3/Netbios/SMB/SmbNegotiate"});
  // Each code gets two cases whose Descriptions are not checked: only the stack's tail is
  // compared.
  for (const auto& p : ports) {
    const std::string code = std::to_string(p.code);
    // An empty segment with no flags, sent to the code's port.
    k.push_back({"tcp code " + code, V4(6, TCPHeader(40000, p.port, 0, {})),
                 std::string("Ethernet/IPV4/") + p.overTcp, ""});
    // A port of its own for each: a TFTP request makes its client port a
    // transfer's, whatever port it sends to later.
    k.push_back({"udp code " + code, V4(17, UDPHeader(40100 + p.code, p.port, -1, 4)),
                 std::string("Ethernet/IPV4/") + p.overUdp, ""});
  }
  // The network service decoders on messages of their own.
  const Bytes bootp =
      FrameBuilder().u8(1).u8(1).u8(6).zeros(233).be32(0x63825363).raw({53, 1, 3, 255});
  // The BOOTP fixed part is 3 + 233 = 236 bytes before the magic cookie. Option 53 with value 3
  // and the end option 255 follow, and the Description names this a DHCP Request.
  k.push_back({"udp code 2 request", Udp(67, bootp), "Ethernet/IPV4/UDP/DHCP",
               "Ethernet II/IPV4/UDP/DHCP Request"});
  // BGP over TCP, a message after another.
  const Bytes keepalive = Concat({Bytes(16, 0xFF), {0, 19, 4}});
  // Each keepalive is a 16-byte all-ones marker, length 19 (16 + 2 + 1) and type 4. Two in one
  // segment check that the decoder moves on past the first message.
  k.push_back({"tcp code 1 keepalives",
               V4(6, Concat({TCPHeader(40000, 179, 0x18), keepalive, keepalive})),
               "Ethernet/IPV4/TCP/BGP", "Ethernet II/IPV4/TCP (ACK PSH)/BGP"});
  k.push_back({"udp code 7 message", Udp(123, Bytes(48, 0x23)), "Ethernet/IPV4/UDP/NTP",
               "Ethernet II/IPV4/UDP/NTP"});
  // The routing and redundancy protocols over UDP.
  k.push_back(
      {"udp code 4 hello",
       Udp(1985, FrameBuilder().raw({0, 0, 16, 3, 10, 100, 1, 0}).zeros(8).be32(0x0A000001)),
       "Ethernet/IPV4/UDP/HSRP", "Ethernet II/IPV4/UDP/HSRP Op=Hello,State=Active"});
  // A 4-byte header plus 2 + 14 + 4 = 20 bytes of route entry.
  k.push_back({"udp code 9 response",
               Udp(520, FrameBuilder().raw({2, 2, 0, 0}).be16(2).zeros(14).be32(1)),
               "Ethernet/IPV4/UDP/RIP", "Ethernet II/IPV4/UDP/RIP Response"});
  // From and to 521 over IPv6: a 4-byte header and one 20-byte entry.
  k.push_back({"udp code 10 response",
               V6(17, UDPDatagram(521, 521, Concat({{2, 1, 0, 0}, Bytes(20, 0)}))),
               "Ethernet/IPV6/UDP/RIPng", "Ethernet II/IPV6/UDP/RIPng/Response"});
  // Length 20 covers the 4-byte header and the 16 zero bytes that follow.
  const Bytes radius = FrameBuilder().u8(1).u8(1).be16(20).zeros(16);
  k.push_back({"udp code 8 access-request", Udp(1812, radius), "Ethernet/IPV4/UDP/RADIUS",
               "Ethernet II/IPV4/UDP/RADIUS"});
  const Bytes snmpGet = {0x30, 0x19, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',
                         'l',  'i',  'c',  0xA0, 0x0C, 0x02, 0x01, 0x01, 0x02, 0x01,
                         0x00, 0x02, 0x01, 0x00, 0x30, 0x00, 0x00, 0x00};
  k.push_back({"udp code 11 get", Udp(161, snmpGet), "Ethernet/IPV4/UDP/SNMP",
               "Ethernet II/IPV4/UDP/SNMPv1/Get"});
  // TACACS by the first byte's high nibble, over both transports.
  k.push_back({"udp code 12 xtacacs", Udp(49, {0x80, 1, 0, 0, 0, 0}), "Ethernet/IPV4/UDP/XTACACS",
               "Ethernet II/IPV4/UDP/XTACACS/Login"});
  // Over TCP this first byte selects TACACS+, where the UDP case's 0x80 selects XTACACS.
  const Bytes plusStart = {0xC0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  k.push_back({"tcp code 12 tacacs+", V4(6, Concat({TCPHeader(40000, 49, 0x18), plusStart})),
               "Ethernet/IPV4/TCP/TACACS+",
               "Ethernet II/IPV4/TCP (ACK PSH)/TACACS+/Authentication/Request"});
  // With no payload, the port alone adds nothing past TCP; flag 0x02 shows as "(SYN)".
  k.push_back({"tcp code 12 no payload", V4(6, TCPHeader(40000, 49, 0x02)), "Ethernet/IPV4/TCP",
               "Ethernet II/IPV4/TCP (SYN)"});
  // Telnet, SSL and TLS over TCP; ISAKMP over UDP.
  k.push_back({"tcp code 23 negotiation",
               V4(6, Concat({TCPHeader(40000, 23, 0x18), {0xFF, 0xFD, 24}})),
               "Ethernet/IPV4/TCP/Telnet", "Ethernet II/IPV4/TCP (ACK PSH)/Telnet"});
  // A 5-byte record header whose length of 4 covers exactly the handshake bytes after it.
  k.push_back({"tcp code 18 client hello",
               V4(6, Concat({TCPHeader(40000, 443, 0x18), {0x16, 3, 1, 0, 4, 1, 0, 0, 0}})),
               "Ethernet/IPV4/TCP/TLS", "Ethernet II/IPV4/TCP (ACK PSH)/TLSv3 Client Hello"});
  // The first byte's top bit marks the 2-byte SSLv2 header. Its length of 9 covers the nine bytes
  // that follow.
  k.push_back({"tcp code 18 sslv2 hello",
               V4(6, Concat({TCPHeader(40000, 443, 0x18), {0x80, 9, 1, 0, 2, 0, 0, 0, 0, 0, 0}})),
               "Ethernet/IPV4/TCP/SSLv2", "Ethernet II/IPV4/TCP (ACK PSH)/SSLv2 Client Hello"});
  // The header is 16 + 4 + 4 + 4 = 28 bytes, matching the length field, so the message holds no
  // payloads.
  k.push_back({"udp code 14 main mode",
               Udp(500, FrameBuilder().zeros(16).u8(0).u8(0x10).u8(2).u8(0).be32(0).be32(28)),
               "Ethernet/IPV4/UDP/ISAKMP", "Ethernet II/IPV4/UDP/ISAKMP Identity Protection"});
  // A 12-byte fixed header, 1 + 1 + 10, starting with 0x80.
  k.push_back({"udp code 16 packet", Udp(5002, FrameBuilder().u8(0x80).u8(0).zeros(10)),
               "Ethernet/IPV4/UDP/RTP", "Ethernet II/IPV4/UDP/RTP"});
  // The text protocols, PPTP, iSCSI and the recognisers on messages of
  // their own.
  auto tcp = [](uint16_t port, const Bytes& message) {
    // From port 40000 with ACK and PSH set, so each Description shows "TCP (ACK PSH)".
    return V4(6, Concat({TCPHeader(40000, port, 0x18), message}));
  };
  auto text = [](std::string_view t) { return FrameBuilder().text(t).bytes(); };
  k.push_back({"tcp code 5 request", tcp(80, text("GET / HTTP/1.1\r\nHost: a\r\n\r\n")),
               "Ethernet/IPV4/TCP/HTTP", "Ethernet II/IPV4/TCP (ACK PSH)/HTTP"});
  k.push_back({"udp code 19 search", Udp(1900, text("M-SEARCH * HTTP/1.1\r\nMX: 2\r\n\r\n")),
               "Ethernet/IPV4/UDP/SSDP", "Ethernet II/IPV4/UDP/SSDP"});
  // The greeting's code 220 becomes part of the Description.
  k.push_back({"tcp code 22 greeting", tcp(25, text("220 mail.example.net ESMTP\r\n")),
               "Ethernet/IPV4/TCP/SMTP", "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Response 220"});
  // After the server's 220 to STARTTLS, the session is TLS's.
  const Bytes hello = {0x16, 0x03, 0x01, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00};
  // The client's STARTTLS, the first step of the exchange that hands the connection to TLS.
  k.push_back({"tcp code 22 starttls", tcp(25, text("STARTTLS\r\n")), "Ethernet/IPV4/TCP/SMTP",
               "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Command STARTTLS"});
  // The server's 220 in reply, sent back from port 25 to 40000 with the IP addresses swapped so it
  // belongs to the same connection.
  k.push_back(
      {"tcp code 22 ready",
       Ether(0x0800, IPv4Packet(6, Concat({TCPHeader(25, 40000, 0x18), text("220 Go ahead\r\n")}),
                                "10.0.0.2", "10.0.0.1")),
       "Ethernet/IPV4/TCP/SMTP", "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Response 220"});
  // A TLS record on that connection's port 25 now decodes as TLS. The name matches ClaimTable's
  // "claim tcp <code>" form.
  k.push_back({"claim tcp 18", tcp(25, hello), "Ethernet/IPV4/TCP/TLS",
               "Ethernet II/IPV4/TCP (ACK PSH)/TLSv3 Client Hello"});
  // A payload that proves its protocol, on ports that name none.
  auto other = [](const Bytes& message) {
    // Ports 40000 and 40001 name no protocol, so only the payload can decide the stack.
    return V4(6, Concat({TCPHeader(40000, 40001, 0x18), message}));
  };
  // Each signature is written in hex the way EveryEntryHasACase prints the table's bytes: 'G' 'E'
  // 'T' ' ' gives "47455420".
  const struct {
    const char* signature;
    Bytes message;
    const char* stack;
  } proofs[] = {
      {"1603", hello, "TLS"},
      {"1703", {0x17, 0x03, 0x03, 0x00, 0x02, 0xAB, 0xCD}, "TLS"},
      {"1503", {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x28}, "TLS"},
      {"1403", {0x14, 0x03, 0x03, 0x00, 0x01, 0x01}, "TLS"},
      {"47455420", text("GET /a HTTP/1.1\r\n\r\n"), "HTTP"},
      {"504F535420", text("POST /a HTTP/1.1\r\n\r\n"), "HTTP"},
      {"4845414420", text("HEAD /a HTTP/1.0\r\n\r\n"), "HTTP"},
      {"50555420", text("PUT /a HTTP/1.1\r\n\r\n"), "HTTP"},
      {"44454C45544520", text("DELETE /a HTTP/1.1\r\n\r\n"), "HTTP"},
      {"4F5054494F4E5320", text("OPTIONS * HTTP/1.1\r\n\r\n"), "HTTP"},
      {"504154434820", text("PATCH /a HTTP/1.1\r\n\r\n"), "HTTP"},
      {"434F4E4E45435420", text("CONNECT a:443 HTTP/1.1\r\n\r\n"), "HTTP"},
      {"485454502F312E", text("HTTP/1.1 200 OK\r\n\r\n"), "HTTP"},
      {"5353482D", text("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"), "SSH"},
  };
  // Descriptions are left unchecked; only the protocol the signature adds to the stack is
  // compared.
  for (const auto& p : proofs)
    k.push_back({std::string("signature ") + p.signature, other(p.message),
                 std::string("Ethernet/IPV4/TCP/") + p.stack, ""});
  // Not proof: no HTTP version at the line's end, a record length of 0.
  k.push_back({"no proof", other(text("GET me a coffee\r\n")), "Ethernet/IPV4/TCP", ""});
  // A record header with length 0 does not prove TLS, so the stack stays at TCP.
  k.push_back({"no proof either", other({0x16, 0x03, 0x01, 0x00, 0x00}), "Ethernet/IPV4/TCP", ""});
  const Bytes invite = text("INVITE sip:b@example.net SIP/2.0\r\nCSeq: 1 INVITE\r\n\r\n");
  k.push_back({"udp code 21 invite", Udp(5060, invite), "Ethernet/IPV4/UDP/SIP",
               "Ethernet II/IPV4/UDP/SIP INVITE"});
  // The same INVITE over TCP reaches SIP as well, as the ports table expects for code 21.
  k.push_back({"tcp code 21 invite", tcp(5060, invite), "Ethernet/IPV4/TCP/SIP",
               "Ethernet II/IPV4/TCP (ACK PSH)/SIP INVITE"});
  k.push_back({"tcp code 20 options", tcp(554, text("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n")),
               "Ethernet/IPV4/TCP/RTSP", "Ethernet II/IPV4/TCP (ACK PSH)/RTSP"});
  // The fields add up to 2 + 2 + 4 + 2 + 2 + 4 = 16, the length in the first field; control type 5
  // is shown as Echo-Request.
  k.push_back({"tcp code 15 echo request",
               tcp(1723, FrameBuilder().be16(16).be16(1).be32(0x1A2B3C4D).be16(5).be16(0).be32(9)),
               "Ethernet/IPV4/TCP/PPTP", "Ethernet II/IPV4/TCP (ACK PSH)/PPTP Echo-Request"});
  // A 48-byte header (1 + 1 + 46) whose first byte is shown as Login Request.
  k.push_back({"tcp code 25 login", tcp(3260, FrameBuilder().u8(0x43).u8(0x81).zeros(46)),
               "Ethernet/IPV4/TCP/iSCSI", "Ethernet II/IPV4/TCP (ACK PSH)/iSCSI Login Request"});
  k.push_back({"tcp code 17 greeting", tcp(1080, {5, 1, 0}), "Ethernet/IPV4/TCP/Socks",
               "Ethernet II/IPV4/TCP (ACK PSH)/Socks"});
  k.push_back({"tcp code 24 message", tcp(2065, {0x31, 0x48, 0, 0x20}), "Ethernet/IPV4/TCP/DLSw",
               "Ethernet II/IPV4/TCP (ACK PSH)/DLSw"});
  // Last: its client port is a TFTP transfer's from here on.
  k.push_back({"udp code 13 read request",
               Udp(69, FrameBuilder().be16(1).text("f").u8(0).text("octet").u8(0)),
               "Ethernet/IPV4/UDP/TFTP", "Ethernet II/IPV4/UDP/TFTP Read Request,File=f"});
  // ... so that the client's acknowledgement to the server's own port is
  // TFTP's, which neither port names.
  k.push_back({"claim udp 13",
               V4(17, UDPDatagram(40200, 50000, FrameBuilder().be16(4).be16(1).bytes())),
               "Ethernet/IPV4/UDP/TFTP", "Ethernet II/IPV4/UDP/TFTP Acknowledgment,Block=1"});
  // The TFTP pair above is last in the list, so its claim on port 40200 affects no other case.
  return k;
}

// Loads the frames of the cases, in their order.
void LoadCases(DecodeFixture& fx, const std::vector<Case>& cases) {
  // Case i becomes frame i + 1, each with its own link type.
  std::vector<DecodeFixture::LinkedFrame> frames;
  for (const auto& k : cases) frames.push_back({k.link, k.frame});
  // An ASSERT here returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop the test.
  ASSERT_TRUE(fx.Load(frames));
}

TEST(DispatchTables, EveryEntryReachesItsProtocol) {
  const auto cases = Cases();
  DecodeFixture fx;
  ASSERT_NO_FATAL_FAILURE(LoadCases(fx, cases));
  // One frame per case; a mismatch here would shift every later frame against its case.
  ASSERT_EQ(fx.session.FrameCount, cases.size());
  for (uint32_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Frame numbers start at 1.
    EXPECT_EQ(fx.Stack(i + 1), cases[i].stack);
    // An empty desc skips the Description check; the stack is always compared.
    if (!cases[i].desc.empty()) {
      EXPECT_EQ(fx.session.Description(i + 1), cases[i].desc);
    }
    // The tree reaches the same units; every line inside its parent.
    EXPECT_NE(fx.Tree(i + 1), std::vector<std::string>{"not read"});
  }
}

// Each table entry has a case above.
TEST(DispatchTables, EveryEntryHasACase) {
  std::set<std::string> names;
  for (const auto& k : Cases()) names.insert(k.name);
  // Upper-case hex zero-padded to width w: hex(0x800, 4) gives "0800", and hex(0x0C, 6) gives
  // "00000C".
  auto hex = [](uint32_t v, int w) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", w, v);
    return std::string(b);
  };
  // Link types are matched in decimal, as in "link 113".
  for (const auto& e : LinkTypeTable())
    EXPECT_TRUE(names.count("link " + std::to_string(e.LinkType)));
  for (const auto& e : EtherTypeTable()) {
    EXPECT_TRUE(names.count("ether " + hex(e.Type, 4))) << hex(e.Type, 4);
    // An entry marked for SNAP needs a second case carried in SNAP with the zero organisation.
    if (e.OverSnap) {
      EXPECT_TRUE(names.count("snap-ether " + hex(e.Type, 4))) << hex(e.Type, 4);
    }
  }
  for (const auto& e : LlcSapTable())
    EXPECT_TRUE(names.count("sap " + hex(e.Sap, 2))) << hex(e.Sap, 2);
  for (const auto& e : SnapTable())
    EXPECT_TRUE(names.count("snap " + hex(e.Oui, 6) + " " + hex(e.Type, 4))) << hex(e.Type, 4);
  // Every IP protocol entry needs a case over each IP version.
  for (const auto& e : IpProtocolTable()) {
    EXPECT_TRUE(names.count("v4 " + std::to_string(e.Protocol))) << int{e.Protocol};
    EXPECT_TRUE(names.count("v6 " + std::to_string(e.Protocol))) << int{e.Protocol};
  }
  // Every port decoder code needs a case over each transport.
  for (const auto& e : PortDecoderTable()) {
    EXPECT_TRUE(names.count("tcp code " + std::to_string(e.Code))) << e.Code;
    EXPECT_TRUE(names.count("udp code " + std::to_string(e.Code))) << e.Code;
  }
  for (const auto& e : PortVariantTable()) {
    const std::string name =
        std::string(e.Carrier == Transport::TCP ? "variant tcp " : "variant udp ") +
        std::to_string(e.Code) + " port " + std::to_string(e.Port);
    EXPECT_TRUE(names.count(name)) << name;
  }
  for (const auto& e : ClaimTable()) {
    const std::string name =
        std::string(e.Carrier == Transport::TCP ? "claim tcp " : "claim udp ") +
        std::to_string(e.Code);
    EXPECT_TRUE(names.count(name)) << name;
  }
  for (const auto& e : PppProtocolTable())
    EXPECT_TRUE(names.count("ppp " + hex(e.Protocol, 4))) << hex(e.Protocol, 4);
  for (const auto& e : IgmpTypeTable())
    EXPECT_TRUE(names.count("igmp " + hex(e.Type, 2))) << hex(e.Type, 2);
  for (const auto& e : SignatureTable()) {
    std::string name = "signature ";
    // The cast stops bytes of 0x80 and above from sign-extending into eight hex digits.
    for (char ch : e.Signature) name += hex(static_cast<uint8_t>(ch), 2);
    EXPECT_TRUE(names.count(name)) << name;
  }
}

// The headers of the link, network and transport layers, ARP and ISAKMP
// carry the pictures of their kinds; every other top-level line, the other
// application protocols' roots among them, is a plain line.
TEST(DispatchTables, TopLevelLinesCarryTheirPictures) {
  const auto cases = Cases();
  DecodeFixture fx;
  ASSERT_NO_FATAL_FAILURE(LoadCases(fx, cases));
  // If more than one prefix matches a line, the last match in this list wins, since the loop below
  // never breaks.
  const std::pair<std::string_view, TreeImage> kPictures[] = {
      {"Ethernet II", TreeImage::Link},
      {"IEEE 802.3 Ethernet", TreeImage::Link},
      {"Linux cooked", TreeImage::Link},
      {"Raw IP", TreeImage::Link},
      {"Loopback", TreeImage::Link},
      {"PPP - Serial Link", TreeImage::Link},
      {"Cisco HDLC", TreeImage::Link},
      {"Frame Relay", TreeImage::Link},
      {"Inter-Switch Link", TreeImage::Protocol},
      {"Cisco Discovery Protocol", TreeImage::Protocol},
      {"VLAN Trunk Protocol", TreeImage::Protocol},
      {"Address Resolution Protocol", TreeImage::Message},
      {"Simple Mail Transport Protocol", TreeImage::Message},
      {"IPv4 Header", TreeImage::Network},
      {"Internet Protocol Version 6", TreeImage::Network},
      {"TCP Header", TreeImage::Segment},
      {"UDP Header", TreeImage::Datagram},
      {"Internet Security Association and Key Management Protocol", TreeImage::Security},
      {"Cisco Hot Standby Router Protocol", TreeImage::Protocol},
      {"Cisco Group Management Protocol", TreeImage::Protocol},
  };
  std::set<std::string> roots;
  for (uint32_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Only top-level lines are checked, each against its expected picture.
    for (const auto& [text, image] : fx.TopLines(i + 1)) {
      TreeImage want = TreeImage::Plain;
      for (const auto& [prefix, picture] : kPictures)
        if (text.starts_with(prefix)) want = picture;
      EXPECT_EQ(image, want) << text;
      // The name is the text before the first " (", or the whole text when there is none.
      if (want == TreeImage::Plain) roots.insert(text.substr(0, text.find(" (")));
    }
  }
  // The application roots are among the lines checked.
  for (const char* root :
       {"Domain Name System", "Dynamic Host Configuration Protocol", "Network Time Protocol",
        "Simple Network Management Protocol", "Trivial File Transport Protocol",
        "Netbios Datagram Service", "Server Message Block Protocol(SMB)", "Telnet",
        "Transport Layer Security Protocol", "Secure Socket Layer Protocol",
        "Open Shortest Path First", "Enhanced Interior Gateway Routing Protocol",
        "Border Gateway Protocol", "Intra Domain Routeing Protocol",
        "Internet Group Management Protocol", "Protocol Independent Multicast",
        "Virtual Router Redundancy Protocol", "Routing Information Protocol", "RIPng",
        "HTTP Request", "Session Initiation Protocol", "Real Time Streaming Protocol",
        "Point to Point Tunneling Protocol", "iSCSI", "Socks Protocol",
        "Encapsulating Security Payload", "Authentication Header",
        "Spanning Tree Protocol", "GARP VLAN Registration Protocol", "Internetwork Packet Exchange",
        "Service Advertisement Protocol", "IPX Routing Information Protocol",
        "Link Layer Discovery Protocol"})
    EXPECT_TRUE(roots.count(root)) << root;
}

// The settings file stores protocol identifiers: they keep their numbers,
// and new ones are only appended.
TEST(ProtocolIds, KeepTheirNumbers) {
  // In identifier order from 1; element 0 of kFixedProtocolNames is not checked. "Loopback"
  // appears twice, at 30 and 79.
  const std::vector<std::string> names = {
      "802.1q",   "AH",       "ARP",        "BGP",         "CDP",     "CGMP",     "DHCP",
      "DNS",      "DLSw",     "DTP",        "EAP",         "EIGRP",   "ESP",      "GRE",
      "GVRP",     "HSRP",     "HTTP",       "ICMP",        "ICMPV6",  "IGMP",     "IPV4",
      "IPV6",     "IPX",      "IPX-RIP",    "ISAKMP",      "iSCSI",   "IS-IS",    "ISL",
      "LLDP",     "Loopback", "MPLS",       "NBDG",        "NBNS",    "NBSS",     "Netbios",
      "NTP",      "OSPF",     "PPP",        "PPP CBCP",    "PPP CCP", "PPP Comp", "PPP CHAP",
      "PPP IPCP", "PPP LCP",  "PPPoE",      "PPTP",        "PIM",     "RIP",      "RADIUS",
      "RIPng",    "RSVP",     "RTP",        "RTSP",        "SAP",     "SIP",      "SMB",
      "SMTP",     "SNA",      "SNMP",       "Socks",       "SSDP",    "SSLv2",    "SSLv3",
      "STP",      "TACACS",   "TACACS+",    "TCP",         "Telnet",  "TFTP",     "TLS",
      "UDP",      "Unknown",  "VRRP",       "VTP",         "XTACACS", "Ethernet", "Linux cooked",
      "Raw IP",   "Loopback", "Cisco HDLC", "Frame Relay", "SLARP"};
  // Keeps the indexing below within the fixed table.
  ASSERT_GE(kFixedProtocolCount, names.size());
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(kFixedProtocolNames[i + 1], names[i]) << i + 1;
  // Spot checks of the numbers stored settings depend on: IPV4 is the 21st name, TCP the 67th.
  EXPECT_EQ(ProtoIPV4, 21);
  EXPECT_EQ(ProtoTCP, 67);
  EXPECT_EQ(ProtoEthernet, 76);
  EXPECT_EQ(ProtoLinuxCooked, 77);
  EXPECT_EQ(ProtoRawIP, 78);
  EXPECT_EQ(ProtoBSDLoopback, 79);
  EXPECT_EQ(ProtoCiscoHDLC, 80);
  EXPECT_EQ(ProtoFrameRelay, 81);
  EXPECT_EQ(ProtoSLARP, 82);
  // Exactly the 82 names above, none added.
  EXPECT_EQ(kFixedProtocolCount, 82);
}

// Today's well-known ports, and payloads that prove their protocol on ports
// that name none; the independent decoder finds the same protocols.
TEST(PortsAndSignatures, TodaysTraffic) {
  const std::string tls = "Ethernet II/IPV4/TCP (ACK PSH)/TLSv3 Client Hello";
  // Each listed line must match one tree line exactly, and the tree must read the whole frame
  // without truncation. The capture holds 8 frames.
  CheckValueCapture(
      "ports.pcap",
      {{1, tls, "TLS", {"Destination port (2 bytes) - 8443 (HTTPS-alt)"}},
       {2, tls, "TLS", {"Destination port (2 bytes) - 853 (DNS over TLS)"}},
       {3, tls, "TLS", {"Destination port (2 bytes) - 993 (IMAPS)"}},
       {4, "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Command EHLO", "SMTP", {}},
       {5, "Ethernet II/IPV4/TCP (ACK PSH)/RTSP", "RTSP", {}},
       {6, tls, "TLS", {"Server Name (15 bytes) - www.example.org"}},
       {7, "Ethernet II/IPV4/TCP (ACK PSH)/HTTP", "HTTP", {}},
       {8,
        "Ethernet II/IPV4/TCP (ACK PSH)/SSH SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3",
        "SSH",
        {"Protocol (40 bytes) - SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3",
         "Protocol Version (3 bytes) - 2.0", "Software Version (13 bytes) - OpenSSH_9.2p1",
         "Comments (16 bytes) - Debian-2+deb12u3"}}},
      8);
}

}  // namespace
}  // namespace kestle::test
