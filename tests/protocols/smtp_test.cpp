#include "protocols/smtp.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/capture_values.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using SMTP = ServiceFixture;

// The summary and the tree classify a segment alike.
TEST_F(SMTP, Classification) {
  struct Case {
    std::string_view text;
    std::string summary;
    std::string line;  // under the root
  } cases[] = {
      {"220 mail.example.net ESMTP\r\n", "/SMTP Response 220",
       "Response: 220 mail.example.net ESMTP/r/n"},
      {"MAIL FROM:<a@b>\r\n", "/SMTP Command MAIL", "Command: MAIL FROM:<a@b>/r/n"},
      // A command in lower case is one, and keeps its case.
      {"rcpt TO:<c@d>\r\n", "/SMTP Command rcpt", "Command: rcpt TO:<c@d>/r/n"},
      // A verb alone on its line, a line of a reply that goes on.
      {"QUIT\r\n", "/SMTP Command QUIT", "Command: QUIT/r/n"},
      {"StartTLS\r\n", "/SMTP Command StartTLS", "Command: StartTLS/r/n"},
      {"250-PIPELINING\r\n", "/SMTP Response 250", "Response: 250-PIPELINING/r/n"},
      // An unknown verb, a verb run on into other text, too short.
      {"SEND x\r\n", "/SMTP Message Data", "Message Data"},
      {"QUITE\r\n", "/SMTP Message Data", "Message Data"},
      {"QUIT.\r\n", "/SMTP Message Data", "Message Data"},
      {"2a0 x\r\n", "/SMTP Message Data", "Message Data"},
      {"220 ", "/SMTP Message Data", "Message Data"},
      {"Subject: hi\r\n", "/SMTP Message Data", "Message Data"},
      // Text from the frame: its "()" stays, control bytes are ".".
      {"550 no (really) - \x01\t\r\n", "/SMTP Response 550", "Response: 550 no (really) - ../r/n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(Summary(SMTPSummary, TextBytes(k.text)), k.summary);
    EXPECT_TRUE(StackHas(ProtoSMTP));
    const auto lines = Lines(SMTPTree, TextBytes(k.text));
    const std::string n = std::to_string(k.text.size());
    EXPECT_EQ(lines, (std::vector<std::string>{"0+" + n + " Simple Mail Transport Protocol (SMTP)",
                                               "  0+" + n + " " + k.line}));
  }
  EXPECT_EQ(tree.Roots.at(0)->Image, TreeImage::Message);
  EXPECT_EQ(Summary(SMTPSummary, {}), "/SMTP");
  EXPECT_TRUE(Lines(SMTPTree, {}).empty());
}

// The text is read from the first 1024 bytes; the line covers the segment.
TEST_F(SMTP, LongSegment) {
  Lines(SMTPTree, TextBytes("DATA " + std::string(2000, 'x')));
  const DetailNode* line = Find("Command: ");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Text.size(), std::string("Command: ").size() + 1024);
  EXPECT_EQ(line->Length, 2005u);
}

TEST_F(SMTP, MalformedVariantsEndCleanly) {
  for (const Bytes& m : MalformedVariants(TextBytes("250 OK\r\n"))) {
    Summary(SMTPSummary, m);
    Lines(SMTPTree, m);
  }
}

// Multi-line replies and STARTTLS; after the 220 that answers it the
// session is TLS.
TEST(SmtpCapture, StartTlsSession) {
  CheckValueCapture(
      "smtp.pcap",
      {{1, "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Response 220", "SMTP", {}},
       {2, "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Command EHLO", "SMTP", {}},
       {3,
        "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Response 250",
        "SMTP",
        {"Response: 250-mail.example Hello client.example/r/n250-SIZE 35882577/r/n250-8BITMIME/r/n"
         "250-STARTTLS/r/n250 SMTPUTF8/r/n"}},
       {4,
        "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Command STARTTLS",
        "SMTP",
        {"Command: STARTTLS/r/n"}},
       {5, "Ethernet II/IPV4/TCP (ACK PSH)/SMTP Response 220", "SMTP", {}},
       {6,
        "Ethernet II/IPV4/TCP (ACK PSH)/TLSv3 Client Hello",
        "TLS",
        {"Transport Layer Security Protocol (TLS)", "SSLv3 Record Layer: Client Hello"},
        {"Simple Mail"}}},
      6);
}

}  // namespace
}  // namespace kestle::test
