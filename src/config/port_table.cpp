/*
 * Keeps the port table as a vector of entries in table order and answers look-ups from two hash
 * indexes built from that vector. The vector is filled from the built-in list, from section Ports
 * of a settings file, or by Replace. LoadBuiltIn, Replace and Load each finish with Reindex, so
 * the indexes always hold positions in the current vector; SetProtocolId touches no indexed field
 * and needs no rebuild. Each index slot remembers the first entry, in table order, for UDP, for
 * TCP and for any type. Save writes the entries back as numbered "Port<n>" values with a PortNum
 * count.
 */
#include "config/port_table.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>

#include "decode/addresses.h"
#include "config/environment.h"
#include "config/ini.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/frame_table.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"

namespace kestle {

// Indexed by DecoderCode, so the names must stay in the enum's order; sizing the array by
// kDecoderCount makes a longer list fail to compile.
const char* const DecoderNames[kDecoderCount] = {
    "Data Only", "BGP",   "BOOTP/DHCP", "DNS",    "HSRP", "HTTP",   "Netbios", "NTP",  "RADIUS",
    "RIP",       "RIPng", "SNMP",       "Tacacs", "TFTP", "ISAKMP", "PPTP",    "RTP",  "Socks",
    "SSL/TLS",   "SSDP",  "RTSP",       "SIP",    "SMTP", "Telnet", "DLSw",    "iSCSI"};

namespace {

// Lists the port before the type, unlike WellKnownRec, whose order is PortType then Port, so
// LoadBuiltIn maps the fields by hand.
struct BuiltInPort {
  uint16_t Port;
  uint8_t Type;
  const char* Description;
  uint16_t ProtocolId;  // 0: an identifier is made for the entry at start-up
  uint16_t DecodeAs;
};

// Table order is look-up order. Where entries share a description, such as "Radius" for 1645, 1812
// and 1813, PortProtocol returns the first of them.
constexpr BuiltInPort kBuiltInPorts[] = {
    {20, PortTCP, "FTP Data", 0, DecodeDataOnly},
    {21, PortTCP, "FTP", 0, DecodeDataOnly},
    {22, PortTCP, "SSH", 0, DecodeDataOnly},
    {23, PortTCP, "Telnet", ProtoTelnet, DecodeTelnet},
    {25, PortTCP, "SMTP", ProtoSMTP, DecodeSMTP},
    {49, PortTCP, "TACACS", ProtoTACACS, DecodeTacacs},
    {53, PortBoth, "DNS", ProtoDNS, DecodeDNS},
    {67, PortUDP, "BOOTPS", ProtoDHCP, DecodeDHCP},
    {68, PortUDP, "BOOTPC", ProtoDHCP, DecodeDHCP},
    {69, PortUDP, "TFTP", ProtoTFTP, DecodeTFTP},
    {79, PortBoth, "Finger", 0, DecodeDataOnly},
    {80, PortTCP, "HTTP", ProtoHTTP, DecodeHTTP},
    {88, PortBoth, "kerberos", 0, DecodeDataOnly},
    {110, PortTCP, "POP3", 0, DecodeDataOnly},
    {123, PortUDP, "NTP", ProtoNTP, DecodeNTP},
    {137, PortUDP, "NBNS", ProtoNBNS, DecodeNetbios},
    {138, PortUDP, "NBDG", ProtoNBDG, DecodeNetbios},
    {139, PortTCP, "NBSS", ProtoNBSS, DecodeNetbios},
    {143, PortTCP, "IMAP", 0, DecodeDataOnly},
    {144, PortTCP, "News", 0, DecodeDataOnly},
    {161, PortUDP, "SNMP", ProtoSNMP, DecodeSNMP},
    {162, PortUDP, "SNMP-Trap", ProtoSNMP, DecodeSNMP},
    {179, PortTCP, "BGP", ProtoBGP, DecodeBGP},
    {389, PortBoth, "LDAP", 0, DecodeDataOnly},
    {443, PortTCP, "HTTPS", ProtoSSLv3, DecodeSSL},
    {445, PortTCP, "SMB", ProtoNBSS, DecodeNetbios},
    {465, PortTCP, "SMTPS", ProtoTLS, DecodeSSL},
    {500, PortUDP, "ISAKMP", ProtoISAKMP, DecodeISAKMP},
    {520, PortUDP, "RIP", ProtoRIP, DecodeRIP},
    {521, PortUDP, "RIPng", ProtoRIPng, DecodeRIPng},
    {554, PortBoth, "RTSP", ProtoRTSP, DecodeRTSP},
    {587, PortTCP, "Submission", ProtoSMTP, DecodeSMTP},
    {636, PortTCP, "LDAPS", ProtoTLS, DecodeSSL},
    {853, PortTCP, "DNS over TLS", ProtoTLS, DecodeSSL},
    {993, PortTCP, "IMAPS", ProtoTLS, DecodeSSL},
    {995, PortBoth, "TLS", ProtoTLS, DecodeSSL},
    {1080, PortTCP, "Socks", ProtoSocks, DecodeSocks},
    {1243, PortBoth, "Sub7(1243)", 0, DecodeDataOnly},
    {1645, PortUDP, "Radius", ProtoRADIUS, DecodeRADIUS},
    {1646, PortUDP, "Radius Accounting", ProtoRADIUS, DecodeRADIUS},
    {1723, PortTCP, "PPTP", ProtoPPTP, DecodePPTP},
    {1812, PortUDP, "Radius", ProtoRADIUS, DecodeRADIUS},
    {1813, PortUDP, "Radius", ProtoRADIUS, DecodeRADIUS},
    {1900, PortUDP, "SSDP", ProtoSSDP, DecodeSSDP},
    {1985, PortUDP, "HSRP", ProtoHSRP, DecodeHSRP},
    {2065, PortTCP, "DLSw", ProtoDLSw, DecodeDLSw},
    {2140, PortBoth, "DeepThroat", 0, DecodeDataOnly},
    {3260, PortTCP, "iSCSI", ProtoiSCSI, DecodeiSCSI},
    {3799, PortUDP, "Radius CoA", ProtoRADIUS, DecodeRADIUS},
    {5002, PortUDP, "RTP", ProtoRTP, DecodeRTP},
    {5060, PortBoth, "SIP", ProtoSIP, DecodeSIP},
    {5061, PortTCP, "SIP-TLS", ProtoTLS, DecodeSSL},
    {5631, PortBoth, "PCAnywhere data", 0, DecodeDataOnly},
    {5632, PortBoth, "PCAnywhere", 0, DecodeDataOnly},
    {6699, PortBoth, "Napster", 0, DecodeDataOnly},
    {6776, PortBoth, "Sub7(6776)", 0, DecodeDataOnly},
    {8000, PortTCP, "HTTP-alt", ProtoHTTP, DecodeHTTP},
    {8008, PortTCP, "HTTP-alt", ProtoHTTP, DecodeHTTP},
    {8080, PortTCP, "HTTP-alt", ProtoHTTP, DecodeHTTP},
    {8443, PortTCP, "HTTPS-alt", ProtoTLS, DecodeSSL},
    {8554, PortTCP, "RTSP-alt", ProtoRTSP, DecodeRTSP},
    {27374, PortBoth, "Sub7(27374)", 0, DecodeDataOnly},
    {31337, PortBoth, "Back Orifice", 0, DecodeDataOnly},
    {31789, PortBoth, "HackaTack", 0, DecodeDataOnly},
};

constexpr const char* kSection = "Ports";
// The longest description kept from the file, in bytes; longer text is cut, not refused.
constexpr size_t kMaxDescription = 100;
// A view of a string literal, so it stays valid for the whole run.
constexpr std::string_view kUnknown = "Unknown";

// "port,type,decoder,protocol,description" -> an entry; false when the
// value is not one (a number that does not convert, port outside 1..65535,
// type outside 0..2). Identifiers and codes out of range become 0.
bool ParsePortValue(std::string_view v, WellKnownRec& out) {
  // Takes four comma-ended numbers and keeps the rest as the description, which may hold commas or
  // be empty. Example: "80,1,5,10,HTTP" gives port 80, TCP, decoder 5, protocol 10 and "HTTP";
  // "80,1,5" fails because a fourth comma is missing.
  int64_t n[4] = {};
  for (auto& x : n) {
    const size_t comma = v.find(',');
    if (comma == std::string_view::npos) return false;
    // ParseInteger reads signed 32-bit values, so "0xFFFFFFFF" yields -1 and then fails the port
    // range below.
    auto parsed = IniFile::ParseInteger(v.substr(0, comma));
    if (!parsed) return false;
    x = *parsed;
    v.remove_prefix(comma + 1);
  }
  const auto [port, type, decoder, protocol] = n;
  if (port < 1 || port > 65535 || type < 0 || type > 2) return false;
  out.Port = static_cast<uint16_t>(port);
  out.PortType = static_cast<uint8_t>(type);
  // An unknown decoder code falls back to Data Only instead of rejecting the entry.
  out.DecodeAs = decoder >= 0 && decoder < kDecoderCount ? static_cast<uint16_t>(decoder) : 0;
  // The bound is inclusive, matching the test in Save, so a fixed identifier survives a save and a
  // load.
  out.ProtocolId =
      protocol >= 0 && protocol <= kFixedProtocolCount ? static_cast<uint16_t>(protocol) : 0;
  out.Description = std::string(v.substr(0, kMaxDescription));
  return true;
}

// The number of a key "Port<n>" (n in decimal, no leading zeros, the name
// in any case); nothing for any other key.
std::optional<int64_t> ValueNumber(std::string_view key) {
  constexpr std::string_view kPrefix = "port";
  // Requiring more than the prefix keeps the digits non-empty, so reading digits[0] below stays in
  // bounds.
  if (key.size() <= kPrefix.size()) return std::nullopt;
  for (size_t i = 0; i < kPrefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(key[i])) != kPrefix[i]) return std::nullopt;
  const std::string_view digits = key.substr(kPrefix.size());
  // Ten digits always fit in int64_t. Rejecting a leading zero leaves each number one spelling, up
  // to case, the one Load rebuilds with "Port" + to_string.
  if (digits.size() > 10 || digits[0] == '0') return std::nullopt;
  int64_t n = 0;
  for (const char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
  }
  return n;
}

// A PortBoth entry serves both transports.
bool TypeMatches(uint8_t entryType, uint8_t type) {
  return entryType == type || entryType == PortBoth;
}

}  // namespace

void PortTable::LoadBuiltIn() {
  entries_.clear();
  // The braces follow WellKnownRec's field order: type, port, description, identifier, decoder.
  for (const auto& b : kBuiltInPorts)
    entries_.push_back({b.Type, b.Port, b.Description, b.ProtocolId, b.DecodeAs});
  Reindex();
}

void PortTable::Replace(std::vector<WellKnownRec> entries) {
  entries_ = std::move(entries);
  Reindex();
}

bool PortTable::Load(const IniFile& ini) {
  entries_.clear();
  // A missing or malformed PortNum gives 0; then no key is in range and the table ends up empty.
  const int64_t count = ini.ReadInteger(kSection, "PortNum", 0);
  // Values are numbered Port1 to PortNum, and gaps are allowed. Only the
  // keys the section has are visited: a huge PortNum would otherwise mean
  // billions of look-ups.
  std::vector<int64_t> numbers;
  for (const std::string& key : ini.Keys(kSection)) {
    const auto i = ValueNumber(key);
    // Keys above PortNum are ignored even when present. "Port5" and "PORT5" give the same number.
    if (i && *i >= 1 && *i <= count) numbers.push_back(*i);
  }
  std::sort(numbers.begin(), numbers.end());
  // Drops the numbers repeated by case variants; Get then returns the first matching key.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  for (const int64_t i : numbers) {
    // Entries are taken in numeric order, not file order, and a bad value is skipped. Example:
    // with Port1 and Port3 valid and Port2 malformed, two entries load and Save writes them as
    // Port1 and Port2.
    auto value = ini.Get(kSection, "Port" + std::to_string(i));
    WellKnownRec e;
    if (value && ParsePortValue(*value, e)) entries_.push_back(std::move(e));
  }
  Reindex();
  // False also covers a file whose every value was malformed.
  return !entries_.empty();
}

void PortTable::Save(IniFile& ini) const {
  // Erasing first drops old Port keys above the new count, which a later, larger PortNum would
  // otherwise bring back.
  ini.EraseSection(kSection);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const WellKnownRec& e = entries_[i];
    // Identifiers above kFixedProtocolCount are written as 0, the value ParsePortValue would give
    // them anyway.
    const uint16_t id = e.ProtocolId > kFixedProtocolCount ? 0 : e.ProtocolId;
    ini.WriteString(kSection, "Port" + std::to_string(i + 1),
                    std::to_string(e.Port) + "," + std::to_string(e.PortType) + "," +
                        std::to_string(e.DecodeAs) + "," + std::to_string(id) + "," +
                        e.Description);
  }
  // Written from the loop's count, so PortNum equals the highest Port number written.
  ini.WriteInteger(kSection, "PortNum", static_cast<int64_t>(entries_.size()));
}

void PortTable::Reindex() {
  byPort_.clear();
  byDescription_.clear();
  // Stores index + 1 because 0 marks an empty slot. A slot is filled only while it is still 0, so
  // the first entry in table order keeps it.
  auto note = [](Firsts& f, uint8_t type, uint32_t index) {
    if (!f.Any) f.Any = index;
    if (!f.Udp && TypeMatches(type, PortUDP)) f.Udp = index;
    if (!f.Tcp && TypeMatches(type, PortTCP)) f.Tcp = index;
  };
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    // Example: entry 0 is 5000/UDP and entry 1 is 5000/TCP, so byPort_[5000] becomes Any=1, Udp=1,
    // Tcp=2. PortDecoder then uses entry 0, and a TCP description look-up uses entry 1.
    note(byPort_[entries_[i].Port], entries_[i].PortType, i + 1);
    note(byDescription_[entries_[i].Description], entries_[i].PortType, i + 1);
  }
}

namespace {
template <class Map, class Key>
uint32_t FirstOf(const Map& m, const Key& key, uint8_t type) {
  auto it = m.find(key);
  if (it == m.end()) return 0;
  // Any type but PortTCP, PortBoth included, is looked up as UDP.
  return type == PortTCP ? it->second.Tcp : it->second.Udp;
}
}  // namespace

std::string_view PortTable::PortDescription(uint8_t type, uint16_t port) const {
  const uint32_t i = FirstOf(byPort_, port, type);
  // The view points into entries_, so any later LoadBuiltIn, Replace or Load invalidates it.
  return i && i <= entries_.size() ? std::string_view(entries_[i - 1].Description) : kUnknown;
}

std::string_view PortTable::KnownDescription(uint8_t type, uint16_t port) const {
  const uint32_t i = FirstOf(byPort_, port, type);
  return i && i <= entries_.size() ? std::string_view(entries_[i - 1].Description)
                                   : std::string_view{};
}

uint16_t PortTable::PortDecoder(uint16_t port) const {
  auto it = byPort_.find(port);
  // Uses the Any slot, so the port's first entry decides whatever its transport.
  if (it == byPort_.end() || !it->second.Any || it->second.Any > entries_.size()) return 0;
  return entries_[it->second.Any - 1].DecodeAs;
}

uint16_t PortTable::PortProtocol(uint8_t type, std::string_view description) const {
  // The map is keyed by std::string, so the view is copied for the look-up; matching is exact and
  // case-sensitive.
  const uint32_t i = FirstOf(byDescription_, std::string(description), type);
  return i && i <= entries_.size() ? entries_[i - 1].ProtocolId : 0;
}

}  // namespace kestle
