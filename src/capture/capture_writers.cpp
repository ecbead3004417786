/*
 * Serialises capture data into byte buffers for three formats: pcap file headers and records,
 * pcapng section, interface and enhanced packet blocks, and Sniffer file heads and frame data
 * records. Every multi-byte field goes out little-endian through the Put16/Put32 helpers, which
 * append to the caller's vector. Each pcapng block carries its total length both second and last,
 * and its packet data is zero-padded to four bytes. A pcapng packet's id names an interface block
 * the caller appended earlier. The Sniffer frame record is built into its own vector rather than
 * appended.
 */
#include "capture/capture_writers.h"

#include <algorithm>

#include "capture/bytes.h"
#include "capture/pcap_format.h"
#include "capture/pcapng_format.h"
#include "capture/sniffer_format.h"

namespace kestle {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  out.insert(out.end(), b, b + 4);
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  uint8_t b[2];
  PutLE16(b, v);
  out.insert(out.end(), b, b + 2);
}

}  // namespace

void AppendPcapFileHeader(std::vector<uint8_t>& out, bool nano, uint16_t linkType) {
  Put32(out, nano ? pcapfile::kMagicNano : pcapfile::kMagicMicro);
  Put16(out, pcapfile::kVersionMajor);
  Put16(out, pcapfile::kVersionMinor);
  Put32(out, 0);  // time zone
  Put32(out, 0);  // accuracy
  Put32(out, pcapfile::kSnapLength);
  // The 16-bit link type is widened to fill the 32-bit field.
  Put32(out, linkType);
}

void AppendPcapRecord(std::vector<uint8_t>& out, uint32_t seconds, uint32_t fraction,
                      std::span<const uint8_t> bytes, uint32_t wireLength) {
  Put32(out, seconds);
  Put32(out, fraction);
  // The captured length is the span's size, while the wire length may be larger when the frame was
  // cut.
  Put32(out, static_cast<uint32_t>(bytes.size()));
  Put32(out, wireLength);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendPcapngSectionHeader(std::vector<uint8_t>& out) {
  Put32(out, pcapng::kSectionHeader);
  Put32(out, pcapng::kMinSectionHeader);
  Put32(out, pcapng::kByteOrderMagic);
  Put16(out, 1);  // version 1.0
  Put16(out, 0);
  Put32(out, 0xFFFFFFFF);  // section length not given
  Put32(out, 0xFFFFFFFF);
  Put32(out, pcapng::kMinSectionHeader);
}

void AppendPcapngInterface(std::vector<uint8_t>& out, uint16_t linkType, uint32_t snapLength,
                           uint8_t digits) {
  const bool resol = digits != pcapng::kMicrosecondResolution;
  // The fixed interface block, plus 8 bytes for the if_tsresol option when it is written, plus 4
  // for the end option; for example, digits 9 gives kMinInterface + 12.
  const uint32_t len = pcapng::kMinInterface + (resol ? 8 : 0) + 4;
  Put32(out, pcapng::kInterfaceDescription);
  Put32(out, len);
  Put16(out, linkType);
  Put16(out, 0);
  Put32(out, snapLength);
  if (resol) {
    Put16(out, pcapng::kOptTsResol);
    // The option length is 1 because the value is a single byte, and Put32 writes it followed by
    // three zero bytes that pad the option to four.
    Put16(out, 1);
    Put32(out, digits);  // the value byte, then padding
  }
  Put32(out, pcapng::kOptEnd);  // end of options
  Put32(out, len);
}

void AppendPcapngPacket(std::vector<uint8_t>& out, uint32_t id, uint64_t units,
                        std::span<const uint8_t> bytes, uint32_t wireLength) {
  // Rounds the captured length up to a multiple of four: 5 bytes pad to 8, while 8 stay 8.
  const uint32_t padded = (static_cast<uint32_t>(bytes.size()) + 3u) / 4 * 4;
  const uint32_t len = pcapng::kEnhancedPacketFixed + padded;
  Put32(out, pcapng::kEnhancedPacket);
  Put32(out, len);
  Put32(out, id);
  // The 64-bit timestamp is split with its high word first, then its low word.
  Put32(out, static_cast<uint32_t>(units >> 32));
  Put32(out, static_cast<uint32_t>(units));
  Put32(out, static_cast<uint32_t>(bytes.size()));
  Put32(out, wireLength);
  out.insert(out.end(), bytes.begin(), bytes.end());
  // Zero bytes fill the gap between the data and the padded length.
  out.resize(out.size() + (padded - bytes.size()), 0);
  // The block ends with its length repeated, matching the value written second.
  Put32(out, len);
}

void PutSnifferRecordHeader(uint8_t* p, uint16_t type, uint16_t length) {
  PutLE16(p, type);
  PutLE16(p + 2, length);
  // The third 16-bit word of the six-byte record header is always zero.
  PutLE16(p + 4, 0);
}

void AppendSnifferFileHead(std::vector<uint8_t>& out, const std::array<uint8_t, 18>& version) {
  uint8_t head[sniffer::kMagicSize + sniffer::kRecordHeaderSize];
  std::copy(sniffer::kMagic, sniffer::kMagic + sniffer::kMagicSize, head);
  PutSnifferRecordHeader(head + sniffer::kMagicSize, sniffer::kVersionRecord,
                         sniffer::kVersionBodySize);
  out.insert(out.end(), head, head + sizeof head);
  out.insert(out.end(), version.begin(), version.end());
}

void BuildSnifferFrameRecord(const FrameDataRec& frame, uint64_t ticks,
                             std::vector<uint8_t>& record) {
  namespace fr = sniffer::frame;
  const FrameHeaderRec& h = frame.Header;
  const std::span<const uint8_t> bytes = frame.View();
  const size_t body = sniffer::kFrameHeaderSize + bytes.size();
  // assign zero-fills the whole record, so frame-header fields not set below stay zero.
  record.assign(sniffer::kRecordHeaderSize + body, 0);
  PutSnifferRecordHeader(record.data(), sniffer::kFrameData, static_cast<uint16_t>(body));
  uint8_t* p = record.data() + sniffer::kRecordHeaderSize;
  // Ticks are stored as 40 bits in three pieces: for example, 0x0123456789 gives a low word of
  // 0x6789, a middle word of 0x2345 and a high byte of 0x01.
  PutLE16(p + fr::kTimeLow, static_cast<uint16_t>(ticks & 0xFFFF));
  PutLE16(p + fr::kTimeMid, static_cast<uint16_t>((ticks >> 16) & 0xFFFF));
  p[fr::kTimeHigh] = static_cast<uint8_t>((ticks >> 32) & 0xFF);
  PutLE16(p + fr::kSize, static_cast<uint16_t>(bytes.size()));
  // A length on the wire beyond 16 bits is kept as the largest it can be.
  PutLE16(p + fr::kTrueSize, static_cast<uint16_t>(std::min<uint32_t>(h.TrueSize, 0xFFFF)));
  // The captured bytes follow the fixed frame header inside the record body.
  std::copy(bytes.begin(), bytes.end(), p + sniffer::kFrameHeaderSize);
}

}  // namespace kestle
