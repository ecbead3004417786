// The slots of the units that keep state across frames, in the order of
// the unit-state table (unit_states.cpp, one line each).
#pragma once

#include <cstddef>

namespace kestle {

enum UnitSlot : size_t {
  kSlotTcp,     // streams and sessions
  kSlotUdp,     // streams
  kSlotTftp,    // transfers
  kSlotTelnet,  // the stations that act as TN3270 hosts
  kSlotBgp,     // what each session's OPENs said of AS numbers
  kSlotSmtp,    // the sessions that turned to TLS
  kUnitSlotCount
};

}  // namespace kestle
