#!/bin/sh
# Writes retrans.pcap (scapy: a connection with a retransmission, segments
# out of order and a segment the capture lost), encap.pcap (connections in
# 802.1q, MPLS, GRE, PPPoE and IPv6, then two in 802.1ad and IP in IP,
# which Kestle does not decode), encap-cooked.pcap and encap-raw.pcap
# (Linux cooked and raw IP) and, for every TCP stream of them and of
# ../captures/mixed.pcap that Kestle decodes, the stream as tshark's
# "follow,tcp,raw" prints it: NAME.STREAM.FRAME.follow (FRAME: the stream's
# first frame), with "0 HEX" lines for the bytes of the first frame's
# sender and "1 HEX" for the other end. Run from this folder; needs tshark
# and python3-scapy.
set -e
/usr/bin/python3 - <<'PY'
from scapy.all import Ether, IP, TCP, wrpcap
c, s = "192.168.7.10", "192.168.7.20"
def seg(src, sport, dst, dport, seq, ack, flags, data=b""):
    return Ether(src="02:00:00:00:00:01" if src == c else "02:00:00:00:00:02",
                 dst="02:00:00:00:00:02" if src == c else "02:00:00:00:00:01") / \
        IP(src=src, dst=dst) / TCP(sport=sport, dport=dport, seq=seq, ack=ack, flags=flags) / data
C = lambda seq, ack, flags, data=b"": seg(c, 51000, s, 8000, seq, ack, flags, data)
S = lambda seq, ack, flags, data=b"": seg(s, 8000, c, 51000, seq, ack, flags, data)
p = [C(1000, 0, "S"), S(7000, 1001, "SA"), C(1001, 7001, "A"),
     C(1001, 7001, "PA", b"PUT /file HTTP/1.1\r\n"),
     C(1001, 7001, "PA", b"PUT /file HTTP/1.1\r\n"),          # retransmission
     C(1041, 7001, "PA", b"Content-Length: 10\r\n"),          # out of order
     C(1021, 7001, "PA", b"Host: example.test\r\n"),
     C(1061, 7001, "PA", b"\r\n0123456789"),
     S(7001, 1073, "PA", b"HTTP/1.1 100 Continue\r\n\r\n"),
     S(7042, 1073, "PA", b"Server: test\r\n\r\n"),             # bytes 7026..7041 lost
     C(1073, 7058, "A"),
     S(7058, 1073, "FA"), C(1073, 7059, "FA"), S(7059, 1074, "A")]
t = 1700000000.0
for i, x in enumerate(p):
    x.time = t + i * 0.01
wrpcap("retrans.pcap", p)
PY
/usr/bin/python3 - <<'PY'
from scapy.all import (Ether, IP, IPv6, TCP, GRE, Dot1Q, Dot1AD, PPPoE, PPP, CookedLinux, wrpcap, Raw)
from scapy.contrib.mpls import MPLS
c, s = "192.168.8.10", "192.168.8.20"
c6, s6 = "2001:db8::10", "2001:db8::20"
def conv(wrap, sport, v6=False):
    a, b = (c6, s6) if v6 else (c, s)
    L3 = IPv6 if v6 else IP
    def seg(fromc, seq, ack, flags, data=b""):
        src, dst = (a, b) if fromc else (b, a)
        sp, dp = (sport, 8080) if fromc else (8080, sport)
        return wrap(L3(src=src, dst=dst) / TCP(sport=sp, dport=dp, seq=seq, ack=ack, flags=flags) / data, fromc)
    C = lambda *x: seg(True, *x)
    S = lambda *x: seg(False, *x)
    return [C(100, 0, "S"), S(900, 101, "SA"), C(101, 901, "A"),
            C(101, 901, "PA", b"GET /a HTTP/1.1\r\n"),
            C(118, 901, "PA", b"Host: x\r\n\r\n"),
            C(101, 901, "PA", b"GET /a HTTP/1.1\r\n"),          # retransmission
            S(901, 129, "PA", b"HTTP/1.1 200 OK\r\n"),
            S(936, 129, "PA", b"\r\nbody"),                      # out of order
            S(918, 129, "PA", b"Length: 2\r\n\r\n"[:18]),
            C(129, 942, "FA"), S(942, 130, "FA"), C(130, 943, "A")]
M1 = lambda fromc: "02:00:00:00:00:01" if fromc else "02:00:00:00:00:02"
M2 = lambda fromc: "02:00:00:00:00:02" if fromc else "02:00:00:00:00:01"
eth = lambda p, fc, **k: Ether(src=M1(fc), dst=M2(fc), **k)
vlan = lambda p, fc: eth(p, fc) / Dot1Q(vlan=10) / p
mpls = lambda p, fc: eth(p, fc, type=0x8847) / MPLS(label=100, s=1, ttl=64) / p
gre = lambda p, fc: eth(p, fc) / IP(src="10.9.0.1" if fc else "10.9.0.2", dst="10.9.0.2" if fc else "10.9.0.1") / GRE(proto=0x0800) / p
pppoe = lambda p, fc: eth(p, fc) / PPPoE(sessionid=7) / PPP(proto=0x0021) / p
plain6 = lambda p, fc: eth(p, fc) / p
qinq = lambda p, fc: eth(p, fc) / Dot1AD(vlan=20) / Dot1Q(vlan=10) / p
ipip = lambda p, fc: eth(p, fc) / IP(src="10.9.0.1" if fc else "10.9.0.2", dst="10.9.0.2" if fc else "10.9.0.1", proto=4) / p
pk = conv(vlan, 52001) + conv(mpls, 52002) + conv(gre, 52003) + conv(pppoe, 52004) + conv(plain6, 52005, True) + conv(qinq, 52006) + conv(ipip, 52007)
t = 1700000100.0
for i, x in enumerate(pk): x.time = t + i * 0.01
wrpcap("encap.pcap", pk)
ck = conv(lambda p, fc: CookedLinux(pkttype=0 if not fc else 4, lladdrtype=1, lladdrlen=6, src=bytes.fromhex("020000000001" if fc else "020000000002") + b"\0\0", proto=0x0800) / p, 52008)
for i, x in enumerate(ck): x.time = t + i * 0.01
wrpcap("encap-cooked.pcap", ck, linktype=113)
rw = conv(lambda p, fc: p, 52009)
for i, x in enumerate(rw): x.time = t + i * 0.01
wrpcap("encap-raw.pcap", rw, linktype=101)
PY
for cap in retrans.pcap encap.pcap encap-cooked.pcap encap-raw.pcap ../captures/mixed.pcap; do
  name=$(basename "$cap")
  rm -f "$name".*.follow
  tshark -r "$cap" -Y "tcp && !icmp && !ieee8021ad && !(ip.proto == 4)" -T fields -e tcp.stream -e frame.number -e ip.src -e ipv6.src \
         -e tcp.srcport -E separator=' ' 2>/dev/null |
  awk '!seen[$1]++ { n = split($3, a, ","); src = a[n]   # the innermost header
                     print $1, $2, (index(src, ":") ? "[" src "]" : src), $4 }' |
  while read -r stream frame src sport; do
    tshark -r "$cap" -q -z "follow,tcp,raw,$stream" 2>/dev/null |
    /usr/bin/python3 -c '
import re, sys
me = sys.argv[1]
swap = False
for line in sys.stdin:
    line = line.rstrip("\n")
    if line.startswith("Node 0: "):
        swap = line[8:] != me
    if not line or line[0] in "=FN":
        continue
    node = 1 if line.startswith("\t") else 0
    data = line.lstrip("\t")
    # A gap, "[N bytes missing in capture file]", is no payload.
    if re.fullmatch(rb"\[\d+ bytes missing in capture file\]\x00?", bytes.fromhex(data)):
        continue
    print(node ^ swap, data)
' "$src:$sport" > "$name.$stream.$frame.follow"
  done
done
# fragments.pcap: a UDP datagram in four IPv4 fragments, an ICMPv6 echo in
# three IPv6 fragments, and a whole UDP datagram.
/usr/bin/python3 - <<'PY'
from scapy.all import Ether, IP, IPv6, UDP, ICMPv6EchoRequest, IPv6ExtHdrFragment, fragment, fragment6, wrpcap
e = lambda: Ether(src="02:00:00:00:00:01", dst="02:00:00:00:00:02")
v4 = fragment(IP(src="10.1.0.1", dst="10.1.0.2", id=0x1234) / UDP(sport=4000, dport=5000) / (b"a" * 2992), fragsize=1000)
v6 = fragment6(IPv6(src="2001:db8::1", dst="2001:db8::2") / IPv6ExtHdrFragment(id=0xABCD) /
               ICMPv6EchoRequest(id=1, seq=1, data=b"b" * 2400), 1000)
p = [e() / x for x in v4] + [e() / x for x in v6] + \
    [e() / IP(src="10.1.0.1", dst="10.1.0.2") / UDP(sport=4001, dport=5001) / b"whole"]
for i, x in enumerate(p):
    x.time = 1700000200.0 + i * 0.01
wrpcap("fragments.pcap", p)
PY
