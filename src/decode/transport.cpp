#include "decode/transport.h"

#include <string>

#include "config/environment.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/frame_table.h"

namespace kestle {

uint8_t PortType(Transport t) { return t == Transport::TCP ? PortTCP : PortUDP; }

bool AddPortFields(DecodeContext& c, DetailNode* header, Transport carrier) {
  static constexpr const char* kLabels[2] = {"Source port () - ", "Destination port () - "};
  uint16_t port[2] = {};
  for (int i = 0; i < 2; ++i) {
    if (!c.has(2 * i, 2)) return false;
    port[i] = c.be16(2 * i);
    AddField(c, header,
             kLabels[i] + std::to_string(port[i]) + " (" +
                 std::string(c.Env.Ports.PortDescription(PortType(carrier), port[i])) + ")",
             2 * i, 2);
  }
  c.SrcPort = port[0];
  c.DstPort = port[1];
  return true;
}

void RecordPorts(DecodeContext& c, uint16_t src, uint16_t dst) {
  c.SrcPort = src;
  c.DstPort = dst;
  if (!c.Tunnelled && c.Rec) {
    c.Rec->SrcPort = src;
    c.Rec->DstPort = dst;
  }
}

}  // namespace kestle
