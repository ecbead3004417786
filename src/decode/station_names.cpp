/*
 * Registers the stations a decode names, by MAC when one is given and otherwise by IPv4 address or
 * name, with each NamedStation kind choosing its register call.
 */
#include "decode/station_names.h"

namespace kestle {

uint32_t RegisterStation(NodeRegistry& nodes, const uint8_t* mac, uint32_t ipv4,
                         std::string_view name) {
  if (mac) return nodes.RegisterNode(mac, ipv4, name);
  if (ipv4 == 0 && name.empty()) name = "0.0.0.0";
  return nodes.RegisterNode(nullptr, ipv4, name);
}

void RegisterNamedStation(NodeRegistry& nodes, const NamedStation& s) {
  // With NamesMac false the MAC is dropped, so the station is registered by its network address
  // alone.
  const uint8_t* mac = s.NamesMac ? s.Mac : nullptr;
  switch (s.What) {
    case NamedStation::Kind::IPv4:
      *s.Out = RegisterStation(nodes, mac, s.IPv4, {});
      break;
    case NamedStation::Kind::IPv6:
      *s.Out = nodes.RegisterNodeIPv6(mac, s.Addr);
      break;
    case NamedStation::Kind::MacAlone:
      // Unless something named the station by then.
      if (*s.Out == 0 && mac) *s.Out = nodes.RegisterNode(mac, 0, {});
      break;
  }
}

}  // namespace kestle
