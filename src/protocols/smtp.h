// SMTP over TCP: the segment classified as a response (three digits and a
// blank), a command (a known command word and a blank) or message data, in
// the Description and the detail tree.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/SMTP Response 220", "/SMTP Command MAIL", "/SMTP Message Data".
void SMTPSummary(DecodeContext& c);
// "Simple Mail Transport Protocol (SMTP)" with one line: the response or
// command text (line ends spelled "/r" and "/n"), or "Message Data".
void SMTPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
