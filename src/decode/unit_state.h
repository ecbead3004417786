// State that a protocol unit keeps across the frames of one open capture
// (TCP streams and sessions, TFTP transfers, ...), each in a slot of its
// own. The slots are those of the unit-state table (one line per unit that
// keeps state, in port_decoders.cpp); the capture's owner creates
// them with the capture and empties them with it, and a decode reaches
// them through DecodeContext::States. The kit knows no unit's state: a
// unit casts its own slot back to its own type.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace kestle {

// The slots, in the order of the unit-state table (port_decoders.cpp, one
// line each, beside the claims that read them).
enum UnitSlot : size_t {
  kSlotTcp,     // streams and sessions
  kSlotUdp,     // streams
  kSlotTftp,    // transfers
  kSlotTelnet,  // the stations that act as TN3270 hosts
  kSlotBgp,     // what each session's OPENs said of AS numbers
  kSlotSmtp,    // the sessions that turned to TLS
  kUnitSlotCount
};

class UnitState {
 public:
  virtual ~UnitState() = default;
};

struct UnitStateRec {
  const char* Unit;                       // the unit that owns the slot
  std::unique_ptr<UnitState> (*Make)();  // a new, empty state
};

class UnitStates {
 public:
  // A slot for every line of `table`, each empty; the lines' order gives
  // the slots' numbers.
  explicit UnitStates(std::span<const UnitStateRec> table);
  UnitStates(const UnitStates&) = delete;
  UnitStates& operator=(const UnitStates&) = delete;

  // The state of slot `slot`, as its unit's own type.
  template <class T>
  T& Of(size_t slot) const {
    return static_cast<T&>(*slots_[slot]);
  }
  size_t Count() const { return slots_.size(); }
  // Every slot made empty again (a new capture).
  void Clear();

 private:
  std::span<const UnitStateRec> table_;
  std::vector<std::unique_ptr<UnitState>> slots_;
};

}  // namespace kestle
