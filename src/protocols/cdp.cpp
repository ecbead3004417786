/*
 * Turns a CDP frame into a "/CDP" description tag and a detail tree. CDPTree shows the 4-byte
 * header, then walks type-length-value records from offset 4, where each length counts its own
 * 4-byte header. Every record with a nonzero type becomes a branch titled from kTlvTypes. TlvValue
 * passes its value to a per-type helper that adds fields and may append the value to the branch
 * title. The Tlv struct carries the bounds that each helper checks before it reads.
 */
#include "protocols/cdp.h"

#include <string>
#include <string_view>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/lookup.h"
#include "decode/protocol_ids.h"
#include "decode/strings.h"
#include "decode/text.h"

namespace kestle {

namespace {

// Version (1 byte), time to live (1 byte) and checksum (2 bytes); the first TLV starts right after
// them.
constexpr size_t kHeaderLength = 4;
// Type and length, 2 bytes each; the length counts these four bytes, so a TLV of length 4 has an
// empty value.
constexpr size_t kTlvHeader = 4;

// The types TlvValue decodes; a named type missing here, such as 7, and any unnamed type get only
// their Type and Length lines.
enum : uint16_t {
  kDeviceId = 1,
  kAddresses = 2,
  kPortId = 3,
  kCapabilities = 4,
  kSoftwareVersion = 5,
  kPlatform = 6,
  kProtocolHello = 8,
  kVtpDomain = 9,
  kNativeVlan = 10,
  kDuplex = 11,
  kApplianceId = 14,
  kPower = 16,
};

// Looked up by value for the branch title and the Type line; a type not listed reads "Unknown".
constexpr LookupTableRec kTlvTypes[] = {
    {1, "Device ID"},          {2, "Addresses"},    {3, "Port ID"},      {4, "Capabilities"},
    {5, "Software Version"},   {6, "Platform"},     {7, "IP Prefix"},    {8, "Protocol Hello"},
    {9, "VTP Domain Name"},    {10, "Native VLAN"}, {11, "Duplex Mode"}, {14, "Appliance ID"},
    {16, "Power Consumption"},
};

struct CapabilityBit {
  const char* SetVerb;
  const char* ClearVerb;
  const char* What;
};
// Indexed by bit number, 0 being the lowest bit of the 32-bit value, and Capabilities walks
// exactly these seven; the IGMP entry is worded the other way round, so a set bit reads "Does not
// forward".
constexpr CapabilityBit kCapabilityBits[] = {
    {"Performs", "Does not perform", "level 3 routing"},
    {"Performs", "Does not perform", "level 2 transparent bridging"},
    {"Performs", "Does not perform", "level 2 source-route bridging"},
    {"Performs", "Does not perform", "level 2 switching"},
    {"Sends and receives", "Does not send or receive", "for at least one network layer"},
    {"Does not forward", "Forwards", "IGMP report packets"},
    {"Provides", "Does not provide", "level 1 functionality"},
};

// An address whose protocol type is 1, whose protocol is the single byte 0xCC and whose address is
// 4 bytes long is shown as an IPv4 address.
constexpr uint8_t kNlpid = 1;
constexpr uint8_t kIpNlpid = 0xCC;
constexpr uint8_t kMaxProtocolLength = 8;

// One TLV's value: `at` and `end` bound it within the layer.
struct Tlv {
  size_t At;   // the TLV's first byte
  size_t End;  // one past its last
  size_t Value() const { return At + kTlvHeader; }
  // Never wraps: CDPTree builds every Tlv with End at least At plus the header.
  size_t ValueLength() const { return End - Value(); }
  // The check each helper makes before reading fixed fields of the value.
  bool Holds(size_t n) const { return ValueLength() >= n; }
};

// The address list: a count, then (protocol type, protocol length,
// protocol, address length, address) for each. The count and every length
// are bounded by the TLV: the list ends at the first address that does not
// lie whole in it.
void AddressList(DecodeContext& c, DetailNode* item, const Tlv& t) {
  if (!t.Holds(4)) return;
  // The loop is also bounded by the TLV, so a huge count cannot read past it.
  const uint32_t count = c.be32(t.Value());
  AddField(c, item, "Number of addresses () - " + std::to_string(count), t.Value(), 4);
  size_t q = t.Value() + 4;
  for (uint32_t i = 0; i < count; ++i) {
    // q never passes t.End, since it only advances by a size already checked to fit, so these
    // subtractions do not wrap.
    if (t.End - q < 2) return;
    const uint8_t type = c.u8(q);
    const uint8_t pl = c.u8(q + 1);
    // Type, protocol length, the protocol bytes and the 2-byte address length must all fit before
    // the address length is read.
    if (t.End - q < 4u + pl) return;
    const uint16_t al = c.be16(q + 2 + pl);
    // An IPv4 entry with pl 1 and al 4 is 4 + 1 + 4 = 9 bytes.
    const size_t size = 4u + pl + al;
    if (t.End - q < size) return;
    const bool ip = type == kNlpid && pl == 1 && c.u8(q + 2) == kIpNlpid && al == 4;
    const std::string address = ip ? FormatIPv4(c.be32(q + 4 + pl)) : std::string();
    DetailNode* entry = AddBranch(c, item, ip ? "IP Adddress: " + address : "Address", q, size);
    const std::string typeName = type == 1 ? "NLPID" : type == 2 ? "802.2" : std::to_string(type);
    AddField(c, entry, "Protocol type () - " + typeName, q, 1);
    AddField(c, entry, "Protocol Length () - " + std::to_string(pl), q + 1, 1);
    // This ends the whole list after the entry's first two lines: the remaining entries are not
    // shown.
    if (pl == 0 || pl > kMaxProtocolLength) return;
    std::string proto = "Protocol () - ";
    if (type == kNlpid && pl == 1 && c.u8(q + 2) == kIpNlpid) {
      proto += "IP";
    } else {
      // Other protocols are shown as their bytes in hex, two digits each; a 3-byte protocol gives
      // " 0x" and six digits.
      proto += " 0x";
      for (size_t k = 0; k < pl; ++k) proto += Hex(c.u8(q + 2 + k), 2);
    }
    AddField(c, entry, proto, q + 2, pl);
    AddField(c, entry, "Address Length () - " + std::to_string(al), q + 2 + pl, 2);
    if (ip) {
      AddField(c, entry, "IP Address () - " + address, q + 4 + pl, 4);
      // The TLV's title collects the IPv4 addresses: the entry with index 0 puts ": " before its
      // address, every later one a comma.
      AppendText(c, item, (i == 0 ? ": " : ",") + address);
    }
    q += size;
  }
}

void Capabilities(DecodeContext& c, DetailNode* item, const Tlv& t) {
  if (!t.Holds(4)) return;
  const uint32_t value = c.be32(t.Value());
  DetailNode* caps =
      AddField(c, item, "Capabilities () - 0x" + Hex(value, 8), t.Value(), 4, TreeImage::Flags);
  // Bits 0 to 6 all lie in the last of the four big-endian bytes, so every bit line points at that
  // byte.
  const size_t bitsAt = t.Value() + 3;  // the byte that holds the bits
  for (int bit = 0; bit < 7; ++bit) {
    const bool set = (value >> bit) & 1;
    std::string picture;
    // Draws the low byte from bit 7 on the left to bit 0 on the right, with a space after the
    // first four; bit 0 set gives ".... ...1", bit 3 clear gives ".... 0...".
    for (int k = 7; k >= 0; --k) {
      picture += k == bit ? (set ? '1' : '0') : '.';
      if (k == 4) picture += ' ';
    }
    const CapabilityBit& b = kCapabilityBits[bit];
    // Twenty-four dots stand for the upper three bytes, whose bits are not described.
    AddField(c, caps,
             "  .... .... .... .... .... .... " + picture + " " + (set ? b.SetVerb : b.ClearVerb) +
                 " " + b.What,
             bitsAt, 1);
  }
}

// The software version's lines; the TLV's title gets the version number of
// the line that names it.
void SoftwareVersion(DecodeContext& c, DetailNode* item, const Tlv& t) {
  if (!t.Holds(1)) return;
  const std::string_view value = c.bytes(t.Value(), t.ValueLength());
  std::string version;
  bool found = false;
  size_t from = 0;
  // One field per line, each spanning the whole value rather than its line; since the loop runs
  // while from <= size, "A\n" gives the lines "A" and "".
  for (bool first = true; from <= value.size(); first = false) {
    size_t lf = value.find('\n', from);
    if (lf == std::string_view::npos) lf = value.size();
    const std::string_view line = value.substr(from, lf - from);
    AddField(c, item,
             std::string(first ? "Software Version () - " : " - ") + Literal(SafeText(line)),
             t.Value(), t.ValueLength());
    // Only the first line holding ", Version " sets the version: everything on that line after the
    // word "Version", including what follows any later comma.
    if (const size_t v = line.find(", Version "); !found && v != std::string_view::npos) {
      version = SafeText(line.substr(v + 9));
      found = true;
    }
    if (lf == value.size()) break;
    from = lf + 1;
  }
  // A single-line value without the marker gives its whole text as the version; a multi-line value
  // without it appends nothing to the title.
  if (!found && value.find('\n') == std::string_view::npos) {
    version = SafeText(value);
    found = true;
  }
  if (found) AppendText(c, item, ": " + Literal(version));
}

// A value too short for its type's fixed fields adds nothing, and so do types with no case here.
void TlvValue(DecodeContext& c, DetailNode* item, uint16_t type, std::string_view name,
              const Tlv& t) {
  const size_t v = t.Value();
  const size_t n = t.ValueLength();
  switch (type) {
    case kDeviceId:
    case kPortId:
    case kPlatform:
    case kVtpDomain:
      if (n > 0) {
        const FrameString s = ReadString(c, v, false, n);
        AddField(c, item, std::string(name) + " () - " + Literal(s.Text), v, n);
      }
      break;
    case kAddresses:
      AddressList(c, item, t);
      break;
    case kCapabilities:
      Capabilities(c, item, t);
      break;
    case kSoftwareVersion:
      SoftwareVersion(c, item, t);
      break;
    case kProtocolHello:
      // A 3-byte organisation number and a 2-byte ID; the field spans the whole value even when it
      // holds more than these 5 bytes.
      if (t.Holds(5)) {
        const std::string hello = "OUI=0x" + Hex(c.be24(v), 6) + ",ID=0x" + Hex(c.be16(v + 3), 4);
        AddField(c, item, std::string(name) + " () - " + hello, v, n);
        AppendText(c, item, ": " + hello);
      }
      break;
    case kNativeVlan:
      if (t.Holds(2)) {
        const std::string vlan = std::to_string(c.be16(v));
        AddField(c, item, "Native VLAN () - " + vlan, v, n);
        AppendText(c, item, ": " + vlan);
      }
      break;
    case kDuplex:
      if (t.Holds(1)) {
        // Only the byte 1 reads as Full; every other value reads as Half.
        const std::string duplex = c.u8(v) == 1 ? "Full" : "Half";
        AddField(c, item, std::string(name) + " () - " + duplex, v, n);
        AppendText(c, item, ": " + duplex);
      }
      break;
    case kApplianceId:
      // A 1-byte appliance ID, then a 2-byte voice VLAN; only the VLAN goes into the title.
      if (t.Holds(3)) {
        AddField(c, item, "Appliance ID () - " + std::to_string(c.u8(v)), v, 1);
        const std::string vlan = std::to_string(c.be16(v + 1));
        AddField(c, item, "Voice VLAN () - " + vlan, v + 1, 2);
        AppendText(c, item, ": VLAN " + vlan);
      }
      break;
    case kPower:
      if (t.Holds(2)) {
        const std::string power = std::to_string(c.be16(v));
        AddField(c, item, "Power Consumption () - " + power, v, 2);
        AppendText(c, item, ": " + power);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void CDPSummary(DecodeContext& c) {
  c.AddDesc("/CDP");
  c.SetProtocol(ProtoCDP);
}

void CDPTree(DecodeContext& c, DetailNode* parent) {
  const size_t len = c.PacketLen;
  DetailNode* cdp =
      AddBranch(c, parent, "Cisco Discovery Protocol (CDP)", 0, len, TreeImage::Protocol);
  AddField(c, cdp, "Version () - " + std::to_string(c.u8(0)), 0, 1);
  AddField(c, cdp, "Time to Live () - " + std::to_string(c.u8(1)), 1, 1);
  AddField(c, cdp, "Checksum () - 0x" + Hex(c.be16(2), 4), 2, 2);
  // Continues while a whole TLV header fits in what is left of the layer.
  for (size_t p = kHeaderLength; len >= p + kTlvHeader;) {
    const uint16_t type = c.be16(p);
    const uint16_t n = c.be16(p + 2);
    // A zero length would never advance p, and a length past the layer's end would reach beyond
    // it; both end the walk.
    if (n == 0 || n > len - p) return;
    // A length below the TLV's own header leaves no value and no sound
    // place for the next TLV: the header is shown and the walk ends.
    const Tlv t{p, p + (n < kTlvHeader ? kTlvHeader : n)};
    // Records of type 0 get no item, but the walk still steps over them.
    if (type != 0) {
      const std::string_view name = LookupCode(type, kTlvTypes, "Unknown");
      FieldText title = std::string(name);
      // String TLVs with a value carry it in the title, as in "Device ID: " followed by the text.
      if ((type == kDeviceId || type == kPortId || type == kPlatform || type == kVtpDomain) &&
          t.ValueLength() > 0)
        title = std::string(name) + ": " +
                Literal(ReadString(c, t.Value(), false, t.ValueLength()).Text);
      // Spans the TLV's length, or just its header when the length is below 4.
      DetailNode* item = AddBranch(c, cdp, title, p, t.End - p);
      AddField(c, item, "Type () - 0x" + Hex(type, 4) + " (" + std::string(name) + ")", p, 2);
      AddField(c, item, "Length () - " + std::to_string(n), p + 2, 2);
      TlvValue(c, item, type, name, t);
    }
    if (n < kTlvHeader) return;
    // n includes the header, so p lands on the next TLV's type.
    p += n;
  }
}

}  // namespace kestle
