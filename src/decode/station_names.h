// The stations a decode names for later (DecodeContext::RegisterNodeLater
// and the like): each is registered in the order named, so that it gets
// the number registering it at once would have given it. Where they go
// until then is the decode's owner's choice (a StationNamer); without one
// they are registered at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "decode/registry.h"

namespace kestle {

// The station a frame names: by the MAC when `mac` is not null, with the
// network address; a station without a MAC and without an IPv4 address or
// a name is the IPv4 address 0.0.0.0 (a DHCP client's, an ARP probe's).
uint32_t RegisterStation(NodeRegistry& nodes, const uint8_t* mac, uint32_t ipv4,
                         std::string_view name);

// Only the fields of its kind are read.
struct NamedStation {
  enum class Kind : uint8_t { IPv4, IPv6, MacAlone };
  uint32_t* Out;  // where the station's number goes
  uint32_t IPv4;
  Kind What;
  bool NamesMac;  // Mac names a station (else it is left out)
  uint8_t Mac[6];
  uint8_t Addr[16];  // IPv6
};

// Registers one named station, writing its number to *Out (a MAC alone
// only when nothing named the station by then).
void RegisterNamedStation(NodeRegistry& nodes, const NamedStation& s);

// Where the stations named for later wait to be registered.
class StationNamer {
 public:
  virtual ~StationNamer() = default;
  virtual void Later(const NamedStation& s) = 0;
  // Registers every station named so far; on return the registry and the
  // numbers written are the caller's again.
  virtual void Settle() = 0;
};

}  // namespace kestle
