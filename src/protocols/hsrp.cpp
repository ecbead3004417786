/*
 * Decodes an HSRP message. The summary names the op code and state from bytes 1 and 2, and the
 * tree shows the full 20-byte layout, or only the version and op code of an advertisement between
 * 16 and 19 bytes long.
 */
#include "protocols/hsrp.h"

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/strings.h"

namespace kestle {

namespace {

constexpr size_t kMessage = 20;
constexpr size_t kAdvertiseShown = 16;
constexpr uint8_t kAdvertise = 3;

constexpr LookupTableRec kOpCodes[] = {
    {0, "Hello"}, {1, "Coup"}, {2, "Resign"}, {kAdvertise, "Advertise"}};
// States are single bits, so 3 or any other combined value prints Unknown.
constexpr LookupTableRec kStates[] = {{0, "Initial"}, {1, "Learn"},   {2, "Listen"},
                                      {4, "Speak"},   {8, "Standby"}, {16, "Active"}};

void AddOpCode(DecodeContext& c, DetailNode* root, uint8_t op) {
  AddField(c, root,
           "Op Code () - " + std::to_string(op) + " (" +
               std::string(LookupCode(op, kOpCodes, "Unknown")) + ")",
           1, 1);
}

}  // namespace

void HSRPSummary(DecodeContext& c) {
  c.SetProtocol(ProtoHSRP);
  c.AddDesc("/HSRP");
  // Each part is added only when its byte is present, so a one-byte message gives "/HSRP" alone.
  if (c.has(1, 1)) {
    c.AddDesc(" Op=");
    c.AddDesc(LookupCode(c.u8(1), kOpCodes, "Unknown"));
  }
  if (c.has(2, 1)) {
    c.AddDesc(",State=");
    c.AddDesc(LookupCode(c.u8(2), kStates, "Unknown"));
  }
}

void HSRPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, 2)) return;
  const uint8_t op = c.u8(1);
  const char* title = "Cisco Hot Standby Router Protocol (HSRP)";
  if (!c.has(0, kMessage)) {
    // A message under 20 bytes is shown only when it is an advertisement of at least 16 bytes;
    // anything else gets no branch.
    if (op != kAdvertise || !c.has(0, kAdvertiseShown)) return;
    DetailNode* root = AddBranch(c, parent, title, 0, kAdvertiseShown, TreeImage::Protocol);
    AddField(c, root, "Version () - " + std::to_string(c.u8(0)), 0, 1);
    AddOpCode(c, root, op);
    return;
  }
  DetailNode* root = AddBranch(c, parent, title, 0, kMessage, TreeImage::Protocol);
  const uint8_t state = c.u8(2);
  AddField(c, root, "Version () - " + std::to_string(c.u8(0)), 0, 1);
  AddOpCode(c, root, op);
  AddField(c, root,
           "State () - " + std::to_string(state) + " (" +
               std::string(LookupCode(state, kStates, "Unknown")) + ")",
           2, 1);
  static constexpr const char* kBytes[] = {"Hello Time () - ", "Hold Time () - ", "Priority () - ",
                                           "Group () - "};
  // Bytes 3 to 6, in kBytes order: hello time, hold time, priority, group.
  for (size_t i = 0; i < 4; ++i)
    AddField(c, root, kBytes[i] + std::to_string(c.u8(3 + i)), 3 + i, 1);
  AddField(c, root, "Reserved ()", 7, 1);
  // The password, up to its first zero byte.
  AddField(c, root, "Authentication Data () - " + Literal(ReadString(c, 8, false, 8).Text), 8, 8);
  // The last four bytes, 16 to 19, hold the virtual address.
  AddField(c, root, "Virtual IP Address () - " + FormatIPv4(c.be32(16)), 16, 4);
}

}  // namespace kestle
