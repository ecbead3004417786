// The pcap layout that the writer (capture_writers.cpp) uses; the reader
// (pcap.cpp) and the detection table (input.cpp) read the same magics in
// either byte order.
#pragma once

#include <cstdint>

namespace kestle::pcapfile {

inline constexpr uint32_t kMagicMicro = 0xA1B2C3D4;
inline constexpr uint32_t kMagicNano = 0xA1B23C4D;
inline constexpr uint16_t kVersionMajor = 2;
inline constexpr uint16_t kVersionMinor = 4;
inline constexpr uint32_t kSnapLength = 262144;
inline constexpr uint32_t kFileHeaderSize = 24;
inline constexpr uint32_t kRecordHeaderSize = 16;
// BSD loopback: a 4-byte address family in the writer's byte order.
inline constexpr uint16_t kLinkTypeNull = 0;

}  // namespace kestle::pcapfile
