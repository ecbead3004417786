// DLSw over TCP, recognised by its port: "/DLSw" in the Description. It has
// no tree: TCP shows the segment's data as "Data ()".
#pragma once

namespace kestle {

class DecodeContext;

void DLSwSummary(DecodeContext& c);

}  // namespace kestle
