// Each format's writer, beside its reader: the bytes of a file's header and
// of one record, appended to a buffer, from the normalised frame the
// readers give (FrameDataRec). What is written where, and what a save says,
// is the saving code's business (output/save*.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "capture/frame.h"

namespace kestle {

// ---- pcap (little-endian)
// The file header: microsecond or nanosecond magic, one link type.
void AppendPcapFileHeader(std::vector<uint8_t>& out, bool nano, uint16_t linkType);
// A record: its time (seconds and the fraction in the file's unit), the
// captured bytes and the length on the wire.
void AppendPcapRecord(std::vector<uint8_t>& out, uint32_t seconds, uint32_t fraction,
                      std::span<const uint8_t> bytes, uint32_t wireLength);

// ---- pcapng (little-endian, one section)
void AppendPcapngSectionHeader(std::vector<uint8_t>& out);
// An interface description; `digits` 6 (microseconds) writes no if_tsresol.
void AppendPcapngInterface(std::vector<uint8_t>& out, uint16_t linkType, uint32_t snapLength,
                           uint8_t digits);
// An enhanced packet block of interface `id`, its time in the interface's
// units since 1970.
void AppendPcapngPacket(std::vector<uint8_t>& out, uint32_t id, uint64_t units,
                        std::span<const uint8_t> bytes, uint32_t wireLength);

// ---- Sniffer
// The magic, the version record's header and its body.
void AppendSnifferFileHead(std::vector<uint8_t>& out, const std::array<uint8_t, 18>& version);
// A record header of `type` with a body of `length` bytes.
void PutSnifferRecordHeader(uint8_t* p, uint16_t type, uint16_t length);
// A frame data record for a frame of another format, at `ticks`.
void BuildSnifferFrameRecord(const FrameDataRec& frame, uint64_t ticks,
                             std::vector<uint8_t>& record);

// The length on the wire a frame's header gives (its captured length when
// the format kept none).
inline uint32_t WireLength(const FrameHeaderRec& h) { return h.TrueSize != 0 ? h.TrueSize : h.Size; }

}  // namespace kestle
