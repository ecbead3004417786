/*
 * Adds "/DLSw" to the Description and sets the protocol; reads nothing.
 */
#include "protocols/dlsw.h"

#include "decode/context.h"
#include "decode/protocol_ids.h"

namespace kestle {

void DLSwSummary(DecodeContext& c) {
  c.AddDesc("/DLSw");
  c.SetProtocol(ProtoDLSw);
}

}  // namespace kestle
