// Dispatch by the Protocol field of a PPP header: the network protocols and
// the control protocols a PPP frame carries. A protocol without an entry is
// not handed on ("Data ()" in the tree).
#include <unordered_map>

#include "decode/dispatch.h"
#include "protocols/ipv4.h"
#include "protocols/ipv6.h"
#include "protocols/ipx.h"
#include "protocols/ppp.h"

namespace kestle {

namespace {
// One entry a line.
// clang-format off
constexpr PppProtocolEntry kPppProtocols[] = {
    // protocol  unit
    {0x0021, {IPv4Summary, IPv4Tree}},
    {0x002B, {IPXSummary, IPXTree}},
    {0x0057, {IPv6Summary, IPv6Tree}},
    {0x00FD, {PPPCompressedSummary, PPPCompressedTree}},
    {0x8021, {IPCPSummary, IPCPTree}},
    {0x80FD, {CCPSummary, CCPTree}},
    {0xC021, {LCPSummary, LCPTree}},
    {0xC029, {CBCPSummary, CBCPTree}},
    {0xC223, {CHAPSummary, CHAPTree}},
};
// clang-format on

constexpr DecoderUnit kPppFrame{PPPSummary, PPPTree};
}  // namespace

std::span<const PppProtocolEntry> PppProtocolTable() { return kPppProtocols; }

const DecoderUnit* PppProtocolUnit(uint16_t protocol) {
  static const auto index = [] {
    std::unordered_map<uint16_t, const DecoderUnit*> m;
    for (const auto& e : kPppProtocols) m.emplace(e.Protocol, &e.Unit);
    return m;
  }();
  auto it = index.find(protocol);
  return it == index.end() ? nullptr : it->second;
}

const DecoderUnit* PppFrameUnit() { return &kPppFrame; }

}  // namespace kestle
