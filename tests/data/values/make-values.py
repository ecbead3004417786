#!/usr/bin/python3
"""Writes the small captures of tests/data/values, one per subject, built
with scapy as today's equipment sends them: NetBIOS frames in LLC I-frames,
BGP with four-octet AS numbers, RIPv2 authentication, ... Deterministic:
fixed times, no random fields.

    /usr/bin/python3 tests/data/values/make-values.py
"""
import logging
import os
import struct

logging.getLogger("scapy.runtime").setLevel(logging.ERROR)

from scapy.all import (  # noqa: E402
    Ether, Dot3, LLC, IP, IPv6, TCP, UDP, Raw, VRRP, VRRPv3, wrpcap,
)

HERE = os.path.dirname(os.path.abspath(__file__))
T0 = 1615713600
A = "00:1f:6c:11:00:01"
B = "00:1f:6c:11:00:02"


def write(name, frames, linktype=None):
    for i, f in enumerate(frames):
        f.time = T0 + i
    path = os.path.join(HERE, name)
    if linktype is None:
        wrpcap(path, frames)
    else:
        wrpcap(path, frames, linktype=linktype)


def smb_negotiate():
    header = (b"\xffSMB" + bytes([0x72]) + bytes(4) + bytes([0x18]) +
              struct.pack("<H", 0xC853) + bytes(2) + bytes(8) + bytes(2) +
              struct.pack("<HHHH", 0, 0xFEFF, 0, 1))
    dialects = b"\x02NT LM 0.12\x00"
    return header + bytes([0]) + struct.pack("<H", len(dialects)) + dialects


def netbeui():
    """NetBIOS frames in 802.2 type 2 frames: an I-frame's two-byte
    control field, a U-frame's one."""
    frames = []
    # Data Only Last (0x16) in an I-frame, N(S)=5 N(R)=3.
    nbf = struct.pack("<HH", 14, 0xEFFF) + bytes([0x16, 0x00]) + struct.pack("<HHH", 0, 0, 0x0021) + bytes([0x05, 0x07])
    frames.append(Dot3(src=A, dst=B) / Raw(bytes([0xF0, 0xF0, 0x0A, 0x06]) + nbf + smb_negotiate()))
    # Name Query (0x0A) in a UI frame.
    nq = (struct.pack("<HH", 44, 0xEFFF) + bytes([0x0A, 0x00]) + struct.pack("<HHH", 0, 0, 0x0022) +
          b"WORKGROUP      \x00" + b"HOST1          \x00")
    frames.append(Dot3(src=A, dst="03:00:00:00:00:01") / Raw(bytes([0xF0, 0xF0, 0x03]) + nq))
    # A supervisory frame: Receive Ready, N(R)=4, nothing after it.
    frames.append(Dot3(src=B, dst=A) / Raw(bytes([0xF0, 0xF1, 0x01, 0x09])))
    write("netbeui.pcap", frames)


class Tcp:
    """One direction after another of a TCP connection, sequence numbers
    following the data sent."""

    def __init__(self, a, b, sport, dport, v6=False):
        self.ends = [(a, sport), (b, dport)]
        self.seq = [1000, 5000]
        self.v6 = v6

    def send(self, side, data, flags="PA"):
        (src, sport), (dst, dport) = self.ends[side], self.ends[1 - side]
        ip = IPv6(src=src, dst=dst) if self.v6 else IP(src=src, dst=dst, id=0x1000 + len(data))
        mac = (A, B) if side == 0 else (B, A)
        f = (Ether(src=mac[0], dst=mac[1]) / ip /
             TCP(sport=sport, dport=dport, flags=flags, seq=self.seq[side], ack=self.seq[1 - side],
                 window=16384) / Raw(data))
        self.seq[side] += len(data)
        return f


def bgp_message(kind, body):
    return b"\xff" * 16 + struct.pack(">HB", 19 + len(body), kind) + body


def bgp_open(asn, ident, capabilities):
    caps = b"".join(struct.pack(">BB", code, len(v)) + v for code, v in capabilities)
    params = struct.pack(">BB", 2, len(caps)) + caps if caps else b""
    my_as = asn if asn < 65536 else 23456
    return bgp_message(1, struct.pack(">BHH4sB", 4, my_as, 180, bytes(map(int, ident.split("."))),
                                      len(params)) + params)


def prefix(text):
    addr, bits = text.split("/")
    bits = int(bits)
    return bytes([bits]) + bytes(map(int, addr.split(".")))[:(bits + 7) // 8]


def attribute(flags, kind, value):
    return struct.pack(">BBB", flags, kind, len(value)) + value


def as_path(segments, size):
    out = b""
    for kind, numbers in segments:
        out += struct.pack(">BB", kind, len(numbers))
        out += b"".join(struct.pack(">I" if size == 4 else ">H", n) for n in numbers)
    return out


def bgp_update(withdrawn, attributes, nlri):
    w = b"".join(prefix(p) for p in withdrawn)
    a = b"".join(attributes)
    n = b"".join(prefix(p) for p in nlri)
    return bgp_message(2, struct.pack(">H", len(w)) + w + struct.pack(">H", len(a)) + a + n)


def bgp():
    """A session whose speakers both announce four-octet AS numbers (the
    UPDATE's path in four bytes), a session seen from its middle (no
    OPEN: the path's lengths tell), and a two-byte speaker's UPDATE with
    AS4_PATH."""
    frames = []
    s = Tcp("192.168.10.253", "192.168.10.254", 179, 34001)
    mp_ipv4 = (1, struct.pack(">HBB", 1, 0, 1))
    frames.append(s.send(0, bgp_open(65536, "10.255.0.1", [mp_ipv4, (2, b""), (65, struct.pack(">I", 65536))])))
    frames.append(s.send(1, bgp_open(200, "10.255.0.2", [mp_ipv4, (2, b""), (64, struct.pack(">H", 120) + struct.pack(">HBB", 1, 1, 0x80)),
                                                          (65, struct.pack(">I", 200))])))
    frames.append(s.send(0, bgp_update(
        ["10.31.128.0/17"],
        [attribute(0x40, 1, b"\x00"),
         attribute(0x40, 2, as_path([(2, [65536, 200])], 4)),
         attribute(0x40, 3, bytes([192, 168, 10, 253])),
         attribute(0xC0, 7, struct.pack(">I", 65536) + bytes([10, 255, 0, 1]))],
        ["10.30.0.0/16", "172.16.4.0/22"])))
    # Seen from the middle: no OPEN before it.
    m = Tcp("192.168.20.1", "192.168.20.2", 40100, 179)
    frames.append(m.send(0, bgp_update(
        [], [attribute(0x40, 1, b"\x00"), attribute(0x40, 2, as_path([(2, [4200000001, 200])], 4)),
             attribute(0x40, 3, bytes([192, 168, 20, 1]))],
        ["10.40.0.0/24"])))
    # A two-byte speaker forwarding a four-octet path: AS_TRANS and AS4_PATH.
    frames.append(m.send(0, bgp_update(
        [], [attribute(0x40, 1, b"\x00"), attribute(0x40, 2, as_path([(2, [23456, 200])], 2)),
             attribute(0x40, 3, bytes([192, 168, 20, 1])),
             attribute(0xC0, 17, as_path([(2, [65536, 200])], 4))],
        ["10.41.0.0/16"])))
    write("bgp.pcap", frames)


def rip():
    """RIPv2 responses with a simple password and with a keyed message
    digest (its header first, its trailer last)."""
    frames = []
    entries = (struct.pack(">HH4s4s4sI", 2, 0, bytes([172, 20, 0, 0]), bytes([255, 255, 0, 0]),
                           bytes([0, 0, 0, 0]), 3) +
               struct.pack(">HH4s4s4sI", 2, 7, bytes([10, 70, 0, 0]), bytes([255, 255, 255, 0]),
                           bytes([192, 168, 10, 254]), 1))
    password = struct.pack(">HH16s", 0xFFFF, 2, b"kestle-rip")
    frames.append(Ether(src=A, dst="01:00:5e:00:00:09") / IP(src="192.168.10.253", dst="224.0.0.9", ttl=2) /
                  UDP(sport=520, dport=520) / Raw(b"\x02\x02\x00\x00" + password + entries))
    digest_header = struct.pack(">HHHBBI8s", 0xFFFF, 3, 4 + 20 + len(entries), 1, 20, 12345, bytes(8))
    trailer = struct.pack(">HH", 0xFFFF, 1) + bytes(range(0xA0, 0xB0))
    frames.append(Ether(src=A, dst="01:00:5e:00:00:09") / IP(src="192.168.10.253", dst="224.0.0.9", ttl=2) /
                  UDP(sport=520, dport=520) / Raw(b"\x02\x02\x00\x00" + digest_header + entries + trailer))
    write("rip.pcap", frames)


def offload():
    """A TCP segment of 2,000 data bytes captured before the network card
    cut it: IPv4 Total Length 0."""
    s = Tcp("192.168.10.23", "192.168.10.2", 50123, 80)
    big = s.send(0, b"GET /download HTTP/1.1\r\nHost: files.example\r\n\r\n" + b"x" * 1952)
    big[IP].len = 0
    write("offload.pcap", [big])


def vrrp():
    """VRRP version 3 over IPv4 and over IPv6, and a version 2 message."""
    frames = [
        Ether(src="00:00:5e:00:01:0a", dst="01:00:5e:00:00:12") /
        IP(src="192.168.10.253", dst="224.0.0.18", ttl=255) /
        VRRPv3(vrid=10, priority=120, ipcount=1, adv=100, addrlist=["192.168.10.1"]),
        Ether(src="00:00:5e:00:02:0a", dst="33:33:00:00:00:12") /
        IPv6(src="fe80::21f:6cff:fe11:1", dst="ff02::12", hlim=255) /
        VRRPv3(vrid=10, priority=255, ipcount=2, adv=350, addrlist=["fe80::1", "2001:db8:10::1"]),
        Ether(src="00:00:5e:00:01:14", dst="01:00:5e:00:00:12") /
        IP(src="192.168.10.252", dst="224.0.0.18", ttl=255) /
        VRRP(vrid=20, priority=100, ipcount=1, authtype=0, adv=1, addrlist=["192.168.10.2"]),
    ]
    write("vrrp.pcap", frames)


def checksum(data):
    if len(data) % 2:
        data += b"\x00"
    total = sum(struct.unpack(">%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def with_checksum(message, at):
    c = checksum(message)
    return message[:at] + struct.pack(">H", c) + message[at + 2:]


def pim_option(kind, value):
    return struct.pack(">HH", kind, len(value)) + value


def enc_unicast(addr, v6=False):
    if v6:
        import socket
        return bytes([2, 0]) + socket.inet_pton(socket.AF_INET6, addr)
    return bytes([1, 0]) + bytes(map(int, addr.split(".")))


def enc_group(addr, bits):
    return bytes([1, 0, 0, bits]) + bytes(map(int, addr.split(".")))


def pim():
    """PIM version 2 Hello with a DR Priority over IPv4, a Hello with an
    address list and a Join/Prune over IPv6, a Bootstrap, a
    Candidate-RP-Advertisement, and PIM version 1 Query and
    RP-Reachable messages in IGMP."""
    frames = []
    hello = (b"\x20\x00\x00\x00" + pim_option(1, struct.pack(">H", 105)) +
             pim_option(19, struct.pack(">I", 200)) + pim_option(20, struct.pack(">I", 0x1A2B3C4D)))
    frames.append(Ether(src=A, dst="01:00:5e:00:00:0d") / IP(src="192.168.10.253", dst="224.0.0.13", ttl=1, proto=103) /
                  Raw(with_checksum(hello, 2)))
    import socket
    hello6 = (b"\x20\x00\x00\x00" + pim_option(1, struct.pack(">H", 105)) +
              pim_option(19, struct.pack(">I", 1)) +
              pim_option(24, enc_unicast("2001:db8:10::253", True)))
    join6 = (b"\x23\x00\x00\x00" + enc_unicast("fe80::21f:6cff:fe11:2", True) + struct.pack(">BBH", 0, 1, 210) +
             bytes([2, 0, 0, 128]) + socket.inet_pton(socket.AF_INET6, "ff3e::8000:1") + struct.pack(">HH", 1, 0) +
             bytes([2, 0, 4, 128]) + socket.inet_pton(socket.AF_INET6, "2001:db8:20::5"))
    for body in (hello6, join6):
        frames.append(Ether(src=A, dst="33:33:00:00:00:0d") /
                      IPv6(src="fe80::21f:6cff:fe11:1", dst="ff02::d", hlim=1, nh=103) / Raw(body))
    bsr = (b"\x24\x00\x00\x00" + struct.pack(">HBB", 0x1234, 30, 64) + enc_unicast("10.255.0.1") +
           enc_group("224.0.0.0", 4) + struct.pack(">BBH", 1, 1, 0) +
           enc_unicast("10.255.0.2") + struct.pack(">HBB", 150, 10, 0))
    frames.append(Ether(src=A, dst="01:00:5e:00:00:0d") / IP(src="192.168.10.253", dst="224.0.0.13", ttl=1, proto=103) /
                  Raw(with_checksum(bsr, 2)))
    crp = (b"\x28\x00\x00\x00" + struct.pack(">BBH", 2, 192, 150) + enc_unicast("10.255.0.2") +
           enc_group("239.1.0.0", 16) + enc_group("239.2.0.0", 16))
    frames.append(Ether(src=A, dst=B) / IP(src="10.255.0.2", dst="10.255.0.1", ttl=64, proto=103) /
                  Raw(with_checksum(crp, 2)))
    query = bytes([0x14, 0x00, 0, 0, 0x10, 0, 0, 0, 0x10, 0, 0, 105])
    frames.append(Ether(src=A, dst="01:00:5e:00:00:02") / IP(src="192.168.10.253", dst="224.0.0.2", ttl=1, proto=2) /
                  Raw(with_checksum(query, 2)))
    reach = (bytes([0x14, 0x04, 0, 0, 0x10, 0, 0, 0]) + bytes([239, 1, 2, 3]) + bytes([255, 255, 255, 255]) +
             bytes([10, 255, 0, 2]) + struct.pack(">HH", 0, 270))
    frames.append(Ether(src=A, dst="01:00:5e:01:02:03") / IP(src="10.255.0.2", dst="239.1.2.3", ttl=16, proto=2) /
                  Raw(with_checksum(reach, 2)))
    write("pim.pcap", frames)


def lldp_tlv(kind, value):
    return struct.pack(">H", kind << 9 | len(value)) + value


def lldp():
    """LLDP identifiers of the text subtypes: a locally assigned chassis
    and an interface name, a MAC address chassis and an interface alias,
    an interface name chassis and a locally assigned port."""
    frames = []
    for chassis, port in (((7, b"sw-core-1"), (5, b"GigabitEthernet1/0/24")),
                          ((4, bytes.fromhex("001f6c110001")), (1, b"uplink to core")),
                          ((6, b"eth0"), (7, b"24"))):
        body = (lldp_tlv(1, bytes([chassis[0]]) + chassis[1]) + lldp_tlv(2, bytes([port[0]]) + port[1]) +
                lldp_tlv(3, struct.pack(">H", 120)) + lldp_tlv(0, b""))
        frames.append(Ether(src=A, dst="01:80:c2:00:00:0e", type=0x88CC) / Raw(body))
    write("lldp.pcap", frames)


def radius_attribute(kind, value):
    return bytes([kind, 2 + len(value)]) + value


def radius():
    """An Access-Request with a Message-Authenticator and an EAP-Message,
    an Accounting-Request to 1813, a CoA-Request to 3799 and its CoA-NAK
    with an Error-Cause."""
    frames = []
    nas, server = "192.168.10.40", "192.168.10.5"

    def message(code, ident, attributes, sport, dport, src=nas, dst=server):
        body = b"".join(radius_attribute(k, v) for k, v in attributes)
        data = struct.pack(">BBH", code, ident, 20 + len(body)) + bytes(range(16)) + body
        return Ether(src=A, dst=B) / IP(src=src, dst=dst) / UDP(sport=sport, dport=dport) / Raw(data)

    frames.append(message(1, 7, [(1, b"alice"), (4, bytes([192, 168, 10, 40])), (61, struct.pack(">I", 15)),
                                 (87, b"Gi1/0/5"), (79, bytes.fromhex("0207000a01616c696365")[:10]),
                                 (80, bytes(range(0x30, 0x40)))], 50000, 1812))
    frames.append(message(4, 8, [(1, b"alice"), (40, struct.pack(">I", 1)), (44, b"0000001A"),
                                 (52, struct.pack(">I", 2)), (55, struct.pack(">I", 1615713605))], 50001, 1813))
    frames.append(message(43, 9, [(1, b"alice"), (8, bytes([10, 1, 2, 3])), (27, struct.pack(">I", 3600))],
                          50002, 3799, src=server, dst=nas))
    frames.append(message(45, 9, [(101, struct.pack(">I", 503))], 3799, 50002))
    write("radius.pcap", frames)


def tls_ext(kind, body):
    return struct.pack(">HH", kind, len(body)) + body


def vec8(b):
    return bytes([len(b)]) + b


def vec16(b):
    return struct.pack(">H", len(b)) + b


def u16s(values):
    return b"".join(struct.pack(">H", v) for v in values)


def handshake(kind, body):
    return bytes([kind]) + struct.pack(">I", len(body))[1:] + body


def tls_record(kind, body, version=0x0303):
    return struct.pack(">BHH", kind, version, len(body)) + body


def client_hello(server_name, versions=None, groups=(0x001D, 0x0017), alpn=None, grease=False,
                 random_time=0x5C3A1B2D):
    """A TLS Client Hello record as today's clients send it."""
    ext = b""
    if grease:
        ext += tls_ext(0x0A0A, b"")
    name = server_name.encode()
    ext += tls_ext(0, vec16(b"\x00" + vec16(name)))
    ext += tls_ext(23, b"")                                   # extended_master_secret
    ext += tls_ext(0xFF01, b"\x00")                           # renegotiation_info
    ext += tls_ext(10, vec16(u16s(([0x2A2A] if grease else []) + list(groups))))
    ext += tls_ext(11, vec8(b"\x00"))                         # ec_point_formats
    ext += tls_ext(35, b"")                                   # session_ticket
    ext += tls_ext(5, b"\x01" + b"\x00\x00" + b"\x00\x00")     # status_request (OCSP)
    ext += tls_ext(13, vec16(u16s([0x0403, 0x0804, 0x0401])))
    if alpn:
        ext += tls_ext(16, vec16(b"".join(vec8(p.encode()) for p in alpn)))
    ext += tls_ext(22, b"")                                   # encrypt_then_mac
    if versions:
        ext += tls_ext(43, vec8(u16s(versions)))
        ext += tls_ext(45, vec8(b"\x01"))
        ext += tls_ext(51, vec16(struct.pack(">H", 0x001D) + vec16(bytes(range(32)))))
    ext += tls_ext(21, bytes(12))                             # padding
    ciphers = ([0x3A3A] if grease else []) + [0x1301, 0x1302, 0x1303, 0xC02B, 0xC02F, 0xCCA9, 0xC013,
                                              0x009C, 0x002F]
    body = (struct.pack(">HI", 0x0303, random_time) + bytes(range(28)) +
            vec8(bytes(range(0x40, 0x60)) if versions else b"") + vec16(u16s(ciphers)) + vec8(b"\x00") +
            vec16(ext))
    return tls_record(22, handshake(1, body), 0x0301)


def server_hello(suite, version_ext=None, time=0x5C3A1B2D, key_share=True):
    ext = b""
    if version_ext:
        ext += tls_ext(43, struct.pack(">H", version_ext))
        if key_share:
            ext += tls_ext(51, struct.pack(">H", 0x001D) + vec16(bytes(range(0x80, 0xA0))))
        ext += tls_ext(41, struct.pack(">H", 0))
    else:
        ext += tls_ext(0xFF01, b"\x00") + tls_ext(23, b"") + tls_ext(11, vec8(b"\x00")) + tls_ext(16, vec16(vec8(b"h2")))
    body = (struct.pack(">HI", 0x0303, time) + bytes(range(28, 56)) + vec8(bytes(range(0x40, 0x60))) +
            struct.pack(">HB", suite, 0) + vec16(ext))
    return tls_record(22, handshake(2, body))


def tls():
    """A TLS 1.3 handshake's hellos (the client's with GREASE, ALPN, a
    pre-shared key and early data), and a TLS 1.2 server's hello."""
    s = Tcp("192.168.10.23", "192.168.10.80", 52000, 443)
    hello = client_hello("www.example.org", versions=[0x3A3A, 0x0304, 0x0303], alpn=["h2", "http/1.1"],
                         grease=True, random_time=0x9E3779B9)
    # pre_shared_key (last) and early_data: replace the padding at the end.
    identity = bytes(range(0x10, 0x30))
    psk = tls_ext(42, b"") + tls_ext(41, vec16(vec16(identity) + struct.pack(">I", 0x01020304)) +
                                     vec16(vec8(bytes(range(0x60, 0x80)))))
    frames = [s.send(0, client_hello_with(hello, psk)),
              s.send(1, server_hello(0x1301, version_ext=0x0304, time=0x00000001) +
                     tls_record(20, b"\x01") + tls_record(23, bytes(40))),
              ]
    old = Tcp("192.168.10.23", "192.168.10.81", 52001, 443)
    frames.append(old.send(1, server_hello(0xC02F, time=0x5C3A1B2D)))
    write("tls.pcap", frames)


def client_hello_with(record, more):
    """The Client Hello record with `more` extensions appended."""
    hs = record[5:]
    body = hs[4:]
    # The extensions' length is the last length field before them: rebuild
    # the body from its parts.
    q = 2 + 32
    q += 1 + body[q]
    q += 2 + struct.unpack(">H", body[q:q + 2])[0]
    q += 1 + body[q]
    ext = body[q + 2:] + more
    body = body[:q] + vec16(ext)
    return tls_record(22, handshake(1, body), 0x0301)


def smtp():
    """An SMTP session up to STARTTLS: a greeting, a multi-line EHLO reply,
    STARTTLS and its 220, then the client's TLS hello on port 25."""
    s = Tcp("192.168.10.23", "192.168.10.25", 51000, 25)
    frames = [
        s.send(1, b"220 mail.example ESMTP ready\r\n"),
        s.send(0, b"EHLO client.example\r\n"),
        s.send(1, b"250-mail.example Hello client.example\r\n250-SIZE 35882577\r\n"
                  b"250-8BITMIME\r\n250-STARTTLS\r\n250 SMTPUTF8\r\n"),
        s.send(0, b"STARTTLS\r\n"),
        s.send(1, b"220 2.0.0 Ready to start TLS\r\n"),
        s.send(0, client_hello("mail.example", versions=[0x0304, 0x0303])),
    ]
    write("smtp.pcap", frames)


def tcp_options():
    """A connection set up with ECN, Fast Open, Multipath TCP, a user
    timeout and an option of an unknown kind; data marked ECT(0) and CE;
    selective acknowledgements; Accurate ECN's flag."""
    c, srv = ("192.168.10.23", 53000), ("192.168.10.80", 80)

    def seg(src, dst, flags, seq, ack, options=b"", data=b"", tos=0):
        opts = options + b"\x00" * (-len(options) % 4)
        t = TCP(sport=src[1], dport=dst[1], flags=flags, seq=seq, ack=ack, window=65535,
                dataofs=5 + len(opts) // 4) / Raw(opts + data)
        mac = (A, B) if src == c else (B, A)
        return Ether(src=mac[0], dst=mac[1]) / IP(src=src[0], dst=dst[0], tos=tos) / t

    syn_opts = (bytes([2, 4, 0x05, 0xB4]) + bytes([4, 2]) + bytes([3, 3, 7]) + bytes([34, 2]) +
                bytes([30, 12, 0x01, 0x81]) + bytes(range(1, 9)) + bytes([28, 4, 0x80, 0x05]) +
                bytes([99, 4, 0xAB, 0xCD]))
    frames = [
        seg(c, srv, "SEC", 1000, 0, syn_opts),
        seg(srv, c, "SAE", 7000, 1001, bytes([2, 4, 0x05, 0xB4, 4, 2, 34, 10]) + bytes(range(0xC0, 0xC8))),
        seg(c, srv, "PA", 1001, 7001, data=b"GET / HTTP/1.1\r\nHost: www.example\r\n\r\n", tos=0x02),
        seg(srv, c, "A", 7001, 1039, bytes([1, 1, 5, 18]) + struct.pack(">IIII", 9001, 9101, 9201, 9301), tos=0x03),
        seg(c, srv, 0x110, 1039, 7001),
    ]
    write("tcp.pcap", frames)


def dns_name(text):
    out = b""
    for label in text.strip(".").split("."):
        if label:
            out += bytes([len(label)]) + label.encode()
    return out + b"\x00"


def rr(name, kind, rdata, ttl=300, cls=1):
    return dns_name(name) + struct.pack(">HHIH", kind, cls, ttl, len(rdata)) + rdata


def cstr(text):
    return bytes([len(text)]) + text.encode()


def dns():
    """Responses with the record types of today's zones (TXT, SRV, NAPTR,
    CAA, HTTPS, DS, DNSKEY, RRSIG, NSEC) and EDNS0 with a cookie and a
    client subnet; a name error; a query with EDNS0."""
    import socket
    q = dns_name("example.org") + struct.pack(">HH", 255, 1)
    answers = [
        rr("example.org", 16, cstr("v=spf1 -all") + cstr("second string")),
        rr("_sip._tcp.example.org", 33, struct.pack(">HHH", 10, 60, 5060) + dns_name("sip.example.org")),
        rr("example.org", 35, struct.pack(">HH", 100, 10) + cstr("S") + cstr("SIP+D2T") + cstr("") +
           dns_name("_sip._tcp.example.org")),
        rr("example.org", 257, b"\x00" + cstr("issue")[0:1] + b"issue" + b"letsencrypt.org"),
        rr("example.org", 65, struct.pack(">H", 1) + b"\x00" +
           struct.pack(">HH", 1, 6) + cstr("h2") + cstr("h3") +
           struct.pack(">HH", 4, 4) + bytes([93, 184, 216, 34]) +
           struct.pack(">HH", 6, 16) + socket.inet_pton(socket.AF_INET6, "2606:2800:220:1::248")),
        rr("example.org", 43, struct.pack(">HBB", 31589, 8, 2) + bytes(range(32))),
        rr("example.org", 48, struct.pack(">HBB", 257, 3, 13) + bytes(range(64))),
        rr("example.org", 46, struct.pack(">HBBIIIH", 1, 13, 2, 3600, 1618300800, 1615708800, 31589) +
           dns_name("example.org") + bytes(range(64))),
        rr("example.org", 47, dns_name("www.example.org") + bytes([0, 6, 0x62, 0x01, 0x80, 0x08, 0x00, 0x03])),
    ]
    options = (struct.pack(">HH", 10, 16) + bytes(range(8)) + bytes(range(0x20, 0x28)) +
               struct.pack(">HHHBB", 8, 7, 1, 24, 0) + bytes([192, 0, 2]))
    opt = b"\x00" + struct.pack(">HHIH", 41, 1232, 0x00008000, len(options)) + options
    msg = struct.pack(">HHHHHH", 0x1A2B, 0x8180, 1, len(answers), 0, 1) + q + b"".join(answers) + opt
    frames = [Ether(src=B, dst=A) / IP(src="192.168.10.2", dst="192.168.10.23") / UDP(sport=53, dport=50053) / Raw(msg)]
    nx = struct.pack(">HHHHHH", 0x1A2C, 0x8183, 1, 0, 0, 0) + dns_name("nothing.example.org") + struct.pack(">HH", 1, 1)
    frames.append(Ether(src=B, dst=A) / IP(src="192.168.10.2", dst="192.168.10.23") / UDP(sport=53, dport=50054) / Raw(nx))
    write("dns.pcap", frames)


def ikev2():
    """An IKEv2 IKE_SA_INIT request (SA, KE, Nonce, two Notify payloads)
    and an IKE_AUTH request (an Encrypted and Authenticated payload)."""
    def payload(next_type, body, critical=0):
        return struct.pack(">BBH", next_type, critical, 4 + len(body)) + body

    def header(exchange, flags, msgid, first, body, spi_r=bytes(8)):
        return (bytes(range(1, 9)) + spi_r + struct.pack(">BBBBII", first, 0x20, exchange, flags, msgid,
                                                         28 + len(body)) + body)

    transform = struct.pack(">BBHBBH", 0, 0, 8, 1, 0, 20)
    proposal = struct.pack(">BBHBBBB", 0, 0, 8 + len(transform), 1, 1, 0, 1) + transform
    sa = payload(34, proposal)
    ke = payload(40, struct.pack(">HH", 31, 0) + bytes(range(32)))
    nonce = payload(41, bytes(range(0x40, 0x60)))
    n1 = payload(41, struct.pack(">BBH", 0, 0, 16388) + bytes(20))
    n2 = payload(0, struct.pack(">BBH", 0, 0, 16389) + bytes(20))
    init = header(34, 0x08, 0, 33, sa + ke + nonce + n1 + n2)
    sk = payload(35, bytes(range(16)) + bytes(48))
    auth = header(35, 0x08, 1, 46, sk, spi_r=bytes(range(0x11, 0x19)))
    frames = [Ether(src=A, dst=B) / IP(src="192.168.10.23", dst="192.168.10.1") / UDP(sport=500, dport=500) / Raw(init),
              Ether(src=A, dst=B) / IP(src="192.168.10.23", dst="192.168.10.1") / UDP(sport=500, dport=500) /
              Raw(auth)]
    write("ikev2.pcap", frames)


def serial():
    """Frames of serial links between routers: Cisco HDLC (SLARP
    keepalives, OSPF, ICMP), PPP with and without HDLC-like framing (LCP,
    IP), Frame Relay (RFC 2427 IP, SNAP, Cisco's EtherType, Q.933)."""
    from scapy.all import ICMP
    from scapy.contrib.ospf import OSPF_Hdr, OSPF_Hello
    ospf = bytes(IP(src="10.0.12.1", dst="224.0.0.5", ttl=1) /
                 OSPF_Hdr(src="10.255.0.1", area="0.0.0.0") / OSPF_Hello(mask="255.255.255.252"))
    ping = bytes(IP(src="10.0.12.1", dst="10.0.12.2") / ICMP(id=1, seq=1) / Raw(b"kestle"))
    slarp = struct.pack(">IIIH", 2, 100, 99, 0xFFFF)
    write("cisco-hdlc.pcap", [Raw(b"\x8f\x00\x80\x35" + slarp),
                              Raw(b"\x8f\x00\x08\x00" + ospf),
                              Raw(b"\x0f\x00\x08\x00" + ping)], linktype=104)
    lcp = bytes([1, 1, 0, 14, 1, 4, 0x05, 0xDC, 5, 6, 0x12, 0x34, 0x56, 0x78])
    write("ppp.pcap", [Raw(b"\xff\x03\xc0\x21" + lcp), Raw(b"\xff\x03\x00\x21" + ping),
                       Raw(b"\x00\x21" + ping)], linktype=9)
    write("ppp-hdlc.pcap", [Raw(b"\xff\x03\x00\x21" + ping)], linktype=50)
    # DLCI 100: address bytes 0x18 0x41.
    address = bytes([0x18, 0x41])
    lmi = bytes([0x00, 0x75, 0x95, 0x01, 0x01, 0x01, 0x03, 0x02, 0x01, 0x00])
    write("frame-relay.pcap", [Raw(address + b"\x03\xcc" + ping),
                               Raw(bytes([0x18, 0x4F]) + b"\x03\x00\x80\x00\x00\x00\x08\x00" + ping),
                               Raw(address + b"\x08\x00" + ospf),
                               Raw(bytes([0x00, 0x01]) + b"\x03\x08" + lmi)], linktype=107)


def ports():
    """Today's well-known ports (HTTPS on 8443, DNS over TLS, IMAPS,
    submission, RTSP on 8554) and payloads that prove their protocol on
    ports that name none (TLS, HTTP, SSH)."""
    frames = []
    hello = client_hello("www.example.org", versions=[0x0304, 0x0303])
    for port in (8443, 853, 993):
        frames.append(Tcp("192.168.10.23", "192.168.10.80", 52100 + port % 100, port).send(0, hello))
    frames.append(Tcp("192.168.10.23", "192.168.10.25", 52200, 587).send(0, b"EHLO client.example\r\n"))
    frames.append(Tcp("192.168.10.23", "192.168.10.90", 52300, 8554).send(
        0, b"OPTIONS rtsp://cam.example:8554/live RTSP/1.0\r\nCSeq: 1\r\n\r\n"))
    frames.append(Tcp("192.168.10.23", "192.168.10.80", 52400, 40443).send(0, hello))
    frames.append(Tcp("192.168.10.80", "192.168.10.23", 9999, 52500).send(
        0, b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"))
    frames.append(Tcp("192.168.10.90", "192.168.10.23", 2222, 52600).send(0, b"SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n"))
    write("ports.pcap", frames)


SUBJECTS = [netbeui, bgp, rip, offload, vrrp, pim, lldp, radius, smtp, tls, tcp_options, dns, ikev2, serial, ports]

if __name__ == "__main__":
    for subject in SUBJECTS:
        subject()
