// Byte-order helpers for capture file headers.
#pragma once

#include <cstdint>

namespace kestle {

// Little-endian: p[0] is the low byte, so the bytes 0x34 0x12 give 0x1234.
inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
// The low 32 bits come from p[0..3], the high ones from p[4..7].
inline uint64_t GetLE64(const uint8_t* p) {
  return uint64_t{GetLE32(p)} | (uint64_t{GetLE32(p + 4)} << 32);
}
// Big-endian: p[0] is the high byte, so the same bytes 0x34 0x12 give 0x3412.
inline uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace kestle
