/*
 * Decodes DNS messages, sent over UDP or after TCP's 2-byte length, into a description and a
 * detail tree. Both paths walk sections with WalkSection, which reads whole questions or records
 * up to an offset limit. Interpret turns class IN address and name records into a label and a
 * value, which both the description and the tree use. DNSTree shows the header, the flags and then
 * the four sections in wire order through AddSection, and it ends at the first section that stops
 * early. Record data that Interpret does not cover goes to AddTypedData, which reads under a layer
 * limit set at the record's data end.
 */
#include "protocols/dns.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/domain_name.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/resource_records.h"
#include "decode/text.h"

namespace kestle {

namespace {

// Codes 0 to 11; AddFlags names a response code only in this range, DNSSummary falls back to
// "Reserved".
constexpr LookupTableRec kResponseCodes[] = {
    {0, "no error"},        {1, "format error"}, {2, "server failure"}, {3, "name error"},
    {4, "not implemented"}, {5, "refused"},      {6, "YXDOMAIN"},       {7, "YXRRSET"},
    {8, "NXRREST"},         {9, "NOTAUTH"},      {10, "NOTZONE"},       {11, "DSOTYPENI"},
};

// Each word ends in a space so "query" or "response" can follow; unlisted opcodes add no word, so
// opcode 2 reads just "query".
constexpr LookupTableRec kOpcodeWords[] = {
    {0, "Standard "}, {1, "Inverse "}, {5, "Dynamic Update "}};

// For the opcode flag line; unlisted opcodes read "Reserved".
constexpr LookupTableRec kOpcodeNames[] = {
    {0, "Standard query"},
    {1, "Inverse query"},
    {2, "Server status request"},
    {5, "Dynamic Update (5)"},
};

// Classes not listed are shown as their number.
constexpr LookupTableRec kClassNames[] = {{1, "IN"}, {2, "CS"}, {3, "CH"}, {4, "HS"}};

// Searched by value, so entries need not be in order; an unlisted type is shown as its number.
constexpr LookupTableRec kTypeNames[] = {
    {1, "A"},         {2, "NS"},          {3, "ND"},          {4, "MF"},      {5, "CNAME"},
    {6, "SOA"},       {7, "MB"},          {8, "MG"},          {9, "MR"},      {10, "NULL"},
    {11, "WKS"},      {12, "PTR"},        {13, "HINFO"},      {14, "MINFO"},  {15, "MX"},
    {16, "TXT"},      {17, "RB"},         {18, "AFSDB"},      {19, "X25"},    {20, "ISDN"},
    {21, "RT"},       {22, "NSAP"},       {23, "NSAP-PTR"},   {24, "SIG"},    {25, "KEY"},
    {26, "PX"},       {27, "GPOS"},       {28, "AAAA"},       {29, "LOC"},    {30, "NXT"},
    {31, "EID"},      {32, "NIMLOC"},     {33, "SRV"},        {34, "ATMA"},   {35, "NAPTR"},
    {36, "KX"},       {37, "CERT"},       {38, "A6"},         {39, "DNAME"},  {40, "SINK"},
    {41, "OPT"},      {42, "APL"},        {100, "UINFO"},     {101, "UID"},   {102, "GID"},
    {103, "UNSPEC"},  {249, "TKEY"},      {250, "TSIG"},      {251, "IXFR"},  {252, "AXFR"},
    {253, "MAILB"},   {254, "MAILA"},     {255, "*"},         {43, "DS"},     {44, "SSHFP"},
    {45, "IPSECKEY"}, {46, "RRSIG"},      {47, "NSEC"},       {48, "DNSKEY"}, {49, "DHCID"},
    {50, "NSEC3"},    {51, "NSEC3PARAM"}, {52, "TLSA"},       {53, "SMIMEA"}, {55, "HIP"},
    {59, "CDS"},      {60, "CDNSKEY"},    {61, "OPENPGPKEY"}, {62, "CSYNC"},  {63, "ZONEMD"},
    {64, "SVCB"},     {65, "HTTPS"},      {99, "SPF"},        {256, "URI"},   {257, "CAA"},
};

// Types that AddTypedData or AddRecord decode beyond a plain data line.
enum DataType : uint16_t {
  kTypeTXT = 16,
  kTypeNAPTR = 35,
  kTypeOPT = 41,
  kTypeDS = 43,
  kTypeRRSIG = 46,
  kTypeNSEC = 47,
  kTypeDNSKEY = 48,
  kTypeCDS = 59,
  kTypeCDNSKEY = 60,
  kTypeSVCB = 64,
  kTypeHTTPS = 65,
  kTypeSPF = 99,
  kTypeCAA = 257,
};

// Codes 8, 10, 12 and 15 get their own fields in AddEdnsOptions; the rest show hex data.
constexpr LookupTableRec kEdnsOptions[] = {
    {3, "NSID"},          {5, "DAU"},    {6, "DHU"},      {7, "N3U"},
    {8, "CLIENT_SUBNET"}, {9, "EXPIRE"}, {10, "COOKIE"},  {11, "TCP_KEEPALIVE"},
    {12, "PADDING"},      {13, "CHAIN"}, {14, "KEY_TAG"}, {15, "EXTENDED_DNS_ERROR"},
};
// Algorithms of DS, DNSKEY and RRSIG data; unlisted ones read "Unknown".
constexpr LookupTableRec kSecurityAlgorithms[] = {
    {1, "RSA/MD5"},
    {3, "DSA/SHA1"},
    {5, "RSA/SHA1"},
    {6, "DSA-NSEC3-SHA1"},
    {7, "RSASHA1-NSEC3-SHA1"},
    {8, "RSA/SHA-256"},
    {10, "RSA/SHA-512"},
    {12, "GOST R 34.10-2001"},
    {13, "ECDSA Curve P-256 with SHA-256"},
    {14, "ECDSA Curve P-384 with SHA-384"},
    {15, "Ed25519"},
    {16, "Ed448"},
};
constexpr LookupTableRec kDigestTypes[] = {
    {1, "SHA-1"}, {2, "SHA-256"}, {3, "GOST R 34.11-94"}, {4, "SHA-384"}};
// Keys 0, 1, 3, 4 and 6 have their values decoded; other keys are shown as hex.
constexpr LookupTableRec kSvcParams[] = {{0, "mandatory"}, {1, "alpn"},     {2, "no-default-alpn"},
                                         {3, "port"},      {4, "ipv4hint"}, {5, "ech"},
                                         {6, "ipv6hint"},  {7, "dohpath"}};
// Hex of record data is shown up to this many bytes.
constexpr size_t kDataShown = 32;

// Transaction ID, flags and four 16-bit counts.
constexpr size_t kHeader = 12;
constexpr size_t kTcpPrefix = 2;
// An update renames the sections: zones, prerequisites, updates.
constexpr uint16_t kOpUpdate = 5;
constexpr uint16_t kClassIN = 1;
constexpr uint16_t kTypeA = 1, kTypeNS = 2, kTypeCNAME = 5, kTypeSOA = 6, kTypePTR = 12,
                   kTypeMX = 15, kTypeAAAA = 28, kTypeSRV = 33;
// Questions are walked while they start at or before this offset, records
// while they start at or before kLastRecordStart; a section that reaches
// past it ends the decode.
constexpr size_t kLastQuestionStart = 1023;
constexpr size_t kLastRecordStart = 1399;

// 28 gives "AAAA", 999 gives "999".
std::string TypeText(uint16_t type) {
  const std::string_view name = LookupCode(type, kTypeNames, "");
  return name.empty() ? std::to_string(type) : std::string(name);
}

std::string ClassText(uint16_t cls) {
  const std::string_view name = LookupCode(cls, kClassNames, "");
  return name.empty() ? std::to_string(cls) : std::string(name);
}

// Over TCP a message starts with its length: the layer is moved past it.
void SkipTcpPrefix(DecodeContext& c) {
  // Moving the layer makes later offsets count from the message's first byte; a TCP layer of under
  // 2 bytes is left as it is.
  if (c.Carrier == Transport::TCP && c.has(0, kTcpPrefix)) c.enter(kTcpPrefix);
}

// ---------------------------------------------------------------- records

// A question or a resource record, with its domain name.
using Entry = NamedRecord<DomainName>;

// False when the entry does not lie whole in the layer.
bool ReadEntry(const DecodeContext& c, size_t p, bool record, Entry& e) {
  return ReadNamedRecord(c, p, record, ReadDomainName, e);
}

// What the data of a class IN record holds, read within its data length; a
// value that does not fit there is shown as plain data.
struct RecordData {
  // Plain is the default and covers every record Interpret cannot read as an address or a name.
  enum Form { Plain, Address, Address6, Name, Service };
  Form Kind = Plain;
  std::string Label;  // the Type line's value
  std::string Value;  // the address or the name, shown safely
  DomainName Target;  // the name of Name and Service
  // Where Target starts in the layer, used for the Target line of a service record.
  size_t TargetAt = 0;
};

// The class IN records whose data is shown as an address or a name: the
// form, the bytes before the name, and the label of the value (nullptr:
// the type's name).
struct RecordFormRec {
  uint16_t Type;
  RecordData::Form Form;
  // Bytes of data before the name: MX has a 2-byte preference, SRV a 2-byte priority, weight and
  // port.
  size_t Skip;
  const char* Label;
};
// The only types Interpret reads; every other type stays Plain.
constexpr RecordFormRec kRecordForms[] = {
    {kTypeA, RecordData::Address, 0, "ADDR"},
    {kTypeAAAA, RecordData::Address6, 0, "IPV6 ADDR"},
    {kTypeNS, RecordData::Name, 0, nullptr},
    {kTypeCNAME, RecordData::Name, 0, nullptr},
    {kTypeSOA, RecordData::Name, 0, nullptr},
    {kTypePTR, RecordData::Name, 0, "Domain Name Pointer"},
    {kTypeMX, RecordData::Name, 2, nullptr},
    {kTypeSRV, RecordData::Service, 6, nullptr},
};

const RecordFormRec* FindForm(uint16_t type) {
  for (const auto& f : kRecordForms)
    if (f.Type == type) return &f;
  return nullptr;
}

// Starts Plain, labelled with the type's name, and non-IN records stay that way. A name form needs
// data past Skip and a whole name within the data length, or the record stays Plain; an MX with 2
// bytes of data has nothing past its preference and is Plain.
RecordData Interpret(const DecodeContext& c, const Entry& e) {
  RecordData r;
  r.Label = TypeText(e.Type);
  if (e.Class != kClassIN) return r;
  const size_t d = e.Data, len = e.DataLength;
  auto name = [&](size_t skip, std::string label, RecordData::Form kind) {
    if (len <= skip) return;
    DomainName n = ReadDomainName(c, d + skip);
    if (!n.Whole || skip + n.Length > len) return;
    r.Kind = kind;
    r.Label = std::move(label);
    r.Value = n.Loop ? n.Text : SafeText(n.Text);
    r.Target = std::move(n);
    r.TargetAt = d + skip;
  };
  const RecordFormRec* form = FindForm(e.Type);
  if (!form) return r;
  switch (form->Form) {
    case RecordData::Address:
      // A needs 4 bytes of data and AAAA 16; longer data still yields only the first address.
      if (len < 4) break;
      r.Kind = RecordData::Address;
      r.Label = form->Label;
      r.Value = FormatIPv4(c.be32(d));
      break;
    case RecordData::Address6: {
      if (len < 16) break;
      uint8_t a[16];
      c.copy(d, a, 16);
      r.Kind = RecordData::Address6;
      r.Label = form->Label;
      r.Value = FormatIPv6(a);
      break;
    }
    case RecordData::Name:
    case RecordData::Service:
      name(form->Skip, form->Label ? std::string(form->Label) : TypeText(e.Type), form->Form);
      break;
    case RecordData::Plain:
      break;
  }
  return r;
}

// The entries of one section: as many as are whole in the layer, up to
// `count`. `Length` is 0 when an entry starts past the section's limit;
// `Complete` is false when the walk stopped early (the following sections
// are not shown).
struct Section {
  std::vector<Entry> Entries;
  size_t Length = 0;
  bool Complete = true;
};

// Questions and records have different start limits; PastLimit zeroes the length, which AddSection
// and DNSSummary both take as the end of the decode.
Section WalkSection(DecodeContext& c, size_t start, uint16_t count, bool records) {
  Section s;
  const size_t last = records ? kLastRecordStart : kLastQuestionStart;
  auto read = [records](const DecodeContext& c, size_t p, Entry& e) {
    return ReadEntry(c, p, records, e);
  };
  const WalkEnd end = WalkRecords(c, start, count, last, read, s.Entries, s.Length);
  s.Complete = end == WalkEnd::Complete;
  if (end == WalkEnd::PastLimit) s.Length = 0;
  return s;
}

std::string NameText(const DomainName& n) { return n.Loop ? n.Text : SafeText(n.Text); }

// "1 hour 1 minute 1 second": hours are split off above 3659 seconds only.
std::string TtlText(int32_t ttl) {
  int64_t t = ttl;
  std::string s;
  if (t > 3659) {
    const int64_t h = t / 3600;
    t %= 3600;
    s += std::to_string(h) + (h == 1 ? " hour " : " hours ");
  }
  if (t > 59) {
    const int64_t m = t / 60;
    t %= 60;
    s += std::to_string(m) + (m == 1 ? " minute " : " minutes ");
  }
  if (t > 0) s += std::to_string(t) + (t == 1 ? " second" : " seconds");
  return s;
}

// ---------------------------------------------------------------- tree

void AddQuestion(DecodeContext& c, DetailNode* section, const Entry& e) {
  const std::string name = NameText(e.Name);
  const std::string type = TypeText(e.Type), cls = ClassText(e.Class);
  // Type and class follow the name directly; the item spans the whole entry.
  const size_t p = e.At, n = e.Name.Length;
  DetailNode* item =
      AddField(c, section, Literal(name) + ": type " + type + ", class " + cls, p, e.Length);
  AddField(c, item, "Name () - " + Literal(name), p, n);
  AddField(c, item, "Type () - " + type, p + n, 2);
  AddField(c, item, "Class () - " + cls, p + n + 2, 2);
}

std::string DataHex(const DecodeContext& c, size_t at, size_t n) {
  // 40 bytes of data give the hex of the first 32 and then "...".
  return HexBytes(c.bytes(at, std::min(n, kDataShown))) + (n > kDataShown ? "..." : "");
}

// A character string (a length byte, then the bytes) at `q` before `end`:
// its size, 0 when it runs past the end.
size_t CharacterString(const DecodeContext& c, size_t q, size_t end) {
  // A length byte of 3 gives a size of 4, kept only when those 4 bytes lie before end.
  if (q >= end) return 0;
  const size_t size = 1 + size_t{c.u8(q)};
  return size <= end - q ? size : 0;
}
FieldText StringText(const DecodeContext& c, size_t q) {
  // Only called once CharacterString has found the string whole.
  return Literal(SafeText(c.bytes(q + 1, c.u8(q))));
}

// A domain name in record data at `q` before `end`; false when it is not
// whole there.
bool DataName(const DecodeContext& c, size_t q, size_t end, DomainName& n) {
  if (q >= end) return false;
  n = ReadDomainName(c, q);
  return n.Whole && n.Length <= end - q;
}

// "Sun, 14 Mar 2021 09:20:00 UTC" style time of a signature: seconds since
// 1970 as year-month-day and time.
std::string SignatureTime(uint32_t seconds) {
  // Splits into whole days and seconds of the day. The date steps count in years that start on 1
  // March, so a leap day is the last day of its year. For 0 seconds: z 719468, era 4, doe 135080,
  // yoe 369, doy 306, mp 10, day 1, month 1, year 1970, giving "1970-01-01 00:00:00 UTC".
  const int64_t days = seconds / 86400, rest = seconds % 86400;
  // Civil date from days since 1970 (proleptic Gregorian).
  const int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  // 40 bytes hold the 23 characters and the terminator for every 32-bit input, whose years all
  // have four digits.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC",
                static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return buf;
}

std::string AlgorithmText(uint8_t a) {
  return std::to_string(a) + " (" + std::string(LookupCode(a, kSecurityAlgorithms, "Unknown")) +
         ")";
}

// The options of an OPT record's data from `q` to `end`.
void AddEdnsOptions(DecodeContext& c, DetailNode* item, size_t q, size_t end) {
  // q never passes end: it only advances after the option's length was checked to fit, so end - q
  // does not wrap.
  while (end - q >= 4) {
    const uint16_t code = c.be16(q), length = c.be16(q + 2);
    const std::string name(LookupCode(code, kEdnsOptions, "Unknown"));
    // The branch is cut at end when the stated length runs past it; the option then shows only its
    // code and length.
    DetailNode* option =
        AddBranch(c, item, "Option: " + name, q, std::min<size_t>(4 + length, end - q));
    AddField(c, option, "Option Code () - " + std::to_string(code) + " (" + name + ")", q, 2);
    AddField(c, option, "Option Length () - " + std::to_string(length), q + 2, 2);
    if (length > end - q - 4) return;
    const size_t v = q + 4;
    // Client subnet: family, source and scope prefix lengths, then the address cut to its
    // significant bytes.
    if (code == 8 && length >= 4) {  // family, source and scope prefix lengths, address
      const uint16_t family = c.be16(v);
      AddField(c, option,
               "Family () - " + std::to_string(family) +
                   (family == 1   ? " (IPv4)"
                    : family == 2 ? " (IPv6)"
                                  : ""),
               v, 2);
      AddField(c, option, "Source Netmask () - " + std::to_string(c.u8(v + 2)), v + 2, 1);
      AddField(c, option, "Scope Netmask () - " + std::to_string(c.u8(v + 3)), v + 3, 1);
      const size_t n = length - 4;
      // The address bytes fill the start of a zeroed buffer, so bytes a, b, c read as a.b.c.0; an
      // address longer than its family's size is not shown.
      if (family == 1 && n <= 4) {
        uint8_t a[4] = {};
        c.copy(v + 4, a, n);
        AddField(c, option,
                 "Client Subnet () - " + FormatIPv4(uint32_t{a[0]} << 24 | uint32_t{a[1]} << 16 |
                                                    uint32_t{a[2]} << 8 | a[3]),
                 v + 4, n);
      } else if (family == 2 && n <= 16) {
        uint8_t a[16] = {};
        c.copy(v + 4, a, n);
        AddField(c, option, "Client Subnet () - " + FormatIPv6(a), v + 4, n);
      }
    } else if (code == 10 && length >= 8) {
      // The first 8 bytes are the client cookie, any rest the server cookie.
      AddField(c, option, "Client Cookie () - " + HexBytesAt(c, v, 8), v, 8);
      if (length > 8)
        AddField(c, option, "Server Cookie () - " + HexBytesAt(c, v + 8, length - 8), v + 8,
                 length - 8);
    } else if (code == 15 && length >= 2) {
      // Extended error: a 2-byte info code, then any text.
      AddField(c, option, "Info Code () - " + std::to_string(c.be16(v)), v, 2);
      if (length > 2)
        AddField(c, option, "Extra Text () - " + Literal(SafeText(c.bytes(v + 2, length - 2))),
                 v + 2, length - 2);
    } else if (code == 12) {
      // Padding gets a line but its bytes are not shown.
      if (length != 0) AddField(c, option, "Padding ()", v, length);
    } else if (length != 0) {
      AddField(c, option, "Option Data () - " + DataHex(c, v, length), v, length);
    }
    q += 4 + size_t{length};
  }
}

// The fields of record data whose type the class IN forms do not cover,
// under the record's "Data" line.
void AddTypedData(DecodeContext& c, DetailNode* data, const Entry& e) {
  // Called with the layer limited to the record data's end; each case returns at the first part
  // that does not fit, keeping the lines already added.
  const size_t d = e.Data, end = e.Data + e.DataLength, len = e.DataLength;
  switch (e.Type) {
    case kTypeTXT:
    case kTypeSPF:
      // A run of character strings filling the data; 03 'a' 'b' 'c' 00 gives "abc" and then an
      // empty text.
      for (size_t q = d; q < end;) {
        const size_t size = CharacterString(c, q, end);
        if (size == 0) return;
        AddField(c, data, "Text () - " + StringText(c, q), q, size);
        q += size;
      }
      return;
    case kTypeNAPTR: {
      // Order, preference, three character strings, then the replacement name; a string that does
      // not fit ends the lines there.
      if (len < 4) return;
      AddField(c, data, "Order () - " + std::to_string(c.be16(d)), d, 2);
      AddField(c, data, "Preference () - " + std::to_string(c.be16(d + 2)), d + 2, 2);
      size_t q = d + 4;
      for (const char* label : {"Flags () - ", "Service () - ", "Regex () - "}) {
        const size_t size = CharacterString(c, q, end);
        if (size == 0) return;
        AddField(c, data, label + StringText(c, q), q, size);
        q += size;
      }
      DomainName n;
      if (DataName(c, q, end, n))
        AddField(c, data, "Replacement () - " + Literal(NameText(n)), q, n.Length);
      return;
    }
    case kTypeCAA: {
      // Flags byte, tag length, tag, and the rest of the data as the value.
      if (len < 2) return;
      const uint8_t tagLength = c.u8(d + 1);
      AddField(c, data, "Flags () - 0x" + Hex(c.u8(d), 2) + ((c.u8(d) & 0x80) ? " (Critical)" : ""),
               d, 1);
      AddField(c, data, "Tag Length () - " + std::to_string(tagLength), d + 1, 1);
      // A tag running past the data stops after the Tag Length line.
      if (2 + size_t{tagLength} > len) return;
      AddField(c, data, "Tag () - " + Literal(SafeText(c.bytes(d + 2, tagLength))), d + 2,
               tagLength);
      const size_t v = d + 2 + tagLength;
      if (v < end)
        AddField(c, data, "Value () - " + Literal(SafeText(c.bytes(v, end - v))), v, end - v);
      return;
    }
    case kTypeDS:
    case kTypeCDS:
      // Key tag, algorithm, digest type, then the digest filling the rest.
      if (len < 4) return;
      AddField(c, data, "Key Tag () - " + std::to_string(c.be16(d)), d, 2);
      AddField(c, data, "Algorithm () - " + AlgorithmText(c.u8(d + 2)), d + 2, 1);
      AddField(c, data,
               "Digest Type () - " + std::to_string(c.u8(d + 3)) + " (" +
                   std::string(LookupCode(c.u8(d + 3), kDigestTypes, "Unknown")) + ")",
               d + 3, 1);
      if (len > 4) AddField(c, data, "Digest () - " + DataHex(c, d + 4, len - 4), d + 4, len - 4);
      return;
    case kTypeDNSKEY:
    case kTypeCDNSKEY: {
      if (len < 4) return;
      // kinds starts with a space that substr(1) drops, so 0x0101 gives "(Zone Key Secure Entry
      // Point)".
      const uint16_t flags = c.be16(d);
      std::string kinds;
      if (flags & 0x0100) kinds += " Zone Key";
      if (flags & 0x0001) kinds += " Secure Entry Point";
      AddField(
          c, data,
          "Flags () - 0x" + Hex(flags, 4) + (kinds.empty() ? "" : " (" + kinds.substr(1) + ")"), d,
          2);
      AddField(c, data, "Protocol () - " + std::to_string(c.u8(d + 2)), d + 2, 1);
      AddField(c, data, "Algorithm () - " + AlgorithmText(c.u8(d + 3)), d + 3, 1);
      if (len > 4)
        AddField(c, data, "Public Key () - " + DataHex(c, d + 4, len - 4), d + 4, len - 4);
      return;
    }
    case kTypeRRSIG: {
      // 18 fixed bytes come before the signer's name; the signature fills what is left after it.
      if (len < 18) return;
      AddField(c, data, "Type Covered () - " + TypeText(c.be16(d)), d, 2);
      AddField(c, data, "Algorithm () - " + AlgorithmText(c.u8(d + 2)), d + 2, 1);
      AddField(c, data, "Labels () - " + std::to_string(c.u8(d + 3)), d + 3, 1);
      AddField(c, data, "Original TTL () - " + std::to_string(c.be32(d + 4)), d + 4, 4);
      AddField(c, data, "Signature Expiration () - " + SignatureTime(c.be32(d + 8)), d + 8, 4);
      AddField(c, data, "Signature Inception () - " + SignatureTime(c.be32(d + 12)), d + 12, 4);
      AddField(c, data, "Key Tag () - " + std::to_string(c.be16(d + 16)), d + 16, 2);
      DomainName n;
      if (!DataName(c, d + 18, end, n)) return;
      AddField(c, data, "Signer's Name () - " + Literal(NameText(n)), d + 18, n.Length);
      const size_t sig = d + 18 + n.Length;
      if (sig < end)
        AddField(c, data, "Signature () - " + DataHex(c, sig, end - sig), sig, end - sig);
      return;
    }
    case kTypeNSEC: {
      DomainName n;
      if (!DataName(c, d, end, n)) return;
      AddField(c, data, "Next Domain Name () - " + Literal(NameText(n)), d, n.Length);
      // Type bit maps: a window number, a length, the bitmap.
      for (size_t q = d + n.Length; end - q >= 2;) {
        const uint8_t window = c.u8(q), length = c.u8(q + 1);
        if (length == 0 || length > 32 || 2 + size_t{length} > end - q) return;
        std::string types;
        for (size_t i = 0; i < length; ++i)
          for (int bit = 0; bit < 8; ++bit)
            if (c.u8(q + 2 + i) & (0x80 >> bit))
              types += (types.empty() ? "" : " ") +
                       TypeText(static_cast<uint16_t>(window * 256 + i * 8 + bit));
        AddField(c, data, "Types () - " + types, q, 2 + size_t{length});
        q += 2 + size_t{length};
      }
      return;
    }
    case kTypeSVCB:
    case kTypeHTTPS: {
      // A 2-byte priority, a target name of at least one byte (the root), then the parameters.
      if (len < 3) return;
      AddField(c, data, "SvcPriority () - " + std::to_string(c.be16(d)), d, 2);
      DomainName n;
      if (!DataName(c, d + 2, end, n)) return;
      AddField(c, data,
               "TargetName () - " + Literal(n.Text.empty() ? std::string("<Root>") : NameText(n)),
               d + 2, n.Length);
      // Each parameter is a 2-byte key, a 2-byte length and the value; one that runs past the data
      // ends the list.
      for (size_t q = d + 2 + n.Length; end - q >= 4;) {
        const uint16_t key = c.be16(q), length = c.be16(q + 2);
        if (length > end - q - 4) return;
        const std::string name(LookupCode(key, kSvcParams, "Unknown"));
        const size_t v = q + 4;
        std::string value;
        // alpn: character strings joined by commas.
        if (key == 1) {
          for (size_t a = v; a < v + length;) {
            const size_t size = CharacterString(c, a, v + length);
            if (size == 0) break;
            value += (value.empty() ? "" : ",") + SafeText(c.bytes(a + 1, size - 1));
            a += size;
          }
        } else if (key == 3 && length == 2) {
          value = std::to_string(c.be16(v));
        } else if (key == 4) {
          // Only whole addresses are listed; trailing bytes that do not fill an address are
          // skipped.
          for (size_t a = v; a + 4 <= v + length; a += 4)
            value += (value.empty() ? "" : ",") + FormatIPv4(c.be32(a));
        } else if (key == 6) {
          for (size_t a = v; a + 16 <= v + length; a += 16) {
            uint8_t b[16];
            c.copy(a, b, 16);
            value += (value.empty() ? "" : ",") + FormatIPv6(b);
          }
        } else if (key == 0) {
          // mandatory: a list of keys, shown by name.
          for (size_t a = v; a + 2 <= v + length; a += 2)
            value += (value.empty() ? "" : ",") +
                     std::string(LookupCode(c.be16(a), kSvcParams, "Unknown"));
        } else if (length != 0) {
          value = DataHex(c, v, length);
        }
        AddField(c, data, "SvcParam: " + name + " () - " + Literal(std::move(value)), q,
                 4 + size_t{length});
        q += 4 + size_t{length};
      }
      return;
    }
    default:
      return;
  }
}

// An OPT record's lines: its class is the sender's UDP payload size, its
// time to live the upper bits of the response code, the EDNS version and
// the flags.
void AddOptLines(DecodeContext& c, DetailNode* item, const Entry& e) {
  // p is the byte after the owner name, where the type lies; the class follows at p+2 and the TTL
  // at p+4.
  const size_t p = e.At + e.Name.Length;
  const uint32_t ttl = e.Ttl;
  AddField(c, item, "UDP Payload Size () - " + std::to_string(e.Class), p + 2, 2);
  // A TTL of 0x00008000 reads as extended bits 0x00, version 0 and Z 0x8000 with DO set.
  AddField(c, item, "Higher Bits in Extended RCODE () - 0x" + Hex(ttl >> 24, 2), p + 4, 1);
  AddField(c, item, "EDNS0 Version () - " + std::to_string((ttl >> 16) & 0xFF), p + 5, 1);
  AddField(c, item,
           "Z () - 0x" + Hex(ttl & 0xFFFF, 4) + ((ttl & 0x8000) ? " (DO: accepts DNSSEC)" : ""),
           p + 6, 2);
  AddEdnsOptions(c, item, e.Data, e.Data + e.DataLength);
}

void AddRecord(DecodeContext& c, DetailNode* section, const Entry& e) {
  const std::string name = NameText(e.Name);
  const std::string cls = ClassText(e.Class);
  const RecordData r = Interpret(c, e);
  const size_t p = e.At, n = e.Name.Length, d = e.Data;
  FieldText text = Literal(name) + ": type " + TypeText(e.Type) + ", class " + cls;
  uint16_t priority = 0, weight = 0, port = 0;
  switch (r.Kind) {
    case RecordData::Address:
    case RecordData::Address6:
      text = text + ", addr " + r.Value;
      break;
    case RecordData::Name:
      text = text + ", " + r.Label + " " + r.Value;
      break;
    case RecordData::Service:
      // Only the Service form reaches here, and Interpret gave it that form only with a name after
      // 6 data bytes, so these three values lie within the data.
      priority = c.be16(d), weight = c.be16(d + 2), port = c.be16(d + 4);
      text = text + ", Priority " + std::to_string(priority) + ", Weight " +
             std::to_string(weight) + ", Port " + std::to_string(port) + ", Target " + r.Value;
      break;
    case RecordData::Plain:
      break;
  }
  DetailNode* item = AddField(c, section, std::move(text), p, e.Length);
  AddField(c, item, "Name () - " + Literal(name), p, n);
  // The form's label, so an A record reads "ADDR" and a PTR "Domain Name Pointer".
  AddField(c, item, "Type () - " + r.Label, p + n, 2);
  AddField(c, item, "Class () - " + cls, p + n + 2, 2);
  AddField(c, item, "Time to live () - " + TtlText(static_cast<int32_t>(e.Ttl)), p + n + 4, 4);
  AddField(c, item, "Data Length () - " + std::to_string(e.DataLength), p + n + 8, 2);
  // The MX preference is shown for any class, given 2 bytes of data.
  if (e.Type == kTypeMX && e.DataLength >= 2)
    AddField(c, item, "Preference () - " + std::to_string(c.be16(d)), d, 2);
  // OPT reuses class and TTL, so its own lines replace the data lines, whatever the class.
  if (e.Type == kTypeOPT) {
    AddOptLines(c, item, e);
    return;
  }
  // Data of other classes is not shown.
  if (e.Class != kClassIN) return;
  const size_t len = e.DataLength;
  switch (r.Kind) {
    case RecordData::Address:
      AddField(c, item, "IP Address () - " + r.Value, d, len);
      break;
    case RecordData::Address6:
      AddField(c, item, "IPV6 Address () - " + r.Value, d, len);
      break;
    case RecordData::Name: {
      // Only NS, CNAME, SOA, PTR and MX have the Name form, so the last choice stands for MX.
      const char* label = e.Type == kTypeNS      ? "Name server () - "
                          : e.Type == kTypeCNAME ? "Primary name () - "
                          : e.Type == kTypeSOA   ? "SOA() - "
                          : e.Type == kTypePTR   ? "Domain Name() - "
                                                 : "Mail exchange () - ";
      AddField(c, item, label + Literal(r.Value), d, len);
      break;
    }
    case RecordData::Service:
      AddField(c, item, "Priority () - " + std::to_string(priority), d, 2);
      AddField(c, item, "Weight () - " + std::to_string(weight), d + 2, 2);
      AddField(c, item, "Port () - " + std::to_string(port), d + 4, 2);
      AddField(c, item, "Target () - " + Literal(r.Value), r.TargetAt, r.Target.Length);
      break;
    case RecordData::Plain: {
      DetailNode* data = AddField(c, item, "Data", d, len);
      // The saved layer confines the limit below to this record's data.
      const LayerState layer = c.save();
      // Nothing past the record's data is read for it (its names point
      // back into the message).
      c.limit(d + len);
      AddTypedData(c, data, e);
      c.restore(layer);
      break;
    }
  }
}

// One section under the root: its title, then its entries. False when the
// decode ends with it.
bool AddSection(DecodeContext& c, DetailNode* root, const char* title, size_t& p, uint16_t count,
                bool records) {
  // A count of 0 adds no branch and lets the next section follow.
  if (count == 0) return true;
  const Section s = WalkSection(c, p, count, records);
  // The branch starts empty and gets its range once the walk has measured the section.
  DetailNode* item = AddBranch(c, root, title, p, 0);
  for (const Entry& e : s.Entries) (records ? AddRecord : AddQuestion)(c, item, e);
  SetBranchRange(c, item, p, s.Length);
  p += s.Length;
  // False makes DNSTree skip all later sections.
  return s.Complete && s.Length != 0;
}

// ".... .1.. .... ...." and the text: the `count` bits of `flags` from
// position `first` (1 = the top bit), dots elsewhere.
std::string FlagLine(uint16_t flags, int first, int count, std::string_view text) {
  // Flags 0x8180 with first 1 and count 1 give "1... .... .... .... = Response".
  std::string s;
  for (int pos = 1; pos <= 16; ++pos) {
    if (pos > 1 && pos % 4 == 1) s += ' ';
    s += pos < first || pos >= first + count ? '.' : ((flags >> (16 - pos)) & 1 ? '1' : '0');
  }
  return s + " = " + std::string(text);
}

void AddFlags(DecodeContext& c, DetailNode* root, uint16_t flags) {
  // QR is the top bit, the opcode the next four, then AA, TC, RD and RA; the response code is the
  // low four bits.
  const bool response = flags & 0x8000;
  const uint16_t opcode = (flags >> 11) & 0xF, rcode = flags & 0xF;
  // 0x8180 gives "Flags : 0x8180 (Standard response, no error)", and a query with opcode 2 gives
  // "(query)".
  std::string text =
      "Flags : 0x" + Hex(flags, 4) + " (" + std::string(LookupCode(opcode, kOpcodeWords, ""));
  if (response) {
    text += "response";
    if (rcode <= 11) text += ", " + std::string(LookupCode(rcode, kResponseCodes, ""));
    text += ")";
  } else {
    text += "query)";
  }
  // Every flag line spans the same two flag bytes.
  DetailNode* f = AddField(c, root, text, 2, 2, TreeImage::Flags);
  AddField(c, f, FlagLine(flags, 1, 1, response ? "Response" : "Query"), 2, 2);
  AddField(c, f, FlagLine(flags, 2, 4, LookupCode(opcode, kOpcodeNames, "Reserved")), 2, 2);
  AddField(c, f,
           FlagLine(flags, 6, 1,
                    flags & 0x0400 ? "Authoritative answer" : "Not an authoritative answer"),
           2, 2);
  AddField(c, f, FlagLine(flags, 7, 1, flags & 0x0200 ? "Truncated" : "Not truncated"), 2, 2);
  AddField(c, f,
           FlagLine(flags, 8, 1, flags & 0x0100 ? "Recursion desired" : "Recursion not desired"), 2,
           2);
  AddField(c, f,
           FlagLine(flags, 9, 1,
                    flags & 0x0080 ? "Recursion is available" : "Recursion is not available"),
           2, 2);
  AddField(c, f, FlagLine(flags, 13, 4, LookupCode(rcode, kResponseCodes, "Reserved")), 2, 2);
}

}  // namespace

void DNSSummary(DecodeContext& c) {
  SkipTcpPrefix(c);
  c.AddDesc("/DNS");
  c.SetProtocol(ProtoDNS);
  // A message of 3 bytes or fewer adds only "/DNS".
  if (c.PacketLen <= 3) return;
  const uint16_t flags = c.be16(2);
  const bool response = flags & 0x8000;
  c.AddDesc(response ? "/Response" : "/Query");
  if (((flags >> 11) & 0xF) == kOpUpdate) c.AddDesc(" Dynamic Update");
  // Response code 3 adds " name error"; no error adds nothing.
  if (response && (flags & 0xF) != 0) {
    c.AddDesc(" ");
    c.AddDesc(LookupCode(flags & 0xF, kResponseCodes, "Reserved"));
  }
  if (c.PacketLen < kHeader) return;
  const uint16_t questions = c.be16(4), answers = c.be16(6);
  const Section q = WalkSection(c, kHeader, questions, false);
  // A query adds its first question's name when the question walk did not pass its limit.
  if (!response) {
    if (questions != 0 && q.Length != 0 && !q.Entries.empty()) {
      c.AddDesc(" ");
      c.AddDesc(NameText(q.Entries.front().Name));
    }
    return;
  }
  // A response adds the first answer's address or name only when all questions were read, so the
  // answer's start is known; a Plain answer adds nothing.
  if (answers == 0 || !q.Complete || (questions != 0 && q.Length == 0)) return;
  Entry e;
  if (!ReadEntry(c, kHeader + q.Length, true, e)) return;
  const RecordData r = Interpret(c, e);
  if (r.Kind == RecordData::Plain) return;
  c.AddDesc(" ");
  c.AddDesc(r.Value);
}

void DNSTree(DecodeContext& c, DetailNode* parent) {
  // The prefix is not entered yet, so the root branch can span it.
  const bool tcp = c.Carrier == Transport::TCP && c.has(0, kTcpPrefix);
  const size_t prefix = tcp ? kTcpPrefix : 0;
  if (!c.has(prefix, kHeader)) return;
  const uint16_t flags = c.be16(prefix + 2);
  // Over TCP the branch covers the length before the message, too.
  DetailNode* root = AddBranch(
      c, parent,
      std::string("Domain Name System (DNS)") + (flags & 0x8000 ? " (Response)" : " (Query)"), 0,
      c.PacketLen);
  if (tcp) {
    if (const uint16_t length = c.be16(0))
      AddField(c, root, "Length () - " + std::to_string(length), 0, 2);
    // From here on every offset counts from the message's first byte.
    c.enter(kTcpPrefix);
  }
  const bool update = ((flags >> 11) & 0xF) == kOpUpdate;
  AddField(c, root, "Transaction ID () - 0x" + Hex(c.be16(0), 4), 0, 2);
  AddFlags(c, root, flags);
  const uint16_t counts[4] = {c.be16(4), c.be16(6), c.be16(8), c.be16(10)};
  AddField(c, root,
           std::string(update ? "Zones" : "Questions") + " () - " + std::to_string(counts[0]), 4,
           2);
  AddField(c, root,
           std::string(update ? "Prerequisites" : "Answers") + " () - " + std::to_string(counts[1]),
           6, 2);
  AddField(c, root,
           std::string(update ? "Updates" : "Authority RRs") + " () - " + std::to_string(counts[2]),
           8, 2);
  AddField(c, root, "Additional RRs () - " + std::to_string(counts[3]), 10, 2);
  size_t p = kHeader;
  // Sections come in wire order; p carries each section's end to the next, and a false return
  // skips all later ones.
  if (!AddSection(c, root, update ? "Zones" : "Queries", p, counts[0], false)) return;
  if (!AddSection(c, root, update ? "Prerequisites" : "Answers", p, counts[1], true)) return;
  if (!AddSection(c, root, update ? "Updates" : "Authoritative nameservers", p, counts[2], true))
    return;
  // The last section, so its result decides nothing.
  AddSection(c, root, "Additional records", p, counts[3], true);
}

}  // namespace kestle
