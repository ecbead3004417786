#!/usr/bin/python3
"""Writes routing.pcap: routing and redundancy protocol frames that the
mixed capture lacks (IS-IS sequence-number PDUs and point-to-point hellos,
PIM join/prune, register and register-stop, CGMP, RIPv1, IGMP over IPv6,
...), built with scapy. Deterministic: fixed times, no random fields.

    /usr/bin/python3 tests/data/routing/make-routing.py
"""
import logging
import os
import struct

logging.getLogger("scapy.runtime").setLevel(logging.ERROR)

from scapy.all import (  # noqa: E402
    Ether, Dot3, LLC, SNAP, IP, IPv6, UDP, Raw, RIP, RIPEntry, VRRP, HSRP, wrpcap,
)
from scapy.contrib.isis import (  # noqa: E402
    ISIS_CommonHdr, ISIS_P2P_Hello, ISIS_L1_CSNP, ISIS_L2_PSNP, ISIS_L1_LSP, ISIS_AreaTlv,
    ISIS_AreaEntry, ISIS_LspEntryTlv, ISIS_LspEntry, ISIS_IsReachabilityTlv,
    ISIS_IsReachabilityEntry, ISIS_InternalIpReachabilityTlv, ISIS_IpReachabilityEntry,
    ISIS_ProtocolsSupportedTlv, ISIS_IpInterfaceAddressTlv,
)
from scapy.contrib.pim import (  # noqa: E402
    PIMv2Hdr, PIMv2Hello, PIMv2HelloHoldtime, PIMv2HelloStateRefresh,
    PIMv2HelloStateRefreshValue, PIMv2JoinPrune, PIMv2GroupAddrs, PIMv2JoinAddrs,
    PIMv2PruneAddrs,
)
from scapy.contrib.igmp import IGMP  # noqa: E402
from scapy.contrib.igmpv3 import IGMPv3, IGMPv3mr, IGMPv3gr  # noqa: E402

R1 = "00:1f:6c:11:00:01"
R2 = "00:1f:6c:11:00:02"
ALL_L1 = "01:80:c2:00:00:14"
ALL_L2 = "01:80:c2:00:00:15"
T0 = 1615713600


def isis(dst, pdu):
    return Dot3(src=R1, dst=dst) / LLC(dsap=0xFE, ssap=0xFE, ctrl=3) / ISIS_CommonHdr() / pdu


def cgmp(kind, count, pairs):
    body = struct.pack(">BHB", 0x10 | kind, 0, count)
    for group, source in pairs:
        body += bytes.fromhex(group.replace(":", "")) + bytes.fromhex(source.replace(":", ""))
    return (Dot3(src=R1, dst="01:00:0c:dd:dd:dd") / LLC(dsap=0xAA, ssap=0xAA, ctrl=3) /
            SNAP(OUI=0x00000C, code=0x2001) / Raw(body))


def build():
    frames = []
    # IS-IS: point-to-point hello, L1 CSNP with two LSP entries and an
    # authentication TLV after them, L2 PSNP, an L1 LSP with IS and IP
    # reachability.
    frames.append(isis(ALL_L2, ISIS_P2P_Hello(
        circuittype="L1+L2", sourceid="1921.6801.0254", holdingtime=27, localcircuitid=5,
        tlvs=[ISIS_AreaTlv(areas=[ISIS_AreaEntry(areaid="49.0001"),
                                  ISIS_AreaEntry(areaid="49.0002.0003")]),
              ISIS_ProtocolsSupportedTlv(nlpids=["IPv4", "IPv6"]),
              ISIS_IpInterfaceAddressTlv(addresses=["10.90.1.1", "10.90.2.1"])])))
    frames.append(isis(ALL_L1, ISIS_L1_CSNP(
        sourceid="1921.6801.0253.00", startlspid="0000.0000.0000.00-00",
        endlspid="ffff.ffff.ffff.ff-ff",
        tlvs=[ISIS_LspEntryTlv(entries=[
            ISIS_LspEntry(lifetime=1199, lspid="1921.6801.0253.00-00", seqnum=0x1D,
                          checksum=0x7A67),
            ISIS_LspEntry(lifetime=845, lspid="1921.6801.0254.01-00", seqnum=0x102,
                          checksum=0x1234)]),
              ISIS_ProtocolsSupportedTlv(nlpids=["IPv4"])])))
    frames.append(isis(ALL_L2, ISIS_L2_PSNP(
        sourceid="1921.6801.0254.00",
        tlvs=[ISIS_LspEntryTlv(entries=[
            ISIS_LspEntry(lifetime=0, lspid="1921.6801.0253.00-01", seqnum=7,
                          checksum=0xBEEF)])])))
    frames.append(isis(ALL_L1, ISIS_L1_LSP(
        lifetime=900, lspid="1921.6801.0254.00-00", seqnum=0x20, typeblock="L1",
        tlvs=[ISIS_IsReachabilityTlv(neighbours=[
            ISIS_IsReachabilityEntry(defmetric=10, delmetric=0x80, expmetric=0x80,
                                     errmetric=0x80, neighbourid="1921.6801.0253.01"),
            ISIS_IsReachabilityEntry(defmetric=0x40 | 20, delmetric=5, expmetric=0x80,
                                     errmetric=0x80, neighbourid="1921.6801.0255.00")]),
              ISIS_InternalIpReachabilityTlv(entries=[
                  ISIS_IpReachabilityEntry(defmetric=10, ipaddress="10.90.0.0",
                                           subnetmask="255.255.255.0"),
                  ISIS_IpReachabilityEntry(defmetric=0x40 | 3, ipaddress="172.16.0.0",
                                           subnetmask="255.240.0.0")])])))
    # CGMP join of two groups, leave of none.
    frames.append(cgmp(0, 2, [("01:00:5e:01:02:03", "00:11:22:33:44:55"),
                              ("01:00:5e:00:00:fb", "00:11:22:33:44:66")]))
    frames.append(cgmp(1, 0, []))
    # PIM: join/prune with one group, a join and a prune; register;
    # register-stop; a hello with state refresh.
    ip = dict(src="192.168.10.253", dst="224.0.0.13", ttl=1, proto=103, id=1)
    frames.append(Ether(src=R1, dst="01:00:5e:00:00:0d") / IP(**ip) / PIMv2Hdr(type=3) /
                  PIMv2JoinPrune(up_neighbor_ip="192.168.10.254", holdtime=210, jp_ips=[
                      PIMv2GroupAddrs(gaddr="239.1.2.3", join_ips=[
                          PIMv2JoinAddrs(src_ip="198.51.100.10", sparse=1, wildcard=0, rpt=0)],
                          prune_ips=[PIMv2PruneAddrs(src_ip="198.51.100.11", sparse=1,
                                                     wildcard=0, rpt=1)])]))
    ip["dst"] = "10.0.0.1"
    frames.append(Ether(src=R1, dst=R2) / IP(**ip) / PIMv2Hdr(type=1) /
                  Raw(struct.pack(">I", 0x40000000) + bytes(IP(src="198.51.100.10",
                                                               dst="239.1.2.3", id=2) /
                                                            UDP(sport=5000, dport=5000))))
    frames.append(Ether(src=R2, dst=R1) / IP(**ip) / PIMv2Hdr(type=2) /
                  Raw(bytes.fromhex("01000020" "EF010203" "0100" "C633640A")))
    ip["dst"] = "224.0.0.13"
    frames.append(Ether(src=R1, dst="01:00:5e:00:00:0d") / IP(**ip) / PIMv2Hdr(type=0) /
                  PIMv2Hello(option=[PIMv2HelloHoldtime(holdtime=105),
                                     PIMv2HelloStateRefresh(value=[
                                         PIMv2HelloStateRefreshValue(version=1, interval=60)])]))
    # PIM and IGMP over IPv6.
    frames.append(Ether(src=R1, dst="33:33:00:00:00:0d") /
                  IPv6(src="fe80::21f:6cff:fe11:1", dst="ff02::d", hlim=1, nh=103) /
                  PIMv2Hdr(type=0) / PIMv2Hello(option=[PIMv2HelloHoldtime(holdtime=105)]))
    frames.append(Ether(src=R1, dst="33:33:00:00:00:01") /
                  IPv6(src="fe80::21f:6cff:fe11:1", dst="ff02::1", hlim=1, nh=2) /
                  IGMP(type=0x11, mrcode=100, gaddr="0.0.0.0"))
    # IGMPv3 report with a record carrying auxiliary data (one word).
    frames.append(Ether(src=R2, dst="01:00:5e:00:00:16") /
                  IP(src="192.168.10.23", dst="224.0.0.22", ttl=1, id=3) /
                  IGMPv3(type=0x22) / IGMPv3mr(records=[
                      IGMPv3gr(rtype=5, maddr="232.1.1.2", srcaddrs=["198.51.100.12"],
                               auxdlen=1)]) / Raw(b"\xde\xad\xbe\xef"))
    # RIPv1 request for the whole table; VRRP master with two addresses and
    # a password; HSRP advertise of 16 bytes.
    frames.append(Ether(src=R2, dst="ff:ff:ff:ff:ff:ff") /
                  IP(src="192.168.10.23", dst="192.168.10.255", ttl=1, id=4) /
                  UDP(sport=520, dport=520) / RIP(cmd=1, version=1) / RIPEntry(AF=0, metric=16))
    frames.append(Ether(src="00:00:5e:00:01:0b", dst="01:00:5e:00:00:12") /
                  IP(src="192.168.10.252", dst="224.0.0.18", ttl=255, proto=112, id=5) /
                  VRRP(version=2, vrid=11, priority=255, adv=3, authtype=1,
                       addrlist=["192.168.10.1", "192.168.10.2"], auth1=0x73656372,
                       auth2=0x65740000))
    frames.append(Ether(src="00:00:0c:07:ac:02", dst="01:00:5e:00:00:02") /
                  IP(src="192.168.10.252", dst="224.0.0.2", ttl=1, id=6) /
                  UDP(sport=1985, dport=1985) / Raw(bytes.fromhex("00030000000000000000000000000000")))
    for i, f in enumerate(frames):
        f.time = T0 + i
    return frames


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    wrpcap(os.path.join(here, "routing.pcap"), build())
