// The entry points of the fuzz targets. Each takes arbitrary bytes and runs
// them through one part of the program; the libFuzzer targets call them,
// and the regression test replays the saved inputs through the same calls
// under the ordinary compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestle::fuzz {

// The input as a capture file: loaded, every frame re-read, its detail
// tree built, printed with its dump and written as JSON. A first byte of
// 'F' makes the rest one Ethernet frame in a pcap file; 'L' or 'M' (a
// little- or big-endian pcap file) takes the next two bytes as the link
// type, low byte first, and the rest as one frame of it; 'Z' writes the
// rest gzip-compressed.
void Capture(const uint8_t* data, size_t size);

// The input as frames of one link type: byte 0 switches the settings that
// change decoding (bit 0 DecodeTosAsDSCP, 1 DisplayLength, 2
// ShowSNMPOIDNumber, 3 BuildTCPSessions), byte 1 picks the link type from
// the link type table, the rest are frames parted by kFrameSeparator. They
// are loaded as one capture (so cross-frame state builds up), then each is
// shown, printed and written as JSON.
void Frames(const uint8_t* data, size_t size);
inline constexpr char kFrameSeparator[] = "KFRM";

// The start-up files: byte 0 picks the reader (0 settings file with its
// ports, 1 MAC vendor list, 2 SNMP object names), the rest is the file.
void Config(const uint8_t* data, size_t size);

// Find, goto, the display filter and Save As: the first line is the find
// text (a first byte of 'H' makes it a hex string), the second the goto
// number, the third a filter expression, the rest a capture file (as for
// Capture). The capture is searched, filtered, saved in each format and
// the saved files loaded again and compared with it.
void Query(const uint8_t* data, size_t size);

// A file name in a scratch folder unique to this process.
std::string ScratchFile(const std::string& name);

}  // namespace kestle::fuzz
