// libFuzzer target: see kestle::fuzz::Config in harness.h.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kestle::fuzz::Config(data, size);
  return 0;
}
