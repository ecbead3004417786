// What the Internet protocols share beyond one unit: the names of IP
// protocol numbers (IPv4 protocol, IPv6 next header, and wherever a message
// names one), the RFC 1071 checksum, the Differentiated Services lines
// of a type of service or traffic class byte, and route prefixes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "decode/lookup.h"

namespace kestle {

class DecodeContext;
struct DetailNode;

// Protocol numbers by name, looked up with LookupCode (default "Unknown").
extern const LookupTableRec IPProtocolNames[20];

// RFC 1071 checksum of n bytes from `at` in the current layer, with the
// 16-bit checksum field at `zeroAt` (relative to `at`) taken as zero; bytes
// past the layer count as zero.
uint16_t InternetChecksum(const DecodeContext& c, size_t at, size_t n, size_t zeroAt = SIZE_MAX);

// The "Differentiated Services Field" branch of a Type of Service or traffic
// class byte `b` at layer position `at`.
void AddDiffServNodes(DecodeContext& c, DetailNode* parent, uint8_t b, size_t at);

// The bytes that hold a route prefix of `bits` bits: its leading bytes,
// rounded up (a prefix of 25 bits takes 4).
constexpr size_t PrefixBytes(uint8_t bits) { return (bits + 7u) / 8; }
// The IPv4 address of a prefix of `bits` (up to 32) whose leading bytes
// stand at `at`; the low bytes not given are 0, and so are those past the
// layer.
uint32_t PrefixIPv4(const DecodeContext& c, size_t at, uint8_t bits);

}  // namespace kestle
