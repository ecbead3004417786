/*
 * Decodes PPTP control messages. The Description gets the control message type's name, and the
 * tree shows the 12-byte header followed by the body fields of that type. Each body is a table of
 * Field records, each giving a label, an offset from the start of the message, a length and a
 * display style. Value reads and formats one record, and AddFields adds a table's records in
 * offset order until one falls outside the message. BodyOf picks a type's tables. PPTPTree bounds
 * the whole walk to the message's Length and restores the previous bound afterwards.
 */
#include "protocols/pptp.h"

#include <algorithm>
#include <span>
#include <string>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/strings.h"
#include "decode/text.h"

namespace kestle {

namespace {

// Names for the header's Message Type at offset 2; PPTPSummary only tells these two codes apart.
constexpr LookupTableRec kMessageTypes[] = {{1, "Control"}, {2, "Management"}};
// Names for the Control Message Type at offset 8; BodyOf's case labels are these same codes.
constexpr LookupTableRec kControlTypes[] = {{1, "Start-Control-Connection-Request"},
                                            {2, "Start-Control-Connection-Reply"},
                                            {3, "Stop-Control-Connection-Request"},
                                            {4, "Stop-Control-Connection-Reply"},
                                            {5, "Echo-Request"},
                                            {6, "Echo-Reply"},
                                            {7, "Outgoing-Call-Request"},
                                            {8, "Outgoing-Call-Reply"},
                                            {9, "Incoming-Call-Request"},
                                            {10, "Incoming-Call-Reply"},
                                            {11, "Incoming-Call-Connected"},
                                            {12, "Call-Clear-Request"},
                                            {13, "Call-Disconnect-Notify"},
                                            {14, "WAN-Error-Notify"},
                                            {15, "Set-Link-Info"}};
// Framing and bearer values sit in 4-byte fields, but they are named by their low 16 bits only
// (see Value).
constexpr LookupTableRec kFramingTypes[] = {{1, "Asynchronous"}, {2, "Synchronous"}, {3, "Either"}};
constexpr LookupTableRec kBearerTypes[] = {{1, "Analog"}, {2, "Digital"}, {3, "Either"}};
// The one-byte Error Code shared by Start-Control-Connection-Reply, Stop-Control-Connection-Reply,
// both call replies and Call-Disconnect-Notify.
constexpr LookupTableRec kErrorCodes[] = {
    {0, "None"},        {1, "Not-Connected"}, {2, "Bad-Format"}, {3, "Bad-Value"},
    {4, "No-Resource"}, {5, "Bad-Call-ID"},   {6, "PAC-Error"}};
// Each reply type has its own table for its one-byte Result Code, so the same number can carry a
// different name in each type.
constexpr LookupTableRec kStartReplyResults[] = {{1, "Successful channel establishment"},
                                                 {2, "General error"},
                                                 {3, "Command channel already exists"},
                                                 {4, "Requester is not authorized"},
                                                 {5, "Protocol version not supported"}};
constexpr LookupTableRec kStopReplyResults[] = {{1, "OK"}, {2, "General error"}};
constexpr LookupTableRec kOutgoingReplyResults[] = {
    {1, "Connected"},    {2, "General Error"}, {3, "No Carrier"},   {4, "Busy"},
    {5, "No Dial Tone"}, {6, "Time-Out"},      {7, "Do Not Accept"}};
constexpr LookupTableRec kIncomingReplyResults[] = {
    {1, "Connect"}, {2, "General Error"}, {3, "Do Not Accept"}};
constexpr LookupTableRec kDisconnectResults[] = {
    {1, "Lost Carrier"}, {2, "General Error"}, {3, "Admin Shutdown"}, {4, "Request"}};
constexpr LookupTableRec kStopReasons[] = {
    {1, "None"}, {2, "Stop-Protocol"}, {3, "Stop-Local-Shutdown"}};

// Length (2) + Message Type (2) + Magic Cookie (4) + Control Message Type (2) + Reserved (2) = 12
// bytes; body offsets in the tables below start here.
constexpr size_t kHeader = 12;
// Values of the header's Message Type; any other value adds nothing after "/PPTP" in the
// Description.
constexpr uint16_t kControl = 1, kManagement = 2;
// Characters of a string field shown.
constexpr size_t kStringShown = 64;

// How a field's value is shown.
enum class Shown : uint8_t {
  None,     // the label alone (reserved bytes)
  Number,   // unsigned decimal
  Signed,   // a 32-bit field in signed decimal
  Hex,      // "0x" and 8 hex digits (the label ends in "0x")
  Version,  // high byte "." low byte
  Coded,    // the number and its name: " (" name ")"
  String,   // characters up to the first zero byte
};

// One line of the detail tree, placed at bytes [At, At + Length) of the message.
struct Field {
  // Text before the value; Hex labels already end in "0x", so Value adds only the digits.
  const char* Label;
  // Offset from the first byte of the PPTP header, not from the start of the body.
  size_t At;
  // Besides the highlighted span, this picks the read width for numeric styles: 1 reads a byte, 2
  // a 16-bit word, and anything else a 32-bit word.
  size_t Length;
  // Defaults to None, so reserved fields need only a label, an offset and a length, and nothing is
  // read for them.
  Shown How = Shown::None;
  // Read only for Coded fields; it stays empty elsewhere.
  std::span<const LookupTableRec> Names = {};
};

// Returns the text that follows the label; None gives an empty string, so the line is the label
// alone.
std::string Value(const DecodeContext& c, const Field& f) {
  uint32_t v = 0;
  // None and String fields read no number, so a 3-byte reserved field or a 64-byte string never
  // reaches the be32 read.
  if (f.How != Shown::String && f.How != Shown::None)
    v = f.Length == 1 ? c.u8(f.At) : f.Length == 2 ? c.be16(f.At) : c.be32(f.At);
  switch (f.How) {
    case Shown::None:
      return {};
    case Shown::Number:
      return std::to_string(v);
    case Shown::Signed:
      // The same 32 bits reinterpreted as signed: 0xFFFFFFFF shows as -1, not 4294967295.
      return std::to_string(static_cast<int32_t>(v));
    case Shown::Hex:
      // Always 8 digits, whatever the field's width; every Hex field in the tables is 4 bytes.
      return Hex(v, 8);
    case Shown::Version:
      // 0x0100 shows as "1.0", and 0x0203 as "2.3".
      return std::to_string(v >> 8) + "." + std::to_string(v & 0xFF);
    // Example: 0x00000003 in Framing Capabilities gives "3 (Either)", and 0x00010003 gives "65539
    // (Either)", because the name comes from the low 16 bits only.
    case Shown::Coded:
      // 32-bit framing and bearer fields are named by their low 16 bits.
      return std::to_string(v) + " (" +
             std::string(LookupCode(static_cast<uint16_t>(v), f.Names, "Unknown")) + ")";
    case Shown::String:
      // Reads at most kStringShown bytes, so the 128-byte Call Statistics shows no more than 64
      // characters.
      return ReadString(c, f.At, false, std::min(f.Length, kStringShown)).Text;
  }
  // Reached only if How holds a value outside the enumerators.
  return {};
}

using S = Shown;

// The Control Message Type is named from kControlTypes even when the Message Type is Management.
constexpr Field kHeaderFields[] = {
    {"Length () - ", 0, 2, S::Number},
    {"Message Type () - ", 2, 2, S::Coded, kMessageTypes},
    {"Magic Cookie() - 0x", 4, 4, S::Hex},
    {"Control Message Type () - ", 8, 2, S::Coded, kControlTypes},
    {"Reserved ()", 10, 2},
};

// The request has 2 reserved bytes at 14, so kCapabilities always starts at offset 16 for both the
// request and the reply.
constexpr Field kStartRequest[] = {
    {"Protocol Version () - ", 12, 2, S::Version},
    {"Reserved () ", 14, 2},
};
constexpr Field kStartReply[] = {
    {"Protocol Version () - ", 12, 2, S::Version},
    {"Result Code () - ", 14, 1, S::Coded, kStartReplyResults},
    {"Error Code () - ", 15, 1, S::Coded, kErrorCodes},
};
// What the Start-Control-Connection request and reply both carry after
// their first four bytes.
constexpr Field kCapabilities[] = {
    {"Framing Capabilities () - ", 16, 4, S::Coded, kFramingTypes},
    {"Bearer Capabilities () - ", 20, 4, S::Coded, kBearerTypes},
    {"Maximum Channels () - ", 24, 2, S::Number},
    {"Firmware Revision () - ", 26, 2, S::Number},
    {"Host Name () - ", 28, 64, S::String},
    {"Vendor Name () - ", 92, 64, S::String},
};
constexpr Field kStopRequest[] = {
    {"Reason () - ", 12, 1, S::Coded, kStopReasons},
    {"Reserved ()", 13, 3},
};
constexpr Field kStopReply[] = {
    {"Result Code () - ", 12, 1, S::Coded, kStopReplyResults},
    {"Error Code () - ", 13, 1, S::Coded, kErrorCodes},
    {"Reserved ()", 14, 2},
};
// Echo-Request and Echo-Reply share this single field.
constexpr Field kEcho[] = {
    {"Identifier () - 0x", 12, 4, S::Hex},
};
// The last field ends at 104 + 64 = 168, so a shorter Length cuts this type's lines short.
constexpr Field kOutgoingRequest[] = {
    {"Call ID () - ", 12, 2, S::Number},
    {"Call Serial Number () - ", 14, 2, S::Number},
    {"Minimum BPS () - ", 16, 4, S::Signed},
    {"Maximum BPS () - ", 20, 4, S::Signed},
    {"Bearer Type () - ", 24, 4, S::Coded, kBearerTypes},
    {"Framing Type () - ", 28, 4, S::Coded, kFramingTypes},
    {"Packet Receive Window Size () - ", 32, 2, S::Number},
    {"Packet Processing Delay () - ", 34, 2, S::Number},
    {"Phone Number Length () - ", 36, 2, S::Number},
    {"Reserved ()", 38, 2},
    {"Phone Number () - ", 40, 64, S::String},
    {"Subaddress () - ", 104, 64, S::String},
};
constexpr Field kOutgoingReply[] = {
    {"Call ID () - ", 12, 2, S::Number},
    {"Peers Call ID () - ", 14, 2, S::Number},
    {"Result Code () - ", 16, 1, S::Coded, kOutgoingReplyResults},
    {"Error Code () - ", 17, 1, S::Coded, kErrorCodes},
    {"Cause Code () - ", 18, 2, S::Number},
    {"Connect Speed () - ", 20, 4, S::Signed},
    {"Packet Receive Window Size () - ", 24, 2, S::Number},
    {"Packet Processing Delay () - ", 26, 2, S::Number},
    {"Physical Channel ID () - ", 28, 4, S::Signed},
};
constexpr Field kIncomingRequest[] = {
    {"Call ID () - ", 12, 2, S::Number},
    {"Call Serial Number () - ", 14, 2, S::Number},
    {"Bearer Type () - ", 16, 4, S::Coded, kBearerTypes},
    {"Physical Channel ID () - ", 20, 4, S::Signed},
    {"Dialed Number Length () - ", 24, 2, S::Number},
    {"Dialing Number Length () - ", 26, 2, S::Number},
    {"Dialed Number () - ", 28, 64, S::String},
    {"Dialing Number () - ", 92, 64, S::String},
    {"SubAddress () - ", 156, 64, S::String},
};
constexpr Field kIncomingReply[] = {
    {"Call ID () - ", 12, 2, S::Number},
    {"Peers Call ID () - ", 14, 2, S::Number},
    {"Result Code () - ", 16, 1, S::Coded, kIncomingReplyResults},
    {"Error Code () - ", 17, 1, S::Coded, kErrorCodes},
    {"Packet Receive Window Size () - ", 18, 2, S::Number},
    {"Packet Transmit Delay () - ", 20, 2, S::Number},
    {"Reserved ()", 22, 2},
};
constexpr Field kIncomingConnected[] = {
    {"Call ID () - ", 12, 2, S::Number},
    {"Reserved ()", 14, 2},
    {"Connect Speed () - ", 16, 4, S::Signed},
    {"Packet Receive Window Size () - ", 20, 2, S::Number},
    {"Packet Transmit Delay () - ", 22, 2, S::Number},
    {"Framing Type () - ", 24, 4, S::Coded, kFramingTypes},
};
constexpr Field kClearRequest[] = {
    {"Call ID () - ", 12, 2, S::Number},
    {"Reserved ()", 14, 2},
};
// Call Statistics covers 128 bytes, but Value shows at most 64 characters of it.
constexpr Field kDisconnectNotify[] = {
    {"Call ID () - ", 12, 2, S::Number},
    {"Result Code () - ", 14, 1, S::Coded, kDisconnectResults},
    {"Error Code () - ", 15, 1, S::Coded, kErrorCodes},
    {"Cause Code () - ", 16, 2, S::Number},
    {"Reserved ()", 18, 2},
    {"Call Statistics () - ", 20, 128, S::String},
};
constexpr Field kSetLinkInfo[] = {
    {"Peers Call ID () - ", 12, 2, S::Number},
    {"Reserved ()", 14, 2},
    {"Send ACCM () - 0x", 16, 4, S::Hex},
    {"Receive ACCM () - 0x", 20, 4, S::Hex},
};

// The body of each control message type: its fields, then those it shares
// with another type. WAN-Error-Notify and unknown types have none shown.
struct Body {
  // The type's own fields in ascending offset order; every Shared offset comes after the last Own
  // field.
  std::span<const Field> Own;
  // Empty by default, so types with a single table list only Own.
  std::span<const Field> Shared = {};
};

// Maps a Control Message Type to its tables; 5 and 6 share kEcho, and 14 (WAN-Error-Notify) falls
// to the empty default.
Body BodyOf(uint16_t type) {
  switch (type) {
    case 1:
      return {kStartRequest, kCapabilities};
    case 2:
      return {kStartReply, kCapabilities};
    case 3:
      return {kStopRequest};
    case 4:
      return {kStopReply};
    case 5:
    case 6:
      return {kEcho};
    case 7:
      return {kOutgoingRequest};
    case 8:
      return {kOutgoingReply};
    case 9:
      return {kIncomingRequest};
    case 10:
      return {kIncomingReply};
    case 11:
      return {kIncomingConnected};
    case 12:
      return {kClearRequest};
    case 13:
      return {kDisconnectNotify};
    case 15:
      return {kSetLinkInfo};
    default:
      return {};
  }
}

// Relies on each table being in ascending offset order, so stopping at the first missing field
// drops only the fields after it.
void AddFields(DecodeContext& c, DetailNode* root, std::span<const Field> fields) {
  for (const Field& f : fields) {
    std::string value = Value(c, f);
    // String values are wrapped with Literal; every other style is appended to the label as plain
    // text.
    const DetailNode* line =
        f.How == Shown::String
            ? AddField(c, root, std::string(f.Label) + Literal(std::move(value)), f.At, f.Length)
            : AddField(c, root, f.Label + value, f.At, f.Length);
    // The message ends before the field: nothing after it is there either.
    if (!Added(c, line)) return;
  }
}

}  // namespace

// The Description is "/PPTP", then the control type's name or " Management"; other message types
// add nothing more.
void PPTPSummary(DecodeContext& c) {
  c.AddDesc("/PPTP");
  c.SetProtocol(ProtoPPTP);
  // Without the full 12-byte header, only the "/PPTP" tag is given.
  if (!c.has(0, kHeader)) return;
  const uint16_t type = c.be16(2);
  if (type == kControl) {
    c.AddDesc(" ");
    // Unknown control types show as "Unknown".
    c.AddDesc(LookupCode(c.be16(8), kControlTypes, "Unknown"));
  } else if (type == kManagement) {
    c.AddDesc(" Management");
  }
}

// A message shorter than 12 bytes gets no tree at all.
void PPTPTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kHeader)) return;
  // Saved so that the limit set below does not carry over to whatever decodes after this message.
  const LayerState layer = c.save();
  // The message ends where its Length says (never inside its header): what
  // follows belongs to the next message, and a message shorter than its
  // type's layout is shown as far as it goes.
  const size_t length = std::max<size_t>(c.be16(0), kHeader);
  c.limit(length);
  // The branch spans the bounded message, not the whole packet.
  DetailNode* root = AddBranch(c, parent, "Point to Point Tunneling Protocol (PPTP)", 0, length);
  // These always fit, since the message is at least 12 bytes and has(0, 12) held above.
  AddFields(c, root, kHeaderFields);
  const Body body = BodyOf(c.be16(8));
  AddFields(c, root, body.Own);
  // After a Start-Control-Connection message cut short within its first four body bytes, these
  // fields also lie past the end, so the walk stops at the first one.
  AddFields(c, root, body.Shared);
  // Must come after every AddFields call, because the lines are bounded by the limit set above.
  c.restore(layer);
}

}  // namespace kestle
