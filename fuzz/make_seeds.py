#!/usr/bin/env python3
"""Writes the seed folders of the fuzz targets into OUT (default
build/fuzz/seeds): OUT/capture, OUT/frames, OUT/config and OUT/query, from
fuzz/corpus, the captures of tests/data/captures and the data files.

    python3 fuzz/make_seeds.py [OUT]

frames: each fuzz/corpus frame seed (settings byte, link type index, the
frame), and runs of consecutive frames of tests/data/captures/mixed.pcap
(so that TCP sessions, TFTP transfers and Telnet marks build up) with the
settings switched both ways. capture: fuzz/corpus and every capture file.
config: the settings file, vendor list and SNMP names. query: find, goto
and filter lines over small captures.
"""
import glob
import gzip
import os
import shutil
import struct
import sys

from make_link_seeds import pcap_frames

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
CAPTURES = os.path.join(ROOT, "tests", "data", "captures")
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "fuzz", "seeds")
SEP = b"KFRM"
# Positions in the link type table (protocols/link_types.cpp).
LINK_INDEX = {0: 0, 1: 1, 12: 2, 14: 3, 101: 4, 108: 5, 113: 6, 228: 7, 229: 8, 276: 9,
              9: 10, 50: 11, 104: 12, 107: 13}
DEFAULTS = 0x0B  # DecodeTosAsDSCP, DisplayLength, BuildTCPSessions on


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    capture, frames, config, query = (os.path.join(OUT, t)
                                      for t in ("capture", "frames", "config", "query"))
    for path in sorted(glob.glob(os.path.join(HERE, "corpus", "*"))):
        name = os.path.basename(path)
        if name == "README.md":
            continue
        data = open(path, "rb").read()
        put(capture, name, data)
        if data[:1] == b"F":
            put(frames, name, bytes([DEFAULTS, 1]) + data[1:])
        elif data[:1] in (b"L", b"M") and len(data) >= 3:
            link = data[1] | data[2] << 8
            if link in LINK_INDEX:
                put(frames, name, bytes([DEFAULTS, LINK_INDEX[link]]) + data[3:])
    for path in sorted(glob.glob(os.path.join(CAPTURES, "*"))):
        if os.path.isfile(path) and not path.endswith((".sh", ".py")):
            put(capture, os.path.basename(path), open(path, "rb").read())
    put(capture, "gzip-mixed.pcap", b"Z" + open(os.path.join(CAPTURES, "mixed.pcap"), "rb").read())

    _, _, mixed = pcap_frames(os.path.join(CAPTURES, "mixed.pcap"))
    for start in range(0, len(mixed), 8):
        for flags in (DEFAULTS, 0x04):
            run = SEP.join(mixed[start:start + 8])
            put(frames, "mixed-%03d-%x" % (start + 1, flags), bytes([flags, 1]) + run)

    put(config, "settings-ports", b"\0" + (
        b"[Options]\r\nAutoExpand=1\r\nDisplayLength=0\r\nTimeFormat=2\r\nMaxPackets=0x100\r\n"
        b"FirstFrame=-5\r\nMaxTCPSessions=10\r\nColumnSel=ABCI\r\nNodeSeriesType=3\r\n"
        b"[Files]\r\nFile1=a.pcap\r\nFile2=b.enc\r\n"
        b"[Ports]\r\nPortNum=2\r\nPort1=8080,1,5,0,Web proxy\r\nPort2=$10,2,3,0,Other\r\n"
        b"[Window]\r\nWindowWidth=100\r\n"))
    put(config, "vendors", b"\1" + open(os.path.join(ROOT, "data", "Kestlemac.txt"), "rb").read())
    put(config, "snmp-names", b"\2" + open(os.path.join(ROOT, "data", "Kestlesnmp.txt"), "rb").read())

    small = open(os.path.join(CAPTURES, "mixed.pcap"), "rb").read()
    put(query, "text-goto-filter", b"GET\n12\ntcp && ip.src == 10.0.0.0/8\n" + small)
    put(query, "hex-filter", b"H08 00 45\n-3\nudp or (dns and not tagged)\n" + small)
    put(query, "gzip", b"http\n1\nframe.len > 100\nZ" + small)
    put(query, "sniffer", b"a\n2\narp\n" +
        open(os.path.join(CAPTURES, "mixed.enc"), "rb").read())


if __name__ == "__main__":
    main()
