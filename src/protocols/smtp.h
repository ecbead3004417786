// SMTP over TCP: the segment classified as a response (three digits and a
// blank, or a hyphen when more lines follow), a command (a known command
// word, then a blank or the line end) or message data, in the Description
// and the detail tree. Once a server has answered STARTTLS with 220, the
// rest of the session is TLS (SMTPTlsStarted claims it).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "decode/conversations.h"
#include "decode/unit_state.h"

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/SMTP Response 220", "/SMTP Command MAIL", "/SMTP Message Data".
void SMTPSummary(DecodeContext& c);
// "Simple Mail Transport Protocol (SMTP)" with one line: the response or
// command text (line ends spelled "/r" and "/n"), or "Message Data".
void SMTPTree(DecodeContext& c, DetailNode* parent);

// Whether the segment at the current layer, between the ports and the
// addresses of c.Ip, follows the 220 that answered a STARTTLS of its
// session (the claim table's test).
bool SMTPTlsStarted(const DecodeContext& c, uint16_t srcPort, uint16_t dstPort);

// The STARTTLS exchanges of a capture's SMTP sessions, filled by the
// summary pass: the SMTP unit's state.
class SmtpSessions final : public UnitState {
 public:
  // A STARTTLS in `frame`, from `client` to `server`.
  void StartTlsAsked(const EndpointRec& client, const EndpointRec& server, uint32_t frame);
  // A reply in `frame` from `server` to `client`: a 220 to a STARTTLS asked
  // before it starts TLS after this frame.
  void Replied(const EndpointRec& server, const EndpointRec& client, uint32_t frame, bool ready);
  // Whether the session between the two carries TLS in `frame`.
  bool Tls(const EndpointRec& a, const EndpointRec& b, uint32_t frame) const;

 private:
  struct State {
    uint32_t Asked = 0;     // frame of a STARTTLS not answered yet
    uint32_t TlsAfter = 0;  // frame of the 220 that answered it; 0 = none
  };
  static std::pair<EndpointRec, EndpointRec> Key(const EndpointRec& a, const EndpointRec& b) {
    return a <= b ? std::pair{a, b} : std::pair{b, a};
  }
  std::map<std::pair<EndpointRec, EndpointRec>, State> sessions_;

 public:
  bool Empty() const { return sessions_.empty(); }
};
std::unique_ptr<UnitState> MakeSmtpState();

}  // namespace kestle
