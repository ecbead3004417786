// The pcapng layout that the reader (pcapng.cpp) and the writer
// (capture_writers.cpp) share: block types, sizes and option codes.
#pragma once

#include <cstdint>

namespace kestle::pcapng {

inline constexpr uint32_t kSectionHeader = 0x0A0D0D0A;
inline constexpr uint32_t kInterfaceDescription = 1;
inline constexpr uint32_t kOldPacket = 2;
inline constexpr uint32_t kSimplePacket = 3;
inline constexpr uint32_t kEnhancedPacket = 6;
// Written in the section's byte order: its bytes tell the order.
inline constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
inline constexpr uint32_t kByteOrderMagicSwapped = 0x4D3C2B1A;  // read in the other order

inline constexpr uint32_t kBlockHeader = 8;   // type and length
inline constexpr uint32_t kBlockTrailer = 4;  // the length again
inline constexpr uint32_t kMinBlock = kBlockHeader + kBlockTrailer;
inline constexpr uint32_t kMinSectionHeader = 28;
inline constexpr uint32_t kMinInterface = 20;
inline constexpr uint32_t kEnhancedPacketFixed = 32;  // an enhanced packet block without data

inline constexpr uint16_t kOptEnd = 0;
inline constexpr uint16_t kOptTsResol = 9;
inline constexpr uint16_t kOptTsOffset = 14;
inline constexpr uint8_t kMicrosecondResolution = 6;

}  // namespace kestle::pcapng
