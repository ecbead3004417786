/*
 * Gives the shared Internet-layer helpers their bodies: the IP protocol and DSCP name tables, the
 * ones'-complement checksum, the detail lines for a type-of-service or traffic class byte, and
 * reading an IPv4 route prefix. Each function reads bytes through the DecodeContext, and
 * AddDiffServNodes adds its lines through AddField. No state is kept between calls.
 */
#include "decode/internet.h"

#include <algorithm>
#include <string>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/text.h"

namespace kestle {

// Twenty entries, the size the header declares, listed in ascending protocol number.
constexpr LookupTableRec IPProtocolNames[20] = {{0, "Hop-by-hop Options Header"},
                                                {1, "ICMP"},
                                                {2, "IGMP"},
                                                {3, "GGP"},
                                                {4, "IPv4"},
                                                {5, "ST"},
                                                {6, "TCP"},
                                                {17, "UDP"},
                                                {43, "Routing Header"},
                                                {46, "RSVP"},
                                                {47, "GRE"},
                                                {50, "ESP"},
                                                {51, "AH"},
                                                {58, "ICMPv6"},
                                                {59, "No Next Header"},
                                                {60, "Destination Options Header"},
                                                {88, "EIGRP"},
                                                {89, "OSPF"},
                                                {103, "PIM"},
                                                {112, "VRRP"}};

namespace {

// Keyed by the 6-bit codepoint, the byte shifted right by 2. For example, 0xB8 >> 2 = 46 gives
// "Expedited Forwarding".
constexpr LookupTableRec kDSCPNames[] = {{0, "Default"},
                                         {8, "Class Selector 1"},
                                         {16, "Class Selector 2"},
                                         {24, "Class Selector 3"},
                                         {32, "Class Selector 4"},
                                         {40, "Class Selector 5"},
                                         {48, "Class Selector 6"},
                                         {56, "Class Selector 7"},
                                         {10, "Assured Forwarding 11"},
                                         {12, "Assured Forwarding 12"},
                                         {14, "Assured Forwarding 13"},
                                         {18, "Assured Forwarding 21"},
                                         {20, "Assured Forwarding 22"},
                                         {22, "Assured Forwarding 23"},
                                         {26, "Assured Forwarding 31"},
                                         {28, "Assured Forwarding 32"},
                                         {30, "Assured Forwarding 33"},
                                         {34, "Assured Forwarding 41"},
                                         {36, "Assured Forwarding 42"},
                                         {38, "Assured Forwarding 43"},
                                         {46, "Expedited Forwarding"}};

}  // namespace

uint16_t InternetChecksum(const DecodeContext& c, size_t at, size_t n, size_t zeroAt) {
  auto byte = [&](size_t i) -> uint32_t {
    // The two bytes of the checksum field read as zero, so the result can be compared with the
    // stored value. SIZE_MAX means there is no field to blank, and the test comes first so zeroAt
    // + 1 is never formed from it.
    return zeroAt != SIZE_MAX && (i == zeroAt || i == zeroAt + 1) ? 0 : c.u8(at + i);
  };
  uint32_t sum = 0;
  // Adds big-endian 16-bit words. For n = 5 this covers bytes 0-1 and 2-3, and the next line takes
  // byte 4 as the high half of a word padded with zero.
  for (size_t i = 0; i + 1 < n; i += 2) sum += byte(i) << 8 | byte(i + 1);
  if (n % 2) sum += byte(n - 1) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // The loop above folds carries back in (0x2A001 becomes 0xA001 + 0x2 = 0xA003), and the
  // complement of the folded sum is the checksum.
  return static_cast<uint16_t>(~sum);
}

void AddDiffServNodes(DecodeContext& c, DetailNode* parent, uint8_t b, size_t at) {
  // DSCP is the top six bits and ECN the low two. For example, b = 0xB9 gives DSCP 0x2E (Expedited
  // Forwarding) and ECN 0x01.
  const std::string point =
      "0x" + Hex(b >> 2, 2) + " (" + std::string(LookupCode(b >> 2, kDSCPNames, "Unknown")) + ")";
  const std::string ecn = "0x" + Hex(b & 3, 2);
  DetailNode* field =
      AddField(c, parent, "Differentiated Services Field DSCP=" + point + " ECN=" + ecn, at, 1);
  AddField(c, field, "Differentiated Services Code Point - " + point, at, 1);
  // The codepoint's name: 01 is ECT(1), 10 ECT(0).
  static constexpr const char* kEcnNames[4] = {"Not-ECT", "ECT(1)", "ECT(0)", "CE"};
  // b & 3 is always 0..3, so the index stays within kEcnNames.
  AddField(c, field, "Explicit Congestion Notification () - " + ecn + " (" + kEcnNames[b & 3] + ")",
           at, 1);
}

uint32_t PrefixIPv4(const DecodeContext& c, size_t at, uint8_t bits) {
  uint32_t address = 0;
  // Capped at 4 bytes so a prefix longer than 32 bits still reads only an IPv4 address's worth.
  const std::string_view b = c.bytes(at, std::min<size_t>(PrefixBytes(bits), 4));
  for (size_t i = 0; i < b.size(); ++i)
    address |= uint32_t{static_cast<uint8_t>(b[i])} << (24 - 8 * i);
  return address;
}

}  // namespace kestle
