/*
 * Decodes iSCSI PDUs into a one-line summary and a detail tree of the 48-byte Basic Header
 * Segment. ISCSISummary appends "/iSCSI" and the opcode name and sets the protocol id. ISCSITree
 * reads the opcode from byte 0 with the immediate bit cleared and looks up its name. It then walks
 * the header in byte order, alternating fields common to every opcode with three opcode switches.
 * Only SCSI Command, Login Request and SCSI Response get opcode-specific fields; other known
 * opcodes show just the common fields.
 */
#include "protocols/iscsi.h"

#include <string>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// These three opcodes are both table entries and switch labels in ISCSITree, so changing one value
// moves both.
constexpr uint8_t kScsiCommand = 0x01;
constexpr uint8_t kLoginRequest = 0x03;
constexpr uint8_t kScsiResponse = 0x21;

// Codes not listed here resolve to the empty string passed as the default in OpcodeName, and
// ISCSITree treats that empty name as an unknown opcode.
constexpr LookupTableRec kOpcodes[] = {{0x00, "NOP-out"},
                                       {kScsiCommand, "SCSI Command"},
                                       {0x02, "SCSI Task Management Request"},
                                       {kLoginRequest, "Login Request"},
                                       {0x04, "Text Request"},
                                       {0x05, "SCSI Data-Out"},
                                       {0x06, "Logout Request"},
                                       {0x10, "SNACK Request"},
                                       {0x1C, "Vendor Specific"},
                                       {0x1D, "Vendor Specific"},
                                       {0x1E, "Vendor Specific"},
                                       {0x20, "NOP-In"},
                                       {kScsiResponse, "SCSI Response"},
                                       {0x22, "SCSI Task Management Response"},
                                       {0x23, "Login Response"},
                                       {0x24, "Text Response"},
                                       {0x25, "SCSI Data In"},
                                       {0x26, "Logout Response"},
                                       {0x31, "Ready To Transfer"},
                                       {0x32, "Asynchronous Message"},
                                       {0x3C, "Vendor Specific"},
                                       {0x3D, "Vendor Specific"},
                                       {0x3E, "Vendor Specific"},
                                       {0x3F, "Reject"}};

// Bytes 2 and 3 of a SCSI Response are looked up here; codes not listed fall back to "Vendor
// Specific" and "Unknown" at the call sites.
constexpr LookupTableRec kResponses[] = {{0x00, "Command completed at target"},
                                         {0x01, "Target Failure"}};
constexpr LookupTableRec kStatuses[] = {{0x00, "Good"},          {0x02, "Check Condition"},
                                        {0x08, "Busy"},          {0x18, "Reservation Conflict"},
                                        {0x28, "Task set full"}, {0x30, "ACA Active"},
                                        {0x40, "Task Aborted"}};

// Entries with multi-bit masks (0x07 here, 0x0C and 0x03 in kLoginFlags) carry the same text for
// both states.
constexpr FlagTabRec kCommandFlags[] = {
    {0x80, "F: Final PDU in Sequence", "F: Not Final PDU in Sequence"},
    {0x40, "R: Data will be read from target", "R: No Data will be read from target"},
    {0x20, "W: Data will be written to target", "W: No Data will be written to target"},
    {0x07, "ATTR", "ATTR"}};
constexpr FlagTabRec kResponseFlags[] = {
    {0x80, "F: Final PDU in Sequence", "F: Not Final PDU in Sequence"},
    {0x20, "Bidirectional Read Residual Overflow", "No Bidirectional Read Residual Overflow"},
    {0x10, "Bidirectional Read Residual Underflow", "No Bidirectional Read Residual Underflow"},
    {0x08, "Residual Overflow", "No Residual Overflow"},
    {0x04, "Residual Underflow", "No Residual Underflow"}};
constexpr FlagTabRec kLoginFlags[] = {
    {0x80, "T: Ready to transit to next phase", "T: Not ready to transit to next phase"},
    {0x40, "C: Text is not complete", "C: Text is complete"},
    {0x0C, "CSG", "CSG"},
    {0x03, "NSG", "NSG"}};

// Bit 0x40 of byte 0 is the immediate-delivery bit, not part of the opcode.
constexpr uint8_t kImmediate = 0x40;
constexpr size_t kBhsLength = 48;

// Clearing the immediate bit lets immediate and ordinary PDUs share a table entry: 0x43 & 0xBF
// gives 0x03, Login Request. The & 0xFF keeps the value in byte range after ~ promotes to int.
uint8_t Opcode(const DecodeContext& c) { return c.u8(0) & ~kImmediate & 0xFF; }
std::string_view OpcodeName(uint8_t op) { return LookupCode(op, kOpcodes, ""); }

// Reinterprets the big-endian word as two's complement, so 0xFFFFFFFF prints as -1.
std::string Signed(const DecodeContext& c, size_t at) {
  return std::to_string(static_cast<int32_t>(c.be32(at)));
}

// Every opcode-specific flag set sits in byte 1. Only the table of bit meanings differs, so
// callers pass the table for their opcode.
DetailNode* AddFlags(DecodeContext& c, DetailNode* bhs, std::span<const FlagTabRec> table) {
  const uint8_t flags = c.u8(1);
  DetailNode* item = AddField(c, bhs, "Flags () - 0x" + Hex(flags, 2), 1, 1, TreeImage::Flags);
  AddFlagNodes(c, item, flags, 1, table);
  return item;
}

// Bytes 20 to 47, 32-bit values: label and offset.
struct Word {
  // Field text shown before the value.
  const char* Label;
  // Byte offset of the 4-byte big-endian value within the header.
  size_t At;
};
// Drives the loop for SCSI Response bytes 24 to 47, six 4-byte words in header order.
constexpr Word kResponseWords[] = {{"Status Sequence Number () - ", 24},
                                   {"Next Expected CmdSN () - ", 28},
                                   {"Max CmdSN () - ", 32},
                                   {"Expected Data Sequence Number () - ", 36},
                                   {"Bidirectional Read Residual Count () - ", 40},
                                   {"Residual Count () - ", 44}};

}  // namespace

void ISCSISummary(DecodeContext& c) {
  c.AddDesc("/iSCSI");
  c.SetProtocol(ProtoiSCSI);
  // An empty payload still gets the protocol mark, but no opcode name.
  if (c.PacketLen == 0) return;
  c.AddDesc(" ");
  c.AddDesc(OpcodeName(Opcode(c)));
}

void ISCSITree(DecodeContext& c, DetailNode* parent) {
  // With no payload, no iSCSI branch is added at all.
  if (c.PacketLen == 0) return;
  DetailNode* root = AddBranch(c, parent, "iSCSI", 0, c.PacketLen);
  const uint8_t op = Opcode(c);
  const std::string name(OpcodeName(op));
  // For an unknown opcode, the bare iSCSI branch stays, with no BHS subtree.
  if (name.empty()) return;
  AppendText(c, root, " (" + name + ")");
  // A segment cut short shows the fields present.
  DetailNode* bhs = AddBranch(c, root, "Basic Header Segment (BHS)", 0, kBhsLength);
  AddField(c, bhs, "OP Code () - 0x" + Hex(op, 2) + " (" + name + ")", 0, 1);
  // Bytes 1 to 3 depend on the opcode. Other opcodes leave them out of the tree.
  switch (op) {
    case kScsiCommand:
      AddFlags(c, bhs, kCommandFlags);
      AddField(c, bhs, "Reserved () ", 2, 2);
      break;
    case kLoginRequest:
      AddFlags(c, bhs, kLoginFlags);
      AddField(c, bhs, "Version-Max () - 0x" + Hex(c.u8(2), 2), 2, 1);
      AddField(c, bhs, "Version-Min () - 0x" + Hex(c.u8(3), 2), 3, 1);
      break;
    case kScsiResponse:
      AddFlags(c, bhs, kResponseFlags);
      AddField(c, bhs,
               "Response () - 0x" + Hex(c.u8(2), 2) + " (" +
                   std::string(LookupCode(c.u8(2), kResponses, "Vendor Specific")) + ")",
               2, 1);
      AddField(c, bhs,
               "Status () - 0x" + Hex(c.u8(3), 2) + " (" +
                   std::string(LookupCode(c.u8(3), kStatuses, "Unknown")) + ")",
               3, 1);
      break;
    default:
      break;
  }
  // Bytes 4 to 7 mean the same for every opcode. Data Segment Length is a 24-bit big-endian count.
  AddField(c, bhs, "Total AHS Length () - " + std::to_string(c.u8(4)), 4, 1);
  AddField(c, bhs, "Data Segment Length () - " + std::to_string(c.be24(5)), 5, 3);
  // Bytes 8 to 15: an 8-byte LUN, a 6-byte ISID plus 2-byte TSIH, or reserved space.
  switch (op) {
    case kScsiCommand:
      AddField(c, bhs, "LUN () - " + HexBytesAt(c, 8, 8), 8, 8);
      break;
    case kLoginRequest:
      AddField(c, bhs, "ISID - " + HexBytesAt(c, 8, 6), 8, 6);
      AddField(c, bhs, "TSIH () - " + std::to_string(c.be16(14)), 14, 2);
      break;
    case kScsiResponse:
      AddField(c, bhs, "Reserved () ", 8, 8);
      break;
    default:
      break;
  }
  // Bytes 16 to 19 hold the task tag for every opcode and are shown raw in hex.
  AddField(c, bhs, "Initiator Task Tag () - " + HexBytesAt(c, 16, 4), 16, 4);
  // Bytes 20 to 47 are decoded only for SCSI Command and SCSI Response. The command case ends with
  // the 16-byte CDB at 32.
  switch (op) {
    case kScsiCommand:
      AddField(c, bhs, "Expected Data Transfer Length () - " + Signed(c, 20), 20, 4);
      AddField(c, bhs, "Command Sequence Number () - " + Signed(c, 24), 24, 4);
      AddField(c, bhs, "Command Resonses () - " + Signed(c, 28), 28, 4);
      AddField(c, bhs, "SCSI CDB () - " + HexBytesAt(c, 32, 16), 32, 16);
      break;
    case kScsiResponse:
      AddField(c, bhs, "Reserved () ", 20, 4);
      // Each word is labelled from kResponseWords and read at its own offset, so adding a word
      // needs only a new table entry.
      for (const Word& w : kResponseWords) AddField(c, bhs, w.Label + Signed(c, w.At), w.At, 4);
      break;
    default:
      break;
  }
}

}  // namespace kestle
