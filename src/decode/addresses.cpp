/*
 * Turns IPv4, IPv6 and MAC addresses into text and, when asked, adds what is known of them:
 * multicast group names, address kinds, vendors, host names and a station's IPv4 address. The
 * annotated forms read the station registry, so those given a DecodeContext first settle the
 * stations named for later.
 */
#include "decode/addresses.h"

#include <algorithm>

#include "config/environment.h"
#include "decode/context.h"
#include "decode/multicast.h"
#include "decode/registry.h"

namespace kestle {

std::string FormatIPv4(uint32_t a) {
  // Dotted decimal built in place: this runs several times per frame.
  char text[16];
  size_t n = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned v = (a >> shift) & 0xFF;
    if (v >= 100) text[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) text[n++] = static_cast<char>('0' + v / 10 % 10);
    text[n++] = static_cast<char>('0' + v % 10);
    if (shift != 0) text[n++] = '.';
  }
  return std::string(text, n);
}

std::string FormatIPv4(const DecodeContext& c, uint32_t a, bool annotate) {
  std::string s = FormatIPv4(a);
  if (!annotate) return s;
  // Only a first octet of 224 is looked up as a group, by its lower 24 bits.
  if ((a >> 24) == 224) {
    if (const char* n = MulticastName(a & 0xFFFFFF)) s += std::string(" (") + n + ")";
  } else if (c.Set.LookupHostNames) {
    // Host names are found for the IPv4 entries, one per address: that
    // entry's, through the registry's index.
    c.ResolveStations();
    const auto& nodes = c.Nodes.NodeTable;
    // FindIPv4 gives 0 for no entry; the size test keeps the index inside the table.
    const uint32_t i = c.Nodes.FindIPv4(a);
    if (i != 0 && i < nodes.size() && !nodes[i].HostName.empty())
      s.append(" (").append(nodes[i].HostName).append(")");
  }
  return s;
}

std::string FormatIPv6(const uint8_t addr[16], bool annotate) {
  uint16_t g[8];
  for (int i = 0; i < 8; ++i) g[i] = static_cast<uint16_t>((addr[2 * i] << 8) | addr[2 * i + 1]);
  int bestStart = -1, bestLen = 0;
  // Finds the longest run of zero groups, the first of equal runs winning because the test is
  // strict; 2001:0DB8:0:0:0:0:0:1 gives start 2, length 5, and so "2001:DB8::1".
  for (int i = 0; i < 8; ++i) {
    int len = 0;
    while (i + len < 8 && g[i + len] == 0) ++len;
    if (len > bestLen) {
      bestLen = len;
      bestStart = i;
    }
  }
  // At most 39 characters: built in place, without a formatted print per group.
  static const char kHex[] = "0123456789ABCDEF";
  char text[48];
  size_t n = 0;
  for (int i = 0; i < 8; ++i) {
    // Only runs of two or more become "::"; all zeros give "::" alone.
    if (i == bestStart && bestLen >= 2) {
      text[n++] = ':';
      text[n++] = ':';
      i += bestLen - 1;
      continue;
    }
    // No separator after "::", which already ends in one.
    if (n != 0 && text[n - 1] != ':') text[n++] = ':';
    bool digits = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = (g[i] >> shift) & 15;
      // Leading zero digits of a group are skipped, but its last digit is always written.
      if (d != 0 || digits || shift == 0) {
        text[n++] = kHex[d];
        digits = true;
      }
    }
  }
  std::string s(text, n);
  if (annotate) {
    if (addr[0] == 0xFF)
      s += " (Multicast)";
    else if (addr[0] == 0xFE && (addr[1] & 0xC0) == 0x80)
      s += " (Link-Local Unicast)";
    else if (addr[0] == 0xFE && (addr[1] & 0xC0) == 0xC0)
      s += " (Site-Local Unicast)";
  }
  return s;
}

void FormatMAC(const uint8_t m[6], char out[kMacTextLength]) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 6; ++i) {
    out[i * 3] = kHex[m[i] >> 4];
    out[i * 3 + 1] = kHex[m[i] & 15];
    if (i < 5) out[i * 3 + 2] = ':';
  }
}

std::string FormatMAC(const uint8_t m[6]) {
  std::string s(kMacTextLength, ':');
  FormatMAC(m, s.data());
  return s;
}

std::string FormatMAC(const Environment& env, const NodeRegistry* nodes, const uint8_t m[6],
                      bool annotate) {
  std::string s = FormatMAC(m);
  if (!annotate) return s;
  static const uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (std::equal(m, m + 6, kBroadcast)) return s + " Broadcast";
  // The locally administered bit is tested before the group bit, so such a group address reads as
  // locally administered.
  if (m[0] & 0x02) {
    s += " Locally administered Address";
  } else if (m[0] & 0x01) {
    // Only IPv4 group addresses (01:00:5E, bit 23 clear) map to group names.
    const char* name = nullptr;
    // The group's lower 23 bits, rebuilt as the number MulticastName takes.
    if (m[0] == 0x01 && m[1] == 0x00 && m[2] == 0x5E && !(m[3] & 0x80))
      name = MulticastName((uint32_t{m[3]} << 16) | (uint32_t{m[4]} << 8) | m[5]);
    s += name ? std::string(" (") + name + ")" : std::string(" Multicast");
  } else if (!env.Vendors.Empty()) {
    if (const std::string* v = env.Vendors.Find(m)) s += " (" + *v + ")";
  }
  if (nodes) {
    const auto& reg = *nodes;
    // A broadcast address has returned already and never gets this IPv4 address.
    if (uint32_t pair = reg.FirstNetworkPair(FormatMAC(m))) {
      const auto& net = reg.NodeTable[reg.NodeStatTable[pair].NetNode];
      if (net.IPv4 != 0) s += " (" + FormatIPv4(net.IPv4) + ")";
    }
  }
  return s;
}

std::string FormatMAC(const DecodeContext& c, const uint8_t m[6], bool annotate) {
  // Only the annotation reads the registry, so only then are waiting stations settled.
  if (annotate) c.ResolveStations();
  return FormatMAC(c.Env, &c.Nodes, m, annotate);
}

}  // namespace kestle
