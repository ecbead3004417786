#include "protocols/sip.h"

#include <string>
#include <string_view>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"
#include "decode/text_lines.h"

namespace kestle {

namespace {

constexpr std::string_view kVersion = "SIP/";
// Characters of a response's status shown in the Description.
constexpr size_t kStatusMax = 100;

bool IsResponse(std::string_view startLine) { return startLine.starts_with(kVersion); }

}  // namespace

void SIPSummary(DecodeContext& c) {
  c.AddDesc("/SIP");
  c.SetProtocol(ProtoSIP);
  const TextLine first = ReadTextLine(c, 0, LineEnds::CrLf);
  const std::string_view line = c.bytes(first.At, first.Length);
  // The method, or the status code and reason, stand after the first word.
  const size_t blank = line.find(' ');
  if (line.empty() || blank == std::string_view::npos || blank == 0) return;
  if (IsResponse(line))
    c.AddDesc(" Status: " + SafeText(line.substr(blank + 1, kStatusMax)));
  else
    c.AddDesc(" " + SafeText(line.substr(0, blank)));
}

void SIPTree(DecodeContext& c, DetailNode* parent) {
  DetailNode* root = AddBranch(c, parent, "Session Initiation Protocol (SIP)", 0, c.PacketLen);
  TextHeader header = ReadTextHeader(c, 0, LineEnds::CrLf);
  // A last line without its CR LF is shown to the end of the data.
  if (!header.Last.Empty()) header.Lines.push_back(header.Last);
  if (header.Lines.empty()) return;
  const TextLine& first = header.Lines.front();
  AddTextLine(c, root, first,
              IsResponse(c.bytes(first.At, first.Length)) ? "Status: " : "Request: ");
  for (size_t i = 1; i < header.Lines.size(); ++i) AddTextLine(c, root, header.Lines[i]);
}

}  // namespace kestle
