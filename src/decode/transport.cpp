/*
 * Shared by the TCP and UDP decoders: writes the two port lines of a transport header, records the
 * ports in the context and, in the summary pass, in the frame table entry, and hands the payload
 * to a decoder's summary or tree. PayloadSummary and PayloadTree choose the same way: the unit the
 * port decoder table gives for the code and ports; else, for DecodeDataOnly, a unit the payload
 * proves; else the port's description or a "Data ()" line. The ports must be recorded first, since
 * PortDecoderFor reads c.SrcPort and c.DstPort.
 */
#include "decode/transport.h"

#include <string>

#include "decode/config/environment.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/frame_table.h"

namespace kestle {

namespace {
// TCP maps to PortTCP; every other carrier, UDP included, maps to PortUDP.
uint8_t PortType(Transport t) { return t == Transport::TCP ? PortTCP : PortUDP; }
}  // namespace

bool AddPortFields(DecodeContext& c, DetailNode* header, Transport carrier) {
  static constexpr const char* kLabels[2] = {"Source port () - ", "Destination port () - "};
  uint16_t port[2] = {};
  for (int i = 0; i < 2; ++i) {
    // The source port is bytes 0-1 and the destination bytes 2-3; when only the destination is
    // missing, the source line is already added but the context's ports are left untouched.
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
  // Rec is null in the tree pass and in FrameWalker, so only the summary pass writes the entry,
  // and a header inside a tunnel does not overwrite it.
  if (!c.Tunnelled && c.Rec) {
    c.Rec->SrcPort = src;
    c.Rec->DstPort = dst;
  }
}

void PayloadSummary(DecodeContext& c, uint16_t code, std::string_view description) {
  if (code != DecodeDataOnly) {
    const PortDecoderUse& use = PortDecoderFor(code, c.Carrier, c.SrcPort, c.DstPort);
    // The table turns the summary off for this code and these ports, so nothing is added, not even
    // the description.
    if (!use.Summary) return;
    if (use.Unit.Summary) {
      use.Unit.Summary(c);
      return;
    }
  }
  // No decoder for the port: a payload that proves its protocol is that
  // protocol's; else the port's description names it.
  if (code == DecodeDataOnly) {
    if (const DecoderUnit* u = ProvenUnit(c)) {
      CallSummary(c, u);
      return;
    }
  }
  if (description.empty()) return;
  c.AddDesc("/");
  c.AddDesc(description);
  // A protocol id is set only when the port table maps the description to one; 0 leaves the
  // frame's protocol as it was.
  if (const uint16_t id = c.Env.Ports.PortProtocol(PortType(c.Carrier), description))
    c.SetProtocol(id);
}

void PayloadTree(DecodeContext& c, DetailNode* parent, uint16_t code) {
  const PortDecoderUse& use = PortDecoderFor(code, c.Carrier, c.SrcPort, c.DstPort);
  const bool decoded = code != DecodeDataOnly && use.Tree;
  if (decoded && use.Unit.Tree) {
    use.Unit.Tree(c, parent);
    return;
  }
  if (code == DecodeDataOnly) {
    if (const DecoderUnit* u = ProvenUnit(c)) {
      CallTree(c, u, parent);
      return;
    }
  }
  // A code that UDP does not decode shows nothing; data otherwise (also
  // for a decoder that is not built in).
  if (c.Carrier == Transport::UDP && code != DecodeDataOnly && !decoded) return;
  if (c.PacketLen != 0) AddField(c, parent, "Data ()", 0, c.PacketLen);
}

}  // namespace kestle
