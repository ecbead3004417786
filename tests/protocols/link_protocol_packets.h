// Builders of the packets that the protocols carried directly by the link
// layer put in frames: spanning tree BPDUs, GVRP, IPX.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/builders.h"

namespace kestle::test {

// A 35-byte configuration BPDU (or another type and version) with the
// given root; the bridge is the root, port 0x8003, timers 1/256 s each.
inline Bytes ConfigBpdu(uint16_t rootPriority = 32768,
                        std::string_view rootMac = "00:01:02:03:04:05", uint8_t version = 0,
                        uint8_t type = 0, uint16_t messageAge = 256) {
  return FrameBuilder()
      .be16(0)
      .u8(version)
      .u8(type)
      .u8(0x01)
      .be16(rootPriority)
      .mac(rootMac)
      .be32(19)
      .be16(rootPriority)
      .mac(rootMac)
      .be16(0x8003)
      .be16(messageAge)
      .be16(20 * 256)
      .be16(2 * 256)
      .be16(15 * 256)
      .bytes();
}

// An IPX packet between two sockets, its Length field covering the payload.
inline Bytes IpxPacket(uint16_t dstSocket, uint16_t srcSocket, const Bytes& payload,
                       uint8_t type = 1) {
  return FrameBuilder()
      .be16(0xFFFF)
      .be16(static_cast<uint16_t>(30 + payload.size()))
      .u8(0)
      .u8(type)
      .be32(0xABCD)
      .mac("ff:ff:ff:ff:ff:ff")
      .be16(dstSocket)
      .be32(0xABCD)
      .mac("00:00:1b:2c:3d:4e")
      .be16(srcSocket)
      .raw(payload)
      .bytes();
}

// The GVRP destination address.
constexpr const char* kGvrpAddress = "01:80:c2:00:00:21";

}  // namespace kestle::test
