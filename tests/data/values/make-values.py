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
    Ether, Dot3, LLC, IP, IPv6, TCP, UDP, Raw, wrpcap,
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


SUBJECTS = [netbeui]

if __name__ == "__main__":
    for subject in SUBJECTS:
        subject()
