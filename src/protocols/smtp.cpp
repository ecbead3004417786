#include "protocols/smtp.h"

#include <cctype>
#include <string>
#include <string_view>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/protocol_ids.h"

namespace kestle {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kCommands[] = {"HELO"sv, "EHLO"sv, "MAIL"sv, "RCPT"sv,
                                          "QUIT"sv, "DATA"sv, "VRFY"sv, "NOOP"sv,
                                          "EXPN"sv, "RSET"sv, "HELP"sv};
// Bytes of the segment read for its text.
constexpr size_t kTextMax = 1024;

enum class Kind { Data, Response, Command };

struct Classified {
  Kind What = Kind::Data;
  std::string Text;
};

// The segment's text with its line ends spelled out ("/r", "/n") and any
// other byte that is not printable shown as ".".
std::string Spelled(std::string_view bytes) {
  std::string s;
  s.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b == 0x0D)
      s += "/r";
    else if (b == 0x0A)
      s += "/n";
    else
      s += b >= 0x20 && b <= 0x7E ? ch : '.';
  }
  return s;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The summary and the tree classify alike. A verb without a blank after it
// (a bare QUIT) and a continued reply ("250-") are message data.
Classified Classify(const DecodeContext& c) {
  Classified r;
  r.Text = Spelled(c.bytes(0, kTextMax));
  const std::string& t = r.Text;
  if (t.size() <= 4) return r;
  if (t[3] == ' ' && IsDigit(t[0]) && IsDigit(t[1]) && IsDigit(t[2])) {
    r.What = Kind::Response;
  } else if (t[4] == ' ') {
    std::string verb = t.substr(0, 4);
    for (char& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (std::string_view w : kCommands)
      if (verb == w) r.What = Kind::Command;
  }
  return r;
}

}  // namespace

void SMTPSummary(DecodeContext& c) {
  c.AddDesc("/SMTP");
  c.SetProtocol(ProtoSMTP);
  if (c.PacketLen == 0) return;
  const Classified r = Classify(c);
  switch (r.What) {
    case Kind::Response:
      c.AddDesc(" Response " + r.Text.substr(0, 3));
      break;
    case Kind::Command:
      c.AddDesc(" Command " + r.Text.substr(0, 4));
      break;
    case Kind::Data:
      c.AddDesc(" Message Data");
      break;
  }
}

void SMTPTree(DecodeContext& c, DetailNode* parent) {
  if (c.PacketLen == 0) return;
  DetailNode* root = AddBranch(c, parent, "Simple Mail Transport Protocol (SMTP)", 0, c.PacketLen,
                               TreeImage::Message);
  Classified r = Classify(c);
  switch (r.What) {
    case Kind::Response:
      AddField(c, root, "Response: " + Literal(std::move(r.Text)), 0, c.PacketLen);
      break;
    case Kind::Command:
      AddField(c, root, "Command: " + Literal(std::move(r.Text)), 0, c.PacketLen);
      break;
    case Kind::Data:
      AddField(c, root, "Message Data", 0, c.PacketLen);
      break;
  }
}

}  // namespace kestle
