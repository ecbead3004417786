/*
 * Builds one fresh state per unit-state table line; slot numbers follow the table's order.
 */
#include "decode/unit_state.h"

namespace kestle {

UnitStates::UnitStates(std::span<const UnitStateRec> table) : table_(table) { Clear(); }

void UnitStates::Clear() {
  slots_.clear();
  slots_.reserve(table_.size());
  for (const UnitStateRec& r : table_) slots_.push_back(r.Make());
}

}  // namespace kestle
