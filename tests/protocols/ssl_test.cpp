/*
 * Tests the SSL/TLS decoder through ServiceFixture. Each test builds a TLS, SSLv3 or SSLv2 message
 * from bytes and runs it through SSLSummary, which gives the one-line summary and the recorded
 * protocol, or through SSLTree, which gives the detail tree; Text, Find and Has then inspect the
 * result. Record wraps a body in a record header and Message wraps one in a handshake header, so a
 * handshake is written as Record(22, Message(type, body)). Each Lines call replaces the tree that
 * was built before it, so lookups after that call see only the latest message. The file ends by
 * checking decoded values against a capture file.
 */
#include "protocols/ssl.h"

#include <gtest/gtest.h>

#include "decode/protocol_ids.h"
#include "protocols/capture_values.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using SSL = ServiceFixture;

// Turns a string of hex digit pairs into bytes. An empty string gives no bytes, and an odd
// trailing digit is dropped because each step needs two characters.
Bytes Hex(std::string_view hex) {
  Bytes b;
  // Each pair is parsed base 16 by std::stoi, so "16" becomes 0x16 and "03" becomes 3.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return b;
}

// A TLS 1.2 Client Hello and the Server Hello that answers it (with a
// session ID, 14 suites and extensions; the suite and one compression
// method): the values below agree with an independent decoder's.
const Bytes kClientHello = Hex(
    "16030300cb010000c70303604dd4f2a39dedf13340917f66b15597e5b34a36935b10d6ff120460bd28785c2020a3"
    "2d4f0791dabb0ef31d6848fe5f2f321ec991cbb9c79f5b80618ba18780fe001c130113031302c02bc02fcca9cca8"
    "c02cc030c013c014009c002f0035010000620000001700150000127365637572652e6578616d706c652e636f6d00"
    "170000ff01000100000a000a0008001d001700180019000b000201000010000e000c02683208687474702f312e31"
    "000d00140012040305030603080408050806040105010601");
// The Server Hello's values are checked in ServerHello and again in MalformedVariantsEndCleanly.
const Bytes kServerHello = Hex(
    "160303006a020000660303604dd4f3ee397c8dad316022fa54e25d1f3caf4a16d48a1c80ef48f7a4f0e61220278d"
    "7f93273e77bd58b7fd020d7ef48481eb369d0c84433ada2030c2a01a53efc02f00001eff0100010000170000000b"
    "000201000010000b000908687474702f312e31");

// A record of `type` holding `body`.
Bytes Record(uint8_t type, const Bytes& body, uint8_t minor = 1) {
  // The header is the content type, major version 3, the minor version and the body's size as a
  // big-endian 16-bit value. The summaries call minor 0 SSLv3 and the default minor 1 TLSv3; the
  // tree shows 3.0 as SSL 3.0 and 3.1 as TLS 1.0.
  return Concat(
      {FrameBuilder().u8(type).u8(3).u8(minor).be16(static_cast<uint16_t>(body.size())), body});
}
// A handshake message of `type` holding `body`.
Bytes Message(uint8_t type, const Bytes& body) {
  // The handshake length takes three bytes here: a zero byte, then the body size in 16 bits. A
  // body over 65535 bytes would therefore get a wrong length.
  return Concat({FrameBuilder().u8(type).u8(0).be16(static_cast<uint16_t>(body.size())), body});
}
// A Client Hello body: version 3.1, a random of 32 bytes, a session ID,
// the suites and the compression methods.
Bytes HelloBody(const Bytes& sessionId, const Bytes& suites, const Bytes& methods) {
  // The version (2 bytes), the time (4) and 28 zero bytes make up 34 bytes ahead of the session ID
  // length. That length byte is therefore body[34], and with an empty ID the suite length starts
  // at body[35].
  return Concat({FrameBuilder().u8(3).u8(1).be32(0).zeros(28),
                 {static_cast<uint8_t>(sessionId.size())},
                 sessionId,
                 FrameBuilder().be16(static_cast<uint16_t>(suites.size())),
                 suites,
                 {static_cast<uint8_t>(methods.size())},
                 methods});
}
// An SSL version 2 Client Hello: N bytes of 3-byte cipher kinds, a session ID, C
// challenge bytes.
Bytes V2Hello(const Bytes& ciphers, const Bytes& session, const Bytes& challenge) {
  // The 9 counts the bytes after the 2-byte length field: the message type, the two version bytes
  // and three 16-bit lengths. Three 6-byte cipher lists and two 16-byte fields give 9 + 6 + 16 +
  // 16 = 47, and the whole message is 49 bytes.
  const size_t length = 9 + ciphers.size() + session.size() + challenge.size();
  // Setting the high bit 0x8000 marks the two-byte SSLv2 header form. The length must stay below
  // 0x8000 so the bit does not merge into it.
  return Concat({FrameBuilder()
                     .be16(static_cast<uint16_t>(0x8000 | length))
                     .u8(1)
                     .u8(0)
                     .u8(2)
                     .be16(static_cast<uint16_t>(ciphers.size()))
                     .be16(static_cast<uint16_t>(session.size()))
                     .be16(static_cast<uint16_t>(challenge.size())),
                 ciphers, session, challenge});
}

// The cases cover the record type, the minor version and the handshake type, plus inputs too short
// to name anything. A bare 5-byte header and plain text still record SSLv3, while two bytes or
// none record no protocol.
TEST_F(SSL, Summaries) {
  struct Case {
    Bytes message;
    std::string summary;
    // For a case with no protocol, the check is that FrameProtocol stayed 0, not that the stack
    // lacks an entry.
    uint16_t protocol;  // 0 = none recorded
  } cases[] = {
      {kClientHello, "/TLSv3 Client Hello", ProtoTLS},
      {kServerHello, "/TLSv3 Server Hello", ProtoTLS},
      {Record(22, Message(2, {}), 0), "/SSLv3 Server Hello", ProtoSSLv3},
      {Record(21, {1, 0}, 0), "/SSLv3", ProtoSSLv3},
      {Record(20, {1}), "/TLSv3 Change Cipher Spec", ProtoTLS},
      {Record(23, {1, 2, 3}), "/TLSv3 Application Data", ProtoTLS},
      {Record(22, {99, 0, 0, 0}), "/TLSv3", ProtoTLS},
      {V2Hello({1, 0, 0x80}, {}, Bytes(16, 7)), "/SSLv2 Client Hello", ProtoSSLv2},
      {{0x16, 3, 1, 0, 5}, "/SSL", ProtoSSLv3},  // no byte after the header
      {{'G', 'E', 'T', ' '}, "/SSL", ProtoSSLv3},
      {{0x16, 3}, "/SSL", 0},
      {{}, "/SSL", 0},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Summary(SSLSummary, k.message), k.summary);
    // The summary string goes with a failure message so the failing case can be told apart.
    if (k.protocol) {
      EXPECT_TRUE(StackHas(k.protocol)) << k.summary;
    } else {
      EXPECT_EQ(c.FrameProtocol, 0u) << k.summary;
    }
  }
}

TEST_F(SSL, ClientHello) {
  const auto lines = Lines(SSLTree, kClientHello);
  // Lines take the form offset+length, so 0+208 is the record's 5-byte header plus its 203-byte
  // body.
  ASSERT_GE(lines.size(), 30u);
  EXPECT_EQ(lines[0], "0+208 Transport Layer Security Protocol (TLS)");
  EXPECT_EQ(lines[1], "  0+208 SSLv3 Record Layer: Client Hello");
  EXPECT_EQ(Text("Content Type"), "Content Type (1 byte) - 22 Handshake");
  EXPECT_EQ(Text("Version"), "Version (2 bytes) - 3.3 (TLS 1.2)");
  EXPECT_EQ(Text("Length"), "Length (2 bytes) - 203");
  EXPECT_EQ(Text("Handshake Protocol"), "Handshake Protocol: Client Hello");
  EXPECT_EQ(Text("Handshake Type"), "Handshake Type (1 byte) - 1 Client Hello");
  // 0x604DD4F2 is 2021-03-14 09:18:42 UTC.
  EXPECT_EQ(Text("Random GMT Time"), "Random GMT Time (4 bytes) - 14/03/2021  09:18:42");
  EXPECT_EQ(Text("Random Bytes"),
            "Random Bytes (28 bytes) - "
            "0xA39DEDF13340917F66B15597E5B34A36935B10D6FF120460BD28785C");
  EXPECT_EQ(Text("Session ID Length"), "Session ID Length (1 byte) - 32");
  // The opening parenthesis tells this line apart from Session ID Length.
  EXPECT_EQ(Text("Session ID ("),
            "Session ID (32 bytes) - "
            "0x20A32D4F0791DABB0EF31D6848FE5F2F321EC991CBB9C79F5B80618BA18780FE");
  // 28 bytes of suites at 2 bytes each give the 14 entries counted below.
  EXPECT_EQ(Text("Cipher Suite Length"), "Cipher Suite Length (2 bytes) - 28");
  const DetailNode* suites = Find("Cipher Suite Data");
  ASSERT_NE(suites, nullptr);
  EXPECT_EQ(suites->Text, "Cipher Suite Data (14 entries)");
  ASSERT_EQ(suites->Children.size(), 14u);
  EXPECT_EQ(suites->Children[0]->Text, "Cipher Spec 1 (2 bytes) - 0x1301 TLS_AES_128_GCM_SHA256");
  // Children are numbered from 0 and the labels from 1, so Children[12] is Cipher Spec 13.
  EXPECT_EQ(suites->Children[12]->Text,
            "Cipher Spec 13 (2 bytes) - 0x002F TLS_RSA_WITH_AES_128_CBC_SHA");
  EXPECT_EQ(Text("Compression Methods Length"), "Compression Methods Length (1 byte) - 1");
  EXPECT_EQ(Text("Compression Methods ("), "Compression Methods (1 entry)");
  EXPECT_EQ(Text("Method 1"), "Method 1 (1 byte) - 0");
}

TEST_F(SSL, ServerHello) {
  Lines(SSLTree, kServerHello);
  EXPECT_EQ(Text("SSLv3 Record Layer"), "SSLv3 Record Layer: Server Hello");
  EXPECT_EQ(Text("Random GMT Time"), "Random GMT Time (4 bytes) - 14/03/2021  09:18:43");
  EXPECT_EQ(Text("Cipher Suite ("),
            "Cipher Suite (2 bytes) - 0xC02F TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
  EXPECT_EQ(Text("Compression Method ("), "Compression Method (1 byte) - 0");
  ASSERT_NE(Find("Cipher Suite ("), nullptr);
  // Node offsets count from the frame start, kUdpPayloadAt being where the message begins. The 76
  // is 5 record header bytes + 4 handshake header bytes + 2 version bytes + 32 random bytes + 1
  // session ID length byte + 32 session ID bytes.
  EXPECT_EQ(Find("Cipher Suite (")->Offset, kUdpPayloadAt + 76);
}

TEST_F(SSL, RecordsAndLengths) {
  // Two records in a segment: a cipher change and an encrypted
  // handshake message.
  EXPECT_EQ(
      Lines(SSLTree, Concat({Record(20, {1}, 0), Record(22, Bytes(8, 0x5A), 0)})),
      (std::vector<std::string>{
          "0+19 Secure Socket Layer Protocol (SSL)", "  0+6 SSLv3 Record Layer: Change Cipher Spec",
          "    0+1 Content Type (1 byte) - 20 Change Cipher Spec",
          "    1+2 Version (2 bytes) - 3.0 (SSL 3.0)", "    3+2 Length (2 bytes) - 1",
          "    5+1 Change Cipher Message (1 byte) - 1 Change Cipher Spec",
          "  6+13 SSLv3 Record Layer: Encrypted", "    6+1 Content Type (1 byte) - 22 Handshake",
          "    7+2 Version (2 bytes) - 3.0 (SSL 3.0)", "    9+2 Length (2 bytes) - 8",
          "    11+8 Handshake Protocol: Encrypted"}));
  // Each later Lines call rebuilds the tree, so this Text sees only the new record's Change Cipher
  // Message.
  Lines(SSLTree, Record(20, {2}));
  EXPECT_EQ(Text("Change Cipher Message"), "Change Cipher Message (1 byte) - 2 Invalid");
  Lines(SSLTree, Record(20, {1, 1}));
  // A change cipher body longer than one byte is flagged by its length and its value is not read.
  EXPECT_EQ(Text("Change Cipher Message"), "Change Cipher Message (2 bytes) - Invalid length");
  // A record past the segment is shown as far as it goes.
  Bytes cut = Record(23, Bytes(10, 1));
  // The record declares 10 bytes but only 4 follow its 5-byte header. The tree spans the 9 bytes
  // present while Length still shows 10.
  cut.resize(9);
  EXPECT_EQ(Lines(SSLTree, cut),
            (std::vector<std::string>{"0+9 Transport Layer Security Protocol (TLS)",
                                      "  0+9 SSLv3 Record Layer: Application Data",
                                      "    0+1 Content Type (1 byte) - 23 Application Data",
                                      "    1+2 Version (2 bytes) - 3.1 (TLS 1.0)",
                                      "    3+2 Length (2 bytes) - 10",
                                      "    5+4 Application Data (4 bytes)"}));
  // A Client Key Exchange and a Certificate message.
  Lines(SSLTree, Record(22, Message(16, {1, 2, 3})));
  EXPECT_EQ(Text("KeyExchange"), "KeyExchange (3 bytes)");
  // The Certificate body holds a 3-byte list length of 8, then a certificate of length 2 (0xABCD)
  // and one of length 0. That comes to 3 + 2 + 3 = 8 bytes after the list length.
  Lines(SSLTree, Record(22, Message(11, Concat({{0, 0, 8}, {0, 0, 2, 0xAB, 0xCD}, {0, 0, 0}}))));
  EXPECT_EQ(Text("Certificates Length"), "Certificates Length (3 bytes) - 8");
  const DetailNode* handshake = Find("Handshake Protocol");
  ASSERT_NE(handshake, nullptr);
  ASSERT_EQ(handshake->Children.size(), 4u);
  // The fourth child of the handshake node holds the certificate list.
  const DetailNode* certs = handshake->Children[3].get();
  EXPECT_EQ(certs->Text, "Certificates");
  ASSERT_EQ(certs->Children.size(), 3u);
  EXPECT_EQ(certs->Children[1]->Text, "Certificate (2 bytes) - 0xABCD");
  EXPECT_EQ(certs->Children[2]->Text, "Certificate Length (3 bytes) - 0");
  // A certificate longer than the message is not shown.
  Lines(SSLTree, Record(22, Message(11, {0, 0, 5, 0, 0, 9, 1, 2})));
  // Here the list length is 5, but the certificate claims 9 bytes with only 2 left. Its length
  // line appears and its data does not.
  EXPECT_TRUE(Has("Certificate Length"));
  EXPECT_FALSE(Has("Certificate ("));
}

TEST_F(SSL, ClientHelloCounts) {
  // One suite: still " entries)"; suites that end the message are not listed.
  Lines(SSLTree, Record(22, Message(1, HelloBody({}, {0, 4}, {0}))));
  // The suite count keeps the plural word even for one entry, while the compression count below
  // uses the singular.
  EXPECT_EQ(Text("Cipher Suite Data"), "Cipher Suite Data (1 entries)");
  EXPECT_EQ(Text("Cipher Spec 1"), "Cipher Spec 1 (2 bytes) - 0x0004 TLS_RSA_WITH_RC4_128_MD5");
  EXPECT_EQ(Text("Compression Methods ("), "Compression Methods (1 entry)");
  Bytes body = HelloBody({}, {0, 4}, {});
  // The methods list is empty, so the last byte is its length. Removing it leaves the suites
  // ending the message, which hides the suite data as well as the compression lines.
  body.pop_back();  // no compression methods length
  Lines(SSLTree, Record(22, Message(1, body)));
  EXPECT_TRUE(Has("Cipher Suite Length"));
  EXPECT_FALSE(Has("Cipher Suite Data"));
  EXPECT_FALSE(Has("Compression"));
  // Lengths past the message: the lines concerned are left out, the
  // compression methods are not looked for behind them.
  body = HelloBody({}, {0, 4}, {0, 1});
  // With an empty session ID the suite length is body[35..36]. Raising its high byte turns 0x0002
  // into 0x4002, far past the message.
  body[35] = 0x40;  // suite length 0x4002
  Lines(SSLTree, Record(22, Message(1, body)));
  EXPECT_FALSE(Has("Cipher Suite Data"));
  EXPECT_FALSE(Has("Compression"));
  body = HelloBody({1, 2}, {0, 4}, {0});
  // With a 2-byte ID the body is 43 bytes, leaving 8 after the length byte at body[34]. A length
  // of 5 therefore fits.
  body[34] = 5;  // session ID length 5, 2 bytes of it and 5 after
  Lines(SSLTree, Record(22, Message(1, body)));
  EXPECT_TRUE(Has("Session ID ("));
  // Length 8 uses up all 8 bytes, so the ID is shown and no suite length is left to read.
  body[34] = 8;  // the ID and its length byte take the rest exactly
  Lines(SSLTree, Record(22, Message(1, body)));
  EXPECT_TRUE(Has("Session ID ("));
  EXPECT_FALSE(Has("Cipher Suite Length"));
  // Length 9 needs one byte more than the 8 available, so the ID line is dropped too.
  body[34] = 9;  // one past the message
  Lines(SSLTree, Record(22, Message(1, body)));
  EXPECT_FALSE(Has("Session ID ("));
  EXPECT_FALSE(Has("Cipher Suite Length"));
  // Too short for the random bytes: version and time only.
  Lines(SSLTree, Record(22, Message(1, FrameBuilder().u8(3).u8(1).be32(0).zeros(27))));
  // The body is 2 + 4 + 27 = 33 bytes, one short of the 28 random bytes, so only the version and
  // time lines come out.
  EXPECT_TRUE(Has("Random GMT Time"));
  EXPECT_FALSE(Has("Random Bytes"));
  // A length that does not fill the record: not readable.
  Bytes two = Record(22, Concat({Message(14, {}), Message(14, {})}));
  Lines(SSLTree, two);
  EXPECT_EQ(Text("Handshake Protocol"), "Handshake Protocol: Encrypted");
}

TEST_F(SSL, SSLv2ClientHello) {
  // Two 3-byte cipher kinds give a cipher length of 6, and 16-byte session and challenge fields
  // follow. The tree lists the ciphers at offsets 11 and 14.
  const Bytes hello = V2Hello({1, 0, 0x80, 7, 0, 0xC0}, Bytes(16, 0xEE), Bytes(16, 0x11));
  EXPECT_EQ(
      Lines(SSLTree, hello),
      (std::vector<std::string>{
          "0+49 Secure Socket Layer Protocol (SSL)", "  0+49 SSLv2 Record Layer: Client Hello",
          "    0+2 Length (2 bytes) - 47", "    2+1 Message Type (1 byte) - 1 (Client Hello)",
          "    3+2 Version (2 bytes) - 0.2 (SSL 2.0)", "    5+2 Cipher Spec Length (2 bytes) - 6",
          "    7+2 Cipher ID (2 bytes) - 16", "    9+2 Challange Length (2 bytes) - 16",
          "    11+6 Cipher Specs Data (2 entries)",
          "      11+3 Cipher Spec 1 (3 bytes) - 0x010080 SSL2_RC4_128_WITH_MD5",
          "      14+3 Cipher Spec 2 (3 bytes) - 0x0700C0 SSL2_DES_192_EDE3_CBC_WITH_MD5",
          // The challenge is taken directly after the list of ciphers.
          "    17+16 Challange (16 bytes) - 0xEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"}));
  Lines(SSLTree, V2Hello({1, 0, 0x80, 7}, {}, Bytes(16, 0x11)));
  // A cipher list of 4 bytes is not a multiple of 3, so the length is flagged and no cipher
  // entries are listed.
  EXPECT_EQ(Text("Cipher Spec Length"), "Cipher Spec Length (2 bytes) - 4 <--- Invalid Value");
  EXPECT_FALSE(Has("Cipher Specs Data"));
}

// Each input's variants go through both the summary and the tree decoder. Nothing is asserted, so
// the test passes as long as every call returns.
TEST_F(SSL, MalformedVariantsEndCleanly) {
  for (const Bytes& message :
       {kClientHello, kServerHello, V2Hello({1, 0, 0x80}, {9}, Bytes(16, 0x11)),
        Record(22, Message(11, Concat({{0, 0, 8}, {0, 0, 2, 0xAB, 0xCD}, {0, 0, 0}}))),
        Concat({Record(20, {1}), Record(23, {1, 2}), Record(22, Message(16, {1}))})})
    for (const Bytes& m : MalformedVariants(message)) {
      Summary(SSLSummary, m);
      Lines(SSLTree, m);
    }
}

// Today's hellos: the registry's cipher suites, GREASE, versions by name,
// the extensions, and a random where older versions put the time; the
// values are those the independent decoder reads.
TEST(TlsCapture, TodaysHellos) {
  // Each entry names a frame of tls.pcap by number, with its expected summary, protocol name and
  // lines. The TLS 1.3 hellos show the time field as random, while the TLS 1.2 Server Hello shows
  // it as a date.
  CheckValueCapture(
      "tls.pcap",
      {{1,
        "Ethernet II/IPV4/TCP (ACK PSH)/TLSv3 Client Hello",
        "TLS",
        {"SSLv3 Record Layer: Client Hello",
         "Version (2 bytes) - 3.1 (TLS 1.0)",
         "Handshake Protocol: Client Hello (TLS 1.3)",
         "Version (2 bytes) - 3.3 (TLS 1.2)",
         "Random GMT Time (4 bytes) - random",
         "Cipher Spec 1 (2 bytes) - 0x3A3A Reserved (GREASE)",
         "Cipher Spec 2 (2 bytes) - 0x1301 TLS_AES_128_GCM_SHA256",
         "Cipher Spec 3 (2 bytes) - 0x1302 TLS_AES_256_GCM_SHA384",
         "Cipher Spec 4 (2 bytes) - 0x1303 TLS_CHACHA20_POLY1305_SHA256",
         "Cipher Spec 5 (2 bytes) - 0xC02B TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256",
         "Cipher Spec 7 (2 bytes) - 0xCCA9 TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256",
         "Extension: Reserved (GREASE) (len=0)",
         "Extension: server_name (len=20)",
         "Server Name (15 bytes) - www.example.org",
         "Extension: extended_master_secret (len=0)",
         "Renegotiation Info Length (1 byte) - 0",
         "Supported Group (2 bytes) - 0x2A2A (Reserved (GREASE))",
         "Supported Group (2 bytes) - 0x001D (x25519)",
         "Supported Group (2 bytes) - 0x0017 (secp256r1)",
         "EC Point Format (1 byte) - 0 (uncompressed)",
         "Extension: session_ticket (len=0)",
         "Certificate Status Type (1 byte) - 1 (OCSP)",
         "Signature Algorithm (2 bytes) - 0x0403 (ecdsa_secp256r1_sha256)",
         "Signature Algorithm (2 bytes) - 0x0804 (rsa_pss_rsae_sha256)",
         "ALPN Protocol (3 bytes) - h2",
         "ALPN Protocol (9 bytes) - http/1.1",
         "Extension: encrypt_then_mac (len=0)",
         "Supported Version (2 bytes) - 0x3A3A (Reserved (GREASE))",
         "Supported Version (2 bytes) - 0x0304 (TLS 1.3)",
         "Supported Version (2 bytes) - 0x0303 (TLS 1.2)",
         "PSK Key Exchange Mode (1 byte) - 1 (psk_dhe_ke)",
         "Key Share Entry: Group x25519, Key Exchange Length 32",
         "Extension: padding (len=12)",
         "Extension: early_data (len=0)",
         "Extension: pre_shared_key (len=75)",
         "Obfuscated Ticket Age (4 bytes) - 16909060",
         "Binders Length (2 bytes) - 33"}},
       {2,
        "Ethernet II/IPV4/TCP (ACK PSH)/TLSv3 Server Hello",
        "TLS",
        {"Handshake Protocol: Server Hello (TLS 1.3)", "Random GMT Time (4 bytes) - random",
         "Cipher Suite (2 bytes) - 0x1301 TLS_AES_128_GCM_SHA256",
         "Selected Version (2 bytes) - 0x0304 (TLS 1.3)",
         "Key Share Entry: Group x25519, Key Exchange Length 32", "Selected Identity (2 bytes) - 0",
         "SSLv3 Record Layer: Change Cipher Spec", "SSLv3 Record Layer: Application Data"}},
       {3,
        "Ethernet II/IPV4/TCP (ACK PSH)/TLSv3 Server Hello",
        "TLS",
        {"Handshake Protocol: Server Hello", "Version (2 bytes) - 3.3 (TLS 1.2)",
         "Random GMT Time (4 bytes) - 12/01/2019  16:51:57",
         "Cipher Suite (2 bytes) - 0xC02F TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256",
         "Extension: renegotiation_info (len=1)",
         "Extension: application_layer_protocol_negotiation (len=5)",
         "ALPN Protocol (3 bytes) - h2"},
        {"TLS 1.3"}}},
      3);
}

}  // namespace
}  // namespace kestle::test
