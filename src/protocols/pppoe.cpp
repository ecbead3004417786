#include "protocols/pppoe.h"

#include <algorithm>
#include <string>

#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr LookupTableRec kCodes[] = {
    {0x00, "Session Data"},
    {0x07, "Offer (PADO)"},
    {0x09, "Initiation (PADI)"},
    {0x19, "Request (PADR)"},
    {0x65, "Session Confirmation (PADS)"},
    {0xA7, "Terminate (PADT)"},
};

constexpr LookupTableRec kTagTypes[] = {
    {0x0000, "End-of-List"},      {0x0101, "Service-Name"},       {0x0102, "AC-Name"},
    {0x0103, "Host-uniq"},        {0x0104, "AC-Cookie"},          {0x0105, "Vendor-Specific"},
    {0x0110, "Relay-Session-ID"}, {0x0201, "Service-Name-Error"}, {0x0202, "AC-System-Error"},
    {0x0203, "Generic-Error"},
};

constexpr size_t kHeader = 6;
constexpr size_t kTagHeader = 4;
constexpr uint8_t kSessionData = 0;

// Tags whose values are text; the others are shown in hex.
bool TextTag(uint16_t type) {
  return type == 0x0101 || type == 0x0102 || type == 0x0201 || type == 0x0202 || type == 0x0203;
}

// A session's PPP frame: the payload after the header, without the link
// layer's padding.
bool EnterSession(DecodeContext& c) {
  c.limit(kHeader + c.be16(4));
  return c.PacketLen > kHeader && c.enter(kHeader);
}

// The tags of a discovery packet, `length` bytes after the header. A tag
// longer than what is left ends the walk after its type and length lines.
void AddTags(DecodeContext& c, DetailNode* root, size_t length) {
  DetailNode* tags = AddBranch(c, root, "PPPoE Payload Tags", kHeader, length);
  size_t t = kHeader;
  size_t r = length;
  while (r >= kTagHeader) {
    const uint16_t type = c.be16(t);
    const uint16_t len = c.be16(t + 2);
    const bool whole = r >= kTagHeader + size_t{len};
    DetailNode* tag = AddBranch(c, tags, "Tag", t, std::min(kTagHeader + len, r));
    const std::string name(LookupCode(type, kTagTypes, "Unknown"));
    AddField(c, tag, "Tag Type () - 0x" + Hex(type, 4) + " " + name, t, 2);
    AddField(c, tag, "Tag Value Length () - " + std::to_string(len), t + 2, 2);
    FieldText value{std::string()};
    if (len != 0 && whole) {
      const std::string_view bytes = c.bytes(t + kTagHeader, len);
      value = TextTag(type) ? Literal(SafeText(bytes)) : FieldText(HexBytes(bytes));
      AddField(c, tag, "Value () - " + value, t + kTagHeader, len);
    }
    AppendText(c, tag, (" " + name + ": ") + value);
    if (!whole) return;
    r -= kTagHeader + len;
    t += kTagHeader + len;
  }
}

}  // namespace

void PPPoESummary(DecodeContext& c) {
  c.SetProtocol(ProtoPPPoE);
  c.AddDesc("/PPPoe");
  if (!c.has(0, kHeader)) return;
  const uint8_t code = c.u8(1);
  if (code != kSessionData) {
    c.AddDesc(" ");
    c.AddDesc(LookupCode(code, kCodes, "Unknown"));
    return;
  }
  if (EnterSession(c)) CallSummary(c, PppFrameUnit());
}

void PPPoETree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kHeader)) return;
  const uint8_t code = c.u8(1);
  const uint16_t payload = c.be16(4);
  // A discovery packet's tags belong to its branch; a session's PPP frame
  // has a branch of its own.
  const size_t tags = code == kSessionData ? 0 : std::min<size_t>(payload, c.PacketLen - kHeader);
  DetailNode* root = AddBranch(c, parent, "PPP over Ethernet (PPPoE)", 0, kHeader + tags);
  AddField(c, root, "Version () - " + std::to_string(c.u8(0) >> 4), 0, 1);
  AddField(c, root, "Type () - " + std::to_string(c.u8(0) & 0x0F), 0, 1);
  AddField(c, root,
           "Code () - 0x" + Hex(code, 2) + " " + std::string(LookupCode(code, kCodes, "Unknown")),
           1, 1);
  AddField(c, root, "Session ID () - 0x" + Hex(c.be16(2), 4), 2, 2);
  AddField(c, root, "Payload Length () - " + std::to_string(payload), 4, 2);
  if (payload == 0) return;
  if (code != kSessionData) {
    AddTags(c, root, tags);
    return;
  }
  if (EnterSession(c)) CallTree(c, PppFrameUnit(), parent);
}

}  // namespace kestle
