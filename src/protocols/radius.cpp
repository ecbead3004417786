/*
 * Decodes RADIUS packets. The Description gets only the protocol tag, while the tree shows the
 * 20-byte header and walks the type-length-value attributes after it. Each attribute's kAttributes
 * entry begins with a format letter that ValueText uses to turn the value bytes into text. Integer
 * attributes listed in kIntegerNames also get the name of their value, and time values go through
 * RADIUSTime using the environment's locale day and month names. Each attribute becomes one item
 * whose text carries the value when it is short, with Type, Length and Value lines beneath it.
 */
#include "protocols/radius.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <span>
#include <string_view>

#include "decode/addresses.h"
#include "config/environment.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

namespace {

// Code (1) + Identifier (1) + Length (2) + Authenticator (16) = 20 bytes; attributes begin right
// after.
constexpr size_t kHeader = 20;

// Names for the one-byte Code at offset 0; other codes show as "Unknown".
constexpr LookupTableRec kCodes[] = {{1, "Access-Request"},
                                     {2, "Access-Accept"},
                                     {3, "Access-Reject"},
                                     {4, "Accounting-Request"},
                                     {5, "Accounting-Response"},
                                     {11, "Access-Challenge"},
                                     {12, "Status-Server"},
                                     {13, "Status-Client"},
                                     {40, "Disconnect-Request"},
                                     {41, "Disconnect-ACK"},
                                     {42, "Disconnect-NAK"},
                                     {43, "CoA-Request"},
                                     {44, "CoA-ACK"},
                                     {45, "CoA-NAK"},
                                     {255, "Reserved"}};

// Each attribute's value format (a address, i integer, s string, t time,
// x hex), "-" and its name.
constexpr LookupTableRec kAttributes[] = {
    {1, "s-User-Name"},
    {2, "x-User-Password"},
    {3, "x-CHAP-Password"},
    {4, "a-NAS-IP-Address"},
    {5, "i-NAS-Port"},
    {6, "i-Service-Type"},
    {7, "i-Frame-Protocol"},
    {8, "a-Framed-IP-Address"},
    {9, "a-Framed-IP-Netmask"},
    {10, "i-Framed-Routing"},
    {11, "s-Filter-ID"},
    {12, "i-Framed-MTU"},
    {13, "i-Framed-Compression"},
    {14, "a-Login-IP-Host"},
    {15, "i-Login-Service"},
    {16, "i-Login-TCP-Port"},
    {18, "s-Reply-Message"},
    {19, "x-Callback-Number"},
    {20, "x-Callback-ID"},
    {22, "s-Framed-Route"},
    {23, "i-Framed-IPX-Network"},
    {24, "x-State"},
    {25, "x-Class"},
    {26, "x-Vendor-Specific"},
    {27, "i-Session-Timeout"},
    {28, "i-Idle-Timeout"},
    {29, "i-Termination-Action"},
    {30, "s-Called-Station-ID"},
    {31, "x-Calling-Station-ID"},
    {32, "s-NAS-Identifier"},
    {33, "x-Proxy-State"},
    {34, "s-Login-LAT-Service"},
    {35, "s-Login-LAT-Node"},
    {36, "x-Login-LAT-Group"},
    {37, "i-Framed-Appletalk-Link"},
    {38, "i-Framed-Appletalk-Network"},
    {39, "x-Framed-Appletalk-Zone"},
    {40, "i-Acct-Status-Type"},
    {41, "i-Acct-Delay-Time"},
    {42, "i-Acct-Input-Octets"},
    {43, "i-Acct-Output-Octets"},
    {44, "x-Acct-Session-Id"},
    {45, "i-Acct-Authentic"},
    {46, "i-Acct-Session-Time"},
    {47, "i-Acct-Input-Packets"},
    {48, "i-Acct-Output-Packets"},
    {49, "i-Acct-Terminate-Cause"},
    {50, "x-Acct-Multi-Session-Id"},
    {51, "i-Acct-Link-Count"},
    {55, "t-Event-Timestamp"},
    {60, "x-CHAP-Challange"},
    {61, "i-NAS-Port-Type"},
    {62, "i-Port-Limit"},
    {63, "s-Login-LAT-Port"},
    {52, "i-Acct-Input-Gigawords"},
    {53, "i-Acct-Output-Gigawords"},
    {56, "i-Egress-VLANID"},
    {57, "i-Ingress-Filters"},
    {58, "s-Egress-VLAN-Name"},
    {59, "x-User-Priority-Table"},
    {64, "x-Tunnel-Type"},
    {65, "x-Tunnel-Medium-Type"},
    {66, "s-Tunnel-Client-Endpoint"},
    {67, "s-Tunnel-Server-Endpoint"},
    {68, "s-Acct-Tunnel-Connection"},
    {69, "x-Tunnel-Password"},
    {70, "x-ARAP-Password"},
    {71, "x-ARAP-Features"},
    {72, "i-ARAP-Zone-Access"},
    {73, "i-ARAP-Security"},
    {74, "x-ARAP-Security-Data"},
    {75, "i-Password-Retry"},
    {76, "i-Prompt"},
    {77, "s-Connect-Info"},
    {78, "s-Configuration-Token"},
    {79, "x-EAP-Message"},
    {80, "x-Message-Authenticator"},
    {81, "s-Tunnel-Private-Group-Id"},
    {82, "s-Tunnel-Assignment-Id"},
    {83, "x-Tunnel-Preference"},
    {84, "x-ARAP-Challenge-Response"},
    {85, "i-Acct-Interim-Interval"},
    {86, "i-Acct-Tunnel-Packets-Lost"},
    {87, "s-NAS-Port-Id"},
    {88, "s-Framed-Pool"},
    {89, "x-CUI"},
    {90, "s-Tunnel-Client-Auth-Id"},
    {91, "s-Tunnel-Server-Auth-Id"},
    {95, "6-NAS-IPv6-Address"},
    {96, "x-Framed-Interface-Id"},
    {97, "x-Framed-IPv6-Prefix"},
    {98, "6-Login-IPv6-Host"},
    {99, "s-Framed-IPv6-Route"},
    {100, "s-Framed-IPv6-Pool"},
    {101, "i-Error-Cause"},
    {102, "x-EAP-Key-Name"},
    {123, "x-Delegated-IPv6-Prefix"},
    {168, "6-Framed-IPv6-Address"},
    {222, "x-Handle-IPX"},
    {223, "i-Netware-Timeout"},
};

// Value names for the integer attributes; they are reached only through kIntegerNames, keyed by
// attribute type.
constexpr LookupTableRec kServiceTypes[] = {{1, "Login"},
                                            {2, "Framed"},
                                            {3, "Callback Login"},
                                            {4, "Callback Framed"},
                                            {5, "Outbound"},
                                            {6, "Administrative"},
                                            {7, "NAS Prompt"},
                                            {8, "Authenticate Only"},
                                            {9, "Callback NAS Prompt"}};
constexpr LookupTableRec kFramedProtocols[] = {
    {1, "PPP"},
    {2, "SLIP"},
    {3, "AppleTalk Remote Access Protocol (ARAP)"},
    {4, "Gandalf proprietary SingleLink/MultiLink protocol"},
    {5, "Xylogics proprietary IPX/SLIP"}};
constexpr LookupTableRec kFramedRouting[] = {{0, "None"},
                                             {1, "Send routing packets"},
                                             {2, "Listen for routing packets"},
                                             {3, "Send and Listen"}};
constexpr LookupTableRec kFramedCompression[] = {
    {0, "None"}, {1, "VJ TCP/IP header compression"}, {2, "IPX header compression"}};
constexpr LookupTableRec kLoginServices[] = {
    {0, "Telnet"}, {1, "Rlogin"}, {2, "TCP Clear"}, {3, "PortMaster"}, {4, "LAT"}};
constexpr LookupTableRec kAcctStatusTypes[] = {{1, "Start"},
                                               {2, "Stop"},
                                               {3, "Interim Update"},
                                               {7, "Accounting-On"},
                                               {8, "Accounting-Off"},
                                               {9, "Tunnel Start"},
                                               {10, "Tunnel Stop"},
                                               {11, "Tunnel Reject"},
                                               {12, "Tunnel Link Start"},
                                               {13, "Tunnel Link Stop"},
                                               {14, "Tunnel Link Reject"}};
constexpr LookupTableRec kAcctAuthentic[] = {{1, "RADIUS"}, {2, "Local"}, {3, "Remote"}};
constexpr LookupTableRec kTerminateCauses[] = {
    {1, "User Request"},    {2, "Lost Carrier"},    {3, "Lost Service"},
    {4, "Idle Timeout"},    {5, "Session Timeout"}, {6, "Admin Reset"},
    {7, "Admin Reboot"},    {8, "Port Error"},      {9, "NAS Error"},
    {10, "NAS Request"},    {11, "NAS Reboot"},     {12, "Port Unneeded"},
    {13, "Port Preempted"}, {14, "Port Suspended"}, {15, "Service Unavailable"},
    {16, "Callback"},       {17, "User Error"},     {18, "Host Request"}};
constexpr LookupTableRec kNasPortTypes[] = {{0, "Async"},
                                            {1, "Sync"},
                                            {2, "ISDN Sync"},
                                            {3, "ISDN Async V.120"},
                                            {4, "ISDN Async V.110"},
                                            {5, "Virtual"},
                                            {6, "PIAFS"},
                                            {7, "HDLC Clear Channel"},
                                            {8, "X.25"},
                                            {9, "X.75"},
                                            {10, "G.3 Fax"},
                                            {11, "SDSL"},
                                            {12, "ADSL-CAP"},
                                            {13, "ADSL-DMT"},
                                            {14, "IDSL"},
                                            {15, "Ethernet"},
                                            {16, "xDSL"},
                                            {17, "Cable"},
                                            {18, "Wireless - Other"},
                                            {19, "Wireless - IEEE 802.11"}};
// These codes exceed one byte; the lookup still finds them because ValueText passes the low 16
// bits of the 32-bit value.
constexpr LookupTableRec kErrorCauses[] = {{201, "Residual Session Context Removed"},
                                           {202, "Invalid EAP Packet (Ignored)"},
                                           {401, "Unsupported Attribute"},
                                           {402, "Missing Attribute"},
                                           {403, "NAS Identification Mismatch"},
                                           {404, "Invalid Request"},
                                           {405, "Unsupported Service"},
                                           {406, "Unsupported Extension"},
                                           {407, "Invalid Attribute Value"},
                                           {501, "Administratively Prohibited"},
                                           {502, "Request Not Routable (Proxy)"},
                                           {503, "Session Context Not Found"},
                                           {504, "Session Context Not Removable"},
                                           {505, "Other Proxy Processing Error"},
                                           {506, "Resources Unavailable"},
                                           {507, "Request Initiated"},
                                           {508, "Multiple Session Selection Unsupported"}};

// The value names of the integer attributes that have them.
struct IntegerNames {
  // The attribute type number, compared with the attribute's type byte in ValueText.
  uint8_t Type;
  std::span<const LookupTableRec> Names;
};
// Each type appears once here, so an integer value gets at most one bracketed name.
constexpr IntegerNames kIntegerNames[] = {
    {6, kServiceTypes},   {7, kFramedProtocols},  {10, kFramedRouting}, {13, kFramedCompression},
    {15, kLoginServices}, {40, kAcctStatusTypes}, {45, kAcctAuthentic}, {49, kTerminateCauses},
    {61, kNasPortTypes},  {101, kErrorCauses}};

// A value that would stand in the attribute item's text from this length on
// is left out of it.
constexpr size_t kItemValueLimit = 40;

// n is the attribute's whole length including its 2-byte type and length, so the value is n - 2
// bytes starting at `at`. Formats that need a fixed width return an empty string for any other
// length.
std::string ValueText(const DecodeContext& c, uint8_t type, char format, size_t at, size_t n) {
  switch (format) {
    case 'a':
      // Needs exactly 4 value bytes (n == 6); any other length shows no address.
      return n == 6 ? FormatIPv4(c.be32(at)) : std::string();
    case 'i': {
      if (n != 6) return {};
      // Example: Service-Type with value 2 gives "2 (Framed)", and Error-Cause 404 gives "404
      // (Invalid Request)"; integers without a names table show the number alone.
      const uint32_t v = c.be32(at);
      std::string s = std::to_string(v);
      for (const auto& e : kIntegerNames)
        if (e.Type == type)
          s += " (" + std::string(LookupCode(static_cast<uint16_t>(v), e.Names, "Unknown")) + ")";
      return s;
    }
    case 's':
      // Every value byte is passed through SafeText; there is no length cap here, since the item
      // text drops long values instead.
      return SafeText(c.bytes(at, n - 2));
    case '6': {
      // Needs exactly 16 value bytes; they are copied out because FormatIPv6 takes a byte array.
      if (n != 18) return {};
      uint8_t a[16];
      c.copy(at, a, 16);
      return FormatIPv6(a);
    }
    case 't':
      // The four bytes of the time; a shorter value is not read.
      return n >= 6 ? RADIUSTime(c.Env.Locale, static_cast<int32_t>(c.be32(at))) : std::string();
    default:
      // This also serves unknown types and the 'x' entries; an empty value (n == 2) shows "Null".
      return n < 3 ? "Null" : HexBytes(c.bytes(at, n - 2));
  }
}

}  // namespace

// Converts the seconds as UTC, not local time, and uses the locale only for the short day and
// month names. Example: 0 gives the locale's names for Thursday and January, followed by "1, 1970
// 00:00:00".
std::string RADIUSTime(const LocaleInfo& locale, int32_t seconds) {
  const std::time_t t = seconds;
  struct tm tm {};
  // An empty result when the time cannot be broken down lets the Value line still be added with no
  // text.
  if (!gmtime_r(&t, &tm)) return {};
  char buf[96];
  // The % 7 and % 12 keep the indexes within the week and the year whatever gmtime_r returned;
  // snprintf truncates output longer than the buffer.
  std::snprintf(buf, sizeof buf, "%s, %s %d, %04d %02d:%02d:%02d",
                locale.ShortDayNames[tm.tm_wday % 7].c_str(),
                locale.ShortMonthNames[tm.tm_mon % 12].c_str(), tm.tm_mday, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// Reads no packet bytes, so it needs no length check.
void RADIUSSummary(DecodeContext& c) {
  c.AddDesc("/RADIUS");
  c.SetProtocol(ProtoRADIUS);
}

void RADIUSTree(DecodeContext& c, DetailNode* parent) {
  if (!c.has(0, kHeader)) return;
  // The branch covers every captured byte, while the attribute walk below stops at the header's
  // Length.
  DetailNode* root =
      AddBranch(c, parent, "Remote Authentication Dial In User Service (RADIUS)", 0, c.PacketLen);
  const uint8_t code = c.u8(0);
  const uint16_t length = c.be16(2);
  AddField(c, root,
           "Code () - " + std::to_string(code) + " (" +
               std::string(LookupCode(code, kCodes, "Unknown")) + ")",
           0, 1);
  AddField(c, root, "Identifier () - " + std::to_string(c.u8(1)), 1, 1);
  AddField(c, root, "Length () - " + std::to_string(length), 2, 2);
  AddField(c, root, "Authenticator () - " + HexBytes(c.bytes(4, 16)), 4, 16);

  // The attributes within the header's Length and the bytes present. An
  // attribute longer than what is left, or too short to hold its own type
  // and length, ends the walk.
  size_t q = kHeader;
  // Example: Length 38 in a 60-byte packet gives r = 38, leaving 18 attribute bytes; a Length
  // under 20 leaves r at 0 and shows no attributes.
  size_t r = std::min<size_t>(length, c.PacketLen);
  r = r > kHeader ? r - kHeader : 0;
  // The walk goes on only while more than two bytes remain.
  while (r > 2) {
    const uint8_t t = c.u8(q);
    const size_t n = c.u8(q + 1);
    // A length below 2 would leave q stuck (n == 0) or make n - 2 wrap; a length past r would read
    // beyond the Length or the captured bytes.
    if (n < 2 || n > r) break;
    const std::string_view entry = LookupCode(t, kAttributes, "");
    const std::string name =
        entry.empty() ? "Unknown(" + std::to_string(t) + ")" : std::string(entry.substr(2));
    // Unknown types are shown in hex.
    const char format = entry.empty() ? 'x' : entry[0];
    const std::string value = ValueText(c, t, format, q + 2, n);
    // Example: "Attribute Type=NAS-Port,Len=6,Value=5" for a NAS-Port of 5.
    std::string item = "Attribute Type=" + name + ",Len=" + std::to_string(n);
    if (value.size() < kItemValueLimit) item += ",Value=";
    DetailNode* attribute = AddField(
        c, root,
        value.size() < kItemValueLimit ? item + Literal(std::string(value)) : FieldText(item), q,
        n);
    AddField(c, attribute, "Type () - " + std::to_string(t) + " (" + name + ")", q, 1);
    AddField(c, attribute, "Length () - " + std::to_string(n), q + 1, 1);
    // Added even for an empty value (n == 2), where it spans zero bytes.
    AddField(c, attribute, "Value () - " + Literal(std::string(value)), q + 2, n - 2);
    // Since n >= 2 here, each pass moves forward, and r never goes below zero because n <= r.
    q += n;
    r -= n;
  }
}

}  // namespace kestle
