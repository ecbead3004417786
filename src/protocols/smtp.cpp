/*
 * Decodes SMTP segments and follows STARTTLS per session. Classify turns up to 1024 bytes into
 * printable text and labels it a reply, a command or message data; the summary and the tree both
 * use it. The summary also feeds SmtpSessions in state slot kSlotSmtp. A STARTTLS command records
 * its frame, and a later reply starting "220" records the frame after which SMTPTlsStarted reports
 * TLS. Frame 0 serves as "unset" in both fields.
 */
#include "protocols/smtp.h"

#include <cctype>
#include <memory>
#include <string>
#include <string_view>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/protocol_ids.h"

namespace kestle {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kCommands[] = {
    "HELO"sv, "EHLO"sv, "MAIL"sv, "RCPT"sv, "QUIT"sv, "DATA"sv, "VRFY"sv,     "NOOP"sv,
    "EXPN"sv, "RSET"sv, "HELP"sv, "AUTH"sv, "BDAT"sv, "ETRN"sv, "STARTTLS"sv, "TURN"sv};
constexpr std::string_view kStartTls = "STARTTLS";
// Bytes of the segment read for its text.
constexpr size_t kTextMax = 1024;

// Data is the fallback whenever the text matches neither a reply code nor a known command word.
enum class Kind { Data, Response, Command };

struct Classified {
  Kind What = Kind::Data;
  std::string Text;
  std::string Verb;  // a command's word as the frame has it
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

// The summary and the tree classify alike: a reply's code is followed by a
// blank, or by a hyphen in all lines of a reply but its last ("250-"); a
// command's word by a blank or the line end (a bare QUIT, STARTTLS).
Classified Classify(const DecodeContext& c) {
  Classified r;
  r.Text = Spelled(c.bytes(0, kTextMax));
  const std::string& t = r.Text;
  // Text of 4 characters or fewer stays Data, so a bare "QUIT" with no line end is message data.
  if (t.size() <= 4) return r;
  // "250-" or "220 " make a reply; three digits followed by anything else do not.
  if ((t[3] == ' ' || t[3] == '-') && IsDigit(t[0]) && IsDigit(t[1]) && IsDigit(t[2])) {
    r.What = Kind::Response;
    return r;
  }
  const size_t end = t.find_first_of(" /");
  // The word ends at a blank or at a spelled CR: "QUIT\r\n" becomes "QUIT/r/n" and gives QUIT.
  // "QUIT\n" becomes "QUIT/n", which stays Data.
  if (end == std::string::npos || (t[end] == '/' && t.compare(end, 2, "/r") != 0)) return r;
  std::string verb = t.substr(0, end);
  // Matching ignores case, but Verb keeps the frame's own spelling for the Description.
  for (char& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (std::string_view w : kCommands)
    if (verb == w) {
      r.What = Kind::Command;
      r.Verb = t.substr(0, end);
      break;
    }
  return r;
}

bool IsStartTls(std::string_view verb) {
  if (verb.size() != kStartTls.size()) return false;
  for (size_t i = 0; i < verb.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(verb[i])) != kStartTls[i]) return false;
  return true;
}

// Sender is the source address and port, Receiver the destination; a reply's Sender is the server.
EndpointRec Sender(const DecodeContext& c) { return c.Endpoint(c.Ip.Src, c.SrcPort); }
EndpointRec Receiver(const DecodeContext& c) { return c.Endpoint(c.Ip.Dst, c.DstPort); }

}  // namespace

void SMTPSummary(DecodeContext& c) {
  c.AddDesc("/SMTP");
  c.SetProtocol(ProtoSMTP);
  if (c.PacketLen == 0) return;
  const Classified r = Classify(c);
  switch (r.What) {
    case Kind::Response:
      c.AddDesc(" Response " + r.Text.substr(0, 3));
      // Replies touch the sessions only once some session has been recorded; a reply starting
      // "220" is passed as ready.
      if (SmtpSessions& st = c.States.Of<SmtpSessions>(kSlotSmtp); !st.Empty())
        st.Replied(Sender(c), Receiver(c), c.FrameNo, r.Text.starts_with("220"));
      break;
    case Kind::Command:
      c.AddDesc(" Command " + r.Verb);
      if (IsStartTls(r.Verb)) {
        // Any spelling of STARTTLS records this frame as the pending request.
        c.States.Of<SmtpSessions>(kSlotSmtp).StartTlsAsked(Sender(c), Receiver(c), c.FrameNo);
      }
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

void SmtpSessions::StartTlsAsked(const EndpointRec& client, const EndpointRec& server,
                                 uint32_t frame) {
  State& s = sessions_[Key(client, server)];
  // Once TLS has begun, the session is left as it is. A repeated STARTTLS before any reply moves
  // Asked to the later frame.
  if (s.TlsAfter == 0) s.Asked = frame;
}

void SmtpSessions::Replied(const EndpointRec& server, const EndpointRec& client, uint32_t frame,
                           bool ready) {
  const auto found = sessions_.find(Key(server, client));
  if (found == sessions_.end()) return;
  State& s = found->second;
  // A reply is ignored if no request is pending, if it comes in the request's frame or earlier, or
  // if TLS has already begun.
  if (s.Asked == 0 || s.Asked >= frame || s.TlsAfter != 0) return;
  // Every counted reply clears the pending request, but only "220" sets TlsAfter. Asked at 10 with
  // 220 at 11 gives TlsAfter 11; a 454 instead needs a new STARTTLS.
  if (ready) s.TlsAfter = frame;
  s.Asked = 0;
}

bool SmtpSessions::Tls(const EndpointRec& a, const EndpointRec& b, uint32_t frame) const {
  const auto found = sessions_.find(Key(a, b));
  // Only frames after TlsAfter count: with TlsAfter 11, frame 12 is TLS and frame 11 is not.
  return found != sessions_.end() && found->second.TlsAfter != 0 && found->second.TlsAfter < frame;
}

std::unique_ptr<UnitState> MakeSmtpState() { return std::make_unique<SmtpSessions>(); }

// The caller gives the ports; the addresses and frame come from the current frame, and with no
// sessions the answer is false.
bool SMTPTlsStarted(const DecodeContext& c, uint16_t srcPort, uint16_t dstPort) {
  const SmtpSessions& st = c.States.Of<SmtpSessions>(kSlotSmtp);
  return !st.Empty() &&
         st.Tls(c.Endpoint(c.Ip.Src, srcPort), c.Endpoint(c.Ip.Dst, dstPort), c.FrameNo);
}

}  // namespace kestle
