/*
 * Tests RADIUS decoding. Packet builds a 20-byte header (identifier 42, a fixed authenticator) and
 * appends attributes built by Attribute, then the fixture's Lines, Text and tree read the result
 * back. The cases check how each value format is rendered in the attribute item, where the
 * attribute walk stops for bad lengths, that malformed variants can be run, and the values read
 * from a capture file.
 */
#include "protocols/radius.h"

#include <gtest/gtest.h>

#include "config/environment.h"
#include "protocols/capture_values.h"
#include "protocols/service_fixture.h"

namespace kestle::test {
namespace {

using RADIUS = ServiceFixture;

// The length byte counts the type and length bytes too, so a 5-byte value gives 7.
Bytes Attribute(uint8_t type, const Bytes& value) {
  return Concat({{type, static_cast<uint8_t>(value.size() + 2)}, value});
}
Bytes Chars(std::string_view s) { return Bytes(s.begin(), s.end()); }
// A big-endian 32-bit value, the form of the integer, enumerated and timestamp attributes below.
Bytes U32(uint32_t v) { return FrameBuilder().be32(v); }

// A packet with the given attributes; the Length field covers them unless
// given.
Bytes Packet(uint8_t code, std::initializer_list<Bytes> attributes, int length = -1) {
  Bytes body;
  for (const Bytes& a : attributes) body = Concat({body, a});
  FrameBuilder b;
  // Length defaults to 20 plus the attributes, e.g. 20 + 7 + 6 = 33 in the tree test. A given
  // length overrides it to test the walk's bounds.
  b.u8(code).u8(42).be16(length >= 0 ? static_cast<uint16_t>(length)
                                     : static_cast<uint16_t>(20 + body.size()));
  // The authenticator is the 16 bytes 0xA0 through 0xAF, shown as one hex string.
  for (int i = 0; i < 16; ++i) b.u8(static_cast<uint8_t>(0xA0 + i));
  return Concat({b.bytes(), body});
}

TEST_F(RADIUS, AccessRequestTree) {
  // "carol" makes a 7-byte attribute at offset 20, and the address a 6-byte one at 27, ending at
  // 33.
  const auto lines = Lines(
      RADIUSTree, Packet(1, {Attribute(1, Chars("carol")), Attribute(4, {192, 168, 10, 250})}));
  const std::vector<std::string> want = {
      "0+33 Remote Authentication Dial In User Service (RADIUS)",
      "  0+1 Code (1 byte) - 1 (Access-Request)",
      "  1+1 Identifier (1 byte) - 42",
      "  2+2 Length (2 bytes) - 33",
      "  4+16 Authenticator (16 bytes) - 0xA0A1A2A3A4A5A6A7A8A9AAABACADAEAF",
      "  20+7 Attribute Type=User-Name,Len=7,Value=carol",
      "    20+1 Type (1 byte) - 1 (User-Name)",
      "    21+1 Length (1 byte) - 7",
      "    22+5 Value (5 bytes) - carol",
      "  27+6 Attribute Type=NAS-IP-Address,Len=6,Value=192.168.10.250",
      "    27+1 Type (1 byte) - 4 (NAS-IP-Address)",
      "    28+1 Length (1 byte) - 6",
      "    29+4 Value (4 bytes) - 192.168.10.250",
  };
  EXPECT_EQ(lines, want);
  EXPECT_FALSE(c.Truncated);
}

// The attribute item's text by the attribute's value format.
TEST_F(RADIUS, AttributeValues) {
  // Case notes: 0x10002 prints as 65538 but is named Framed, like value 2. Values of the wrong
  // size leave Value empty, User-Password is hex, and an empty value is Null. A timestamp of
  // 0xFFFFFFFF reads as one second before the epoch, so it is taken as signed. Byte 0x01 prints as
  // a dot. A 39-character name stays in the item while a 40-character one and a 20-byte State (40
  // hex digits) are left out.
  struct Case {
    Bytes attribute;
    std::string item;
  } cases[] = {
      {Attribute(6, U32(2)), "Attribute Type=Service-Type,Len=6,Value=2 (Framed)"},
      {Attribute(6, U32(20)), "Attribute Type=Service-Type,Len=6,Value=20 (Unknown)"},
      {Attribute(6, U32(0x10002)), "Attribute Type=Service-Type,Len=6,Value=65538 (Framed)"},
      {Attribute(27, U32(3600)), "Attribute Type=Session-Timeout,Len=6,Value=3600"},
      {Attribute(49, U32(4)), "Attribute Type=Acct-Terminate-Cause,Len=6,Value=4 (Idle Timeout)"},
      {Attribute(61, U32(5)), "Attribute Type=NAS-Port-Type,Len=6,Value=5 (Virtual)"},
      {Attribute(7, U32(1)), "Attribute Type=Frame-Protocol,Len=6,Value=1 (PPP)"},
      {Attribute(5, {0, 1}), "Attribute Type=NAS-Port,Len=4,Value="},  // not 4 bytes
      {Attribute(4, {10, 0, 0}), "Attribute Type=NAS-IP-Address,Len=5,Value="},
      {Attribute(2, Chars("secret")), "Attribute Type=User-Password,Len=8,Value=0x736563726574"},
      {Attribute(24, {}), "Attribute Type=State,Len=2,Value=Null"},
      {Attribute(200, {1, 2}), "Attribute Type=Unknown(200),Len=4,Value=0x0102"},
      {Attribute(55, U32(1615713609)),
       "Attribute Type=Event-Timestamp,Len=6,Value=Sun, Mar 14, 2021 09:20:09"},
      {Attribute(55, U32(0xFFFFFFFF)),
       "Attribute Type=Event-Timestamp,Len=6,Value=Wed, Dec 31, 1969 23:59:59"},
      {Attribute(55, {1, 2}), "Attribute Type=Event-Timestamp,Len=4,Value="},
      {Attribute(18, Chars("a - b ()\x01")), "Attribute Type=Reply-Message,Len=11,Value=a - b ()."},
      // A long value is left out of the item (but not of its Value line).
      {Attribute(24, Bytes(20, 0xEE)), "Attribute Type=State,Len=22"},
      {Attribute(1, Chars(std::string(39, 'u'))),
       "Attribute Type=User-Name,Len=41,Value=" + std::string(39, 'u')},
      {Attribute(1, Chars(std::string(40, 'u'))), "Attribute Type=User-Name,Len=42"},
  };
  for (const auto& k : cases) {
    // One more attribute after it: the walk takes none of 2 bytes or less.
    Lines(RADIUSTree, Packet(2, {k.attribute, Attribute(5, U32(1))}));
    EXPECT_EQ(Text("Attribute"), k.item);
  }
  // The same 20-byte State is shown in full, as 40 hex digits, on its Value line.
  Lines(RADIUSTree, Packet(2, {Attribute(24, Bytes(20, 0xEE))}));
  EXPECT_EQ(Text("Value"), "Value (20 bytes) - 0x" + std::string(40, 'E'));
}

// The walk stays within the header's Length and the bytes present, and an
// attribute too short to move on ends it.
TEST_F(RADIUS, AttributeWalkEnds) {
  // name is 3 + 2 = 5 bytes and port 4 + 2 = 6, so a Length of 25 covers the header and name only.
  const Bytes name = Attribute(1, Chars("bob")), port = Attribute(5, U32(7));
  // Case notes: Length 4 is under the header, so nothing is walked. Length 0xFFFF stops the walk
  // at the bytes present. An attribute claiming 9 bytes with 4 present is not counted. Lengths 0
  // and 1 cannot advance the walk, so port after them is never reached. A 2-byte attribute counts
  // when more follows, but as the last two bytes it is skipped.
  struct Case {
    const char* name;
    Bytes packet;
    size_t attributes;
  } cases[] = {
      {"both", Packet(1, {name, port}), 2},
      {"length covers the first", Packet(1, {name, port}, 25), 1},
      {"length below the header", Packet(1, {name, port}, 4), 0},
      {"length past the bytes", Packet(1, {name, port}, 0xFFFF), 2},
      {"attribute past the end", Packet(1, {name, {5, 9, 0, 0}}), 1},
      {"length 0", Packet(1, {name, {5, 0, 0, 0}, port}), 1},
      {"length 1", Packet(1, {name, {5, 1, 0, 0}, port}), 1},
      {"length 2", Packet(1, {{5, 2}, port}), 2},
      {"two bytes left", Packet(1, {name, {5, 2}}), 1},
  };
  for (const auto& k : cases) {
    Lines(RADIUSTree, k.packet);
    size_t n = 0;
    // Counts the root's direct children whose text starts with "Attribute"; the header field lines
    // never do.
    for (const auto& line : tree.Roots.at(0)->Children) n += line->Text.starts_with("Attribute");
    EXPECT_EQ(n, k.attributes) << k.name;
    // None of these bounds cases marks the decode as truncated.
    EXPECT_FALSE(c.Truncated) << k.name;
  }
  // Nineteen bytes are one short of the 20-byte header, so there is no tree.
  EXPECT_TRUE(Lines(RADIUSTree, Bytes(19, 1)).empty());
}

TEST_F(RADIUS, MalformedVariantsEndCleanly) {
  for (const Bytes& m : MalformedVariants(
           Packet(1, {Attribute(1, Chars("carol")), Attribute(6, U32(2)), Attribute(55, U32(1))})))
    Lines(RADIUSTree, m);
}

// The values the independent decoder reads in authentication, accounting
// and dynamic authorization messages; the Protocol column says RADIUS.
TEST(RadiusCapture, TodaysAttributesAndPorts) {
  // Four frames from the capture: Access-Request (NAS-Port-Type, EAP-Message and
  // Message-Authenticator named), Accounting-Request, CoA-Request and CoA-NAK. Each is checked for
  // its description, its Protocol column and the listed tree lines.
  CheckValueCapture(
      "radius.pcap",
      {{1,
        "Ethernet II/IPV4/UDP/RADIUS",
        "RADIUS",
        {"Code (1 byte) - 1 (Access-Request)", "Type (1 byte) - 61 (NAS-Port-Type)",
         "Value (4 bytes) - 15 (Ethernet)", "Value (7 bytes) - Gi1/0/5",
         "Type (1 byte) - 79 (EAP-Message)", "Type (1 byte) - 80 (Message-Authenticator)",
         "Value (16 bytes) - 0x303132333435363738393A3B3C3D3E3F"},
        {"Unknown("}},
       {2,
        "Ethernet II/IPV4/UDP/RADIUS",
        "RADIUS",
        {"Code (1 byte) - 4 (Accounting-Request)",
         "Attribute Type=Acct-Input-Gigawords,Len=6,Value=2"}},
       {3,
        "Ethernet II/IPV4/UDP/RADIUS",
        "RADIUS",
        {"Code (1 byte) - 43 (CoA-Request)",
         "Attribute Type=Framed-IP-Address,Len=6,Value=10.1.2.3",
         "Attribute Type=Session-Timeout,Len=6,Value=3600"}},
       {4,
        "Ethernet II/IPV4/UDP/RADIUS",
        "RADIUS",
        {"Code (1 byte) - 45 (CoA-NAK)",
         "Attribute Type=Error-Cause,Len=6,Value=503 (Session Context Not Found)"}}},
      4);
}

}  // namespace
}  // namespace kestle::test
