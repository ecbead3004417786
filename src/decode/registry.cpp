#include "decode/registry.h"

#include <algorithm>
#include <numeric>
#include <system_error>
#include <thread>

#include "decode/addresses.h"
#include "config/ini.h"
#include "config/port_table.h"
#include "decode/fields.h"
#include "decode/text.h"

namespace kestle {

const char* const kFixedProtocolNames[kFixedProtocolCount + 1] = {
    "",         "802.1q",   "AH",         "ARP",         "BGP",      "CDP",
    "CGMP",     "DHCP",     "DNS",        "DLSw",        "DTP",      "EAP",
    "EIGRP",    "ESP",      "GRE",        "GVRP",        "HSRP",     "HTTP",
    "ICMP",     "ICMPV6",   "IGMP",       "IPV4",        "IPV6",     "IPX",
    "IPX-RIP",  "ISAKMP",   "iSCSI",      "IS-IS",       "ISL",      "LLDP",
    "Loopback", "MPLS",     "NBDG",       "NBNS",        "NBSS",     "Netbios",
    "NTP",      "OSPF",     "PPP",        "PPP CBCP",    "PPP CCP",  "PPP Comp",
    "PPP CHAP", "PPP IPCP", "PPP LCP",    "PPPoE",       "PPTP",     "PIM",
    "RIP",      "RADIUS",   "RIPng",      "RSVP",        "RTP",      "RTSP",
    "SAP",      "SIP",      "SMB",        "SMTP",        "SNA",      "SNMP",
    "Socks",    "SSDP",     "SSLv2",      "SSLv3",       "STP",      "TACACS",
    "TACACS+",  "TCP",      "Telnet",     "TFTP",        "TLS",      "UDP",
    "Unknown",  "VRRP",     "VTP",        "XTACACS",     "Ethernet", "Linux cooked",
    "Raw IP",   "Loopback", "Cisco HDLC", "Frame Relay", "SLARP"};

// ---------------------------------------------------------------- protocols

void ProtocolTable::Build(PortTable* ports) {
  Table.clear();
  Table.reserve(108);
  Table.resize(kFixedProtocolCount + 1);
  for (uint32_t i = 1; i <= kFixedProtocolCount; ++i) Table[i].Name = kFixedProtocolNames[i];
  if (ports) {
    for (size_t i = 0; i < ports->Entries().size(); ++i) {
      const WellKnownRec& e = ports->Entries()[i];
      if (e.ProtocolId != 0) continue;
      Table.push_back({e.Description, kWhite});
      ports->SetProtocolId(i, static_cast<uint16_t>(Table.size() - 1));
    }
  }
}

const std::string& ProtocolTable::Name(uint32_t id) const {
  static const std::string kEmpty;
  return id < Table.size() ? Table[id].Name : kEmpty;
}

void ProtocolTable::ApplyDefaultColours() {
  auto set = [this](uint32_t id, uint32_t c) {
    if (id < Table.size()) Table[id].Colour = c;
  };
  set(ProtoIPV4, 0x008000);
  set(ProtoIPV6, 0x008000);
  set(ProtoARP, 0x0000FF);
  set(ProtoTCP, 0xFF0000);
  set(ProtoUDP, 0x808000);
  set(ProtoIPX, 0x800080);
  set(ProtoUnknown, 0x000080);
}

uint32_t StoredColourKey(uint32_t id, uint32_t storedFixed) {
  if (id <= kFixedProtocolCount) return id <= storedFixed ? id : 0;
  return id - kFixedProtocolCount + storedFixed;
}

void ProtocolTable::LoadColours(const IniFile& ini) {
  // The identifiers after the fixed ones move up when fixed ones are added:
  // the file says how many fixed ones it was written with (the first files
  // do not, and had 76), so a colour stays with its protocol.
  const int64_t fixed =
      ini.ReadInteger("Options", kFixedProtocolsKey, kFixedProtocolCountBeforeLinkUnits);
  const uint32_t storedFixed = static_cast<uint32_t>(std::clamp<int64_t>(fixed, 1, 0xFFFF));
  bool allWhite = true;
  for (uint32_t id = 1; id < Table.size(); ++id) {
    const uint32_t key = StoredColourKey(id, storedFixed);
    const int64_t v =
        key == 0 ? kWhite
                 : ini.ReadInteger("Options", "ProtocolColour" + std::to_string(key), kWhite);
    Table[id].Colour = static_cast<uint32_t>(v) & 0xFFFFFFFFu;
    if (Table[id].Colour != kWhite) allWhite = false;
  }
  if (allWhite) ApplyDefaultColours();
}

void ProtocolTable::SaveColours(IniFile& ini) const {
  for (uint32_t id = 1; id < Table.size(); ++id)
    ini.WriteInteger("Options", "ProtocolColour" + std::to_string(id),
                     static_cast<int32_t>(Table[id].Colour));
  ini.WriteInteger("Options", kFixedProtocolsKey, kFixedProtocolCount);
}

// ---------------------------------------------------------------- stacks

void ProtocolPathTable::Clear() {
  Paths.assign(1, ProtocolPathRec{});
  index_.Clear();
}

uint32_t ProtocolPathTable::Extend(uint32_t path, uint16_t id) {
  const uint64_t key = (static_cast<uint64_t>(path) << 16) | id;
  if (const uint32_t found = index_.Find(key)) return found;
  ProtocolPathRec r;
  r.Protocol = id;
  r.Parent = path;
  Paths.push_back(r);
  const uint32_t n = static_cast<uint32_t>(Paths.size() - 1);
  index_.Insert(key, n);
  return n;
}

// ---------------------------------------------------------------- nodes

namespace {
uint64_t MacKey(const uint8_t mac[6]) {
  uint64_t k = 0;
  for (int i = 0; i < 6; ++i) k = (k << 8) | mac[i];
  return k;
}

bool MacFromText(std::string_view t, uint8_t mac[6]) {
  if (t.size() != 17) return false;
  for (int i = 0; i < 6; ++i) {
    unsigned v = 0;
    for (int j = 0; j < 2; ++j) {
      char c = t[i * 3 + j];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else
        return false;
    }
    mac[i] = static_cast<uint8_t>(v);
  }
  return true;
}
}  // namespace

void NodeRegistry::Clear() {
  NodeTable.assign(1, NodeEntryRec{});
  NodeStatTable.assign(1, NodeStatRec{});
  texts_.Clear();
  macIndex_.Clear();
  ipv4Index_.Clear();
  nameIndex_.clear();
  pairIndex_.Clear();
  pairsIndexed_ = true;
  firstNetPair_ = {};
  macIPv4_.Clear();
  macIPv6_.Clear();
}

namespace {
// True when `text` is FormatMAC(mac), without building that text.
bool IsMacText(std::string_view text, const uint8_t mac[6]) {
  char spelt[kMacTextLength];
  FormatMAC(mac, spelt);
  return text == std::string_view(spelt, sizeof spelt);
}
}  // namespace

size_t NodeRegistry::MacIPv4Slot::Hash() const {
  uint64_t k = (Mac << 16) ^ (uint64_t{IPv4} * 0x9E3779B97F4A7C15ull);
  k ^= k >> 29;
  k *= 0xBF58476D1CE4E5B9ull;
  k ^= k >> 32;
  return static_cast<size_t>(k);
}

size_t NodeRegistry::MacIPv6Slot::Hash() const {
  uint64_t k = Mac ^ (Hi * 0x9E3779B97F4A7C15ull) ^ (Lo * 0xC2B2AE3D27D4EB4Full);
  k ^= k >> 29;
  k *= 0xBF58476D1CE4E5B9ull;
  k ^= k >> 32;
  return static_cast<size_t>(k);
}

void NodeRegistry::Prefetch(const uint8_t mac[6], uint32_t ipv4) const {
  if (mac && ipv4 != 0) macIPv4_.Prefetch({MacKey(mac), ipv4});
}

void NodeRegistry::PrefetchIPv6(const uint8_t mac[6], const uint8_t addr[16]) const {
  macIPv6_.Prefetch(IPv6Slot(mac, addr));
}

NodeRegistry::MacIPv6Slot NodeRegistry::IPv6Slot(const uint8_t mac[6], const uint8_t addr[16]) {
  MacIPv6Slot key;
  key.Mac = mac ? MacKey(mac) | (uint64_t{1} << 63) : 0;
  for (int b = 0; b < 8; ++b) {
    key.Hi = (key.Hi << 8) | addr[b];
    key.Lo = (key.Lo << 8) | addr[8 + b];
  }
  return key;
}

uint32_t NodeRegistry::RegisterNodeIPv6(const uint8_t mac[6], const uint8_t addr[16]) {
  MacIPv6Slot key = IPv6Slot(mac, addr);
  if (const uint32_t pair = macIPv6_.Find(key)) return pair;
  key.Pair = RegisterNode(mac, 0, FormatIPv6(addr));
  if (key.Pair != 0) macIPv6_.Add(key);
  return key.Pair;
}

uint32_t NodeRegistry::AddNode(std::string_view macText, uint32_t ipv4, std::string_view name) {
  NodeEntryRec e;
  e.MacText = Keep(macText);
  e.IPv4 = ipv4;
  e.Name = Keep(name);
  NodeTable.push_back(e);
  return static_cast<uint32_t>(NodeTable.size() - 1);
}

StationText NodeRegistry::Keep(std::string_view text) {
  if (text.empty()) return {};
  // No station's text comes near this; the length must fit the store.
  text = text.substr(0, 1u << 20);
  const uint32_t n = static_cast<uint32_t>(text.size());
  char length[sizeof n];
  std::memcpy(length, &n, sizeof n);
  return StationText(texts_.Keep(text, std::string_view(length, sizeof n)).data());
}

void NodeRegistry::SetHostName(uint32_t node, std::string_view name) {
  if (node != 0 && node < NodeTable.size()) NodeTable[node].HostName = Keep(name);
}

uint32_t NodeRegistry::RegisterNode(const uint8_t mac[6], uint32_t ipv4, std::string_view name) {
  if (NodeTable.capacity() < 512) NodeTable.reserve(512);
  const uint64_t mk = mac ? MacKey(mac) : 0;
  if (mac && ipv4 != 0)
    if (const uint32_t pair = macIPv4_.Find({mk, ipv4})) return pair;
  uint32_t macIdx = 0;
  if (mac) {
    macIdx = macIndex_.Find(mk);
    if (macIdx == 0) {
      char text[kMacTextLength];
      FormatMAC(mac, text);
      macIdx = AddNode(std::string_view(text, sizeof text), 0, {});
      macIndex_.Insert(mk, macIdx);
    }
  }
  uint32_t netIdx = 0;
  if (ipv4 != 0) {
    netIdx = ipv4Index_.Find(ipv4);
    if (netIdx == 0) {
      netIdx = AddNode({}, ipv4, {});
      ipv4Index_.Insert(ipv4, netIdx);
    }
  } else if (!name.empty()) {
    if (auto it = nameIndex_.find(name); it != nameIndex_.end()) {
      netIdx = it->second;
    } else {
      netIdx = AddNode({}, 0, name);
      nameIndex_.emplace(NodeTable[netIdx].Name, netIdx);
    }
  }
  if (macIdx == 0 && netIdx == 0) return 0;  // no address at all: no station
  const uint64_t pk = (static_cast<uint64_t>(macIdx) << 32) | netIdx;
  if (!pairsIndexed_) IndexPairs();
  if (const uint32_t found = pairIndex_.Find(pk)) {
    if (mac && ipv4 != 0) macIPv4_.Add({mk, ipv4, found});
    return found;
  }
  NodeStatRec r;
  r.MacNode = macIdx;
  r.NetNode = netIdx;
  NodeStatTable.push_back(r);
  const uint32_t n = static_cast<uint32_t>(NodeStatTable.size() - 1);
  pairIndex_.Insert(pk, n);
  if (netIdx != 0 && macIdx != 0) NoteNetworkPair(macIdx, n);
  if (mac && ipv4 != 0) macIPv4_.Add({mk, ipv4, n});
  return n;
}

void NodeRegistry::IndexPairs() {
  pairIndex_.Clear();
  for (uint32_t i = 1; i < NodeStatTable.size(); ++i) {
    const auto& r = NodeStatTable[i];
    pairIndex_.Insert((static_cast<uint64_t>(r.MacNode) << 32) | r.NetNode, i);
  }
  pairsIndexed_ = true;
}

void NodeRegistry::ReleaseCaches() {
  macIPv4_.Clear();
  macIPv6_.Clear();
}

uint32_t NodeRegistry::FirstNetworkPair(std::string_view macText) const {
  uint8_t mac[6];
  if (!MacFromText(macText, mac)) return 0;
  const uint32_t macIdx = macIndex_.Find(MacKey(mac));
  return macIdx < firstNetPair_.size() ? firstNetPair_[macIdx] : 0;
}

namespace {
// An entry's place with a number to order it by.
struct Keyed {
  uint64_t Key;
  uint32_t Index;
};
// Orders by Key, a byte at a time from the lowest of its `bytes` lowest;
// equal keys keep their order. Linear: no comparison to mispredict, for
// the hundreds of thousands of addresses of a big capture.
void RadixSort(std::vector<Keyed>& v, int bytes) {
  std::vector<Keyed> moved(v.size());
  for (int b = 0; b < bytes; ++b) {
    const int shift = 8 * b;
    size_t start[257] = {};
    for (const Keyed& k : v) ++start[((k.Key >> shift) & 0xFF) + 1];
    // The same byte everywhere: the order stays.
    if (std::find(start + 1, start + 257, v.size()) != start + 257) continue;
    for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
    for (const Keyed& k : v) moved[start[(k.Key >> shift) & 0xFF]++] = k;
    v.swap(moved);
  }
}
// Runs `beside` on a second core while `here` runs on this one when
// `twoCores`, else one after the other. They share nothing they write.
template <class Beside, class Here>
void SideBySide(bool twoCores, const Beside& beside, const Here& here) {
  if (!twoCores) {
    beside();
    here();
    return;
  }
  std::thread t;
  try {
    t = std::thread(beside);
  } catch (const std::system_error&) {
    // No thread to be had: one after the other.
    beside();
    here();
    return;
  }
  here();
  t.join();
}
// Stations fewer than this are sorted on one core: a thread is not worth it.
constexpr uint32_t kSortBeside = 1u << 16;
}  // namespace

void NodeRegistry::SortNodes() {
  const uint32_t n = NodeCount();
  if (n == 0) return;
  // IPv4 entries first, by address; then Name entries, by text; then MAC
  // entries, by text. The entry's place breaks ties, so that equal keys
  // keep their order. Addresses, and MAC texts as the numbers they spell
  // (upper-case hexadecimal in fixed places orders as its value), are
  // ordered as numbers without comparing. Names are compared by their
  // first 16 bytes as two numbers (bytes order as unsigned values, as
  // texts compare), and as texts only when those are the same; if any MAC
  // text spells no number, the MAC entries are compared as texts.
  struct SortKey {
    uint64_t Hi = 0;
    uint64_t Lo = 0;
    uint32_t Index = 0;
    bool Number = false;
  };
  // MAC entries are ordered on a second core while the others are here;
  // then the table is put in order there while the indexes follow here.
  const bool twoCores = n >= kSortBeside && std::thread::hardware_concurrency() > 1;
  std::vector<Keyed> addresses, macs;
  std::vector<SortKey> names, otherMacs;
  const auto orderMacs = [&] {
    macs.reserve(macIndex_.Size());
    for (uint32_t i = 1; i <= n; ++i) {
      const NodeEntryRec& e = NodeTable[i];
      if (e.IPv4 != 0 || !e.Name.empty()) continue;
      uint8_t mac[6];
      if (MacFromText(e.MacText, mac) && IsMacText(e.MacText, mac)) {
        macs.push_back({MacKey(mac), i});
      } else {
        SortKey k;
        k.Index = i;
        otherMacs.push_back(k);
      }
    }
    if (otherMacs.empty()) {
      RadixSort(macs, 6);
      return;
    }
    for (const Keyed& m : macs) otherMacs.push_back({m.Key, 0, m.Index, true});
    macs = {};
    std::sort(otherMacs.begin(), otherMacs.end(), [&](const SortKey& x, const SortKey& y) {
      if (x.Number && y.Number && x.Hi != y.Hi) return x.Hi < y.Hi;
      const int c = x.Number && y.Number
                        ? 0
                        : NodeTable[x.Index].MacText.compare(NodeTable[y.Index].MacText);
      return c != 0 ? c < 0 : x.Index < y.Index;
    });
  };
  const auto orderOthers = [&] {
    addresses.reserve(ipv4Index_.Size());
    names.reserve(nameIndex_.size());
    for (uint32_t i = 1; i <= n; ++i) {
      const NodeEntryRec& e = NodeTable[i];
      if (e.IPv4 != 0) {
        addresses.push_back({e.IPv4, i});
      } else if (!e.Name.empty()) {
        SortKey k;
        k.Index = i;
        const std::string_view name = e.Name;
        for (size_t b = 0; b < 16; ++b) {
          const uint64_t byte = b < name.size() ? static_cast<uint8_t>(name[b]) : 0;
          (b < 8 ? k.Hi : k.Lo) |= byte << (8 * (7 - b % 8));
        }
        names.push_back(k);
      }
    }
    RadixSort(addresses, 4);
    std::sort(names.begin(), names.end(), [&](const SortKey& x, const SortKey& y) {
      if (x.Hi != y.Hi) return x.Hi < y.Hi;
      if (x.Lo != y.Lo) return x.Lo < y.Lo;
      const int c = NodeTable[x.Index].Name.compare(NodeTable[y.Index].Name);
      return c != 0 ? c < 0 : x.Index < y.Index;
    });
  };
  SideBySide(twoCores, orderMacs, orderOthers);

  // The entry each place takes, and the place each entry goes to.
  std::vector<uint32_t> from(n + 1, 0);
  uint32_t place = 0;
  for (const Keyed& k : addresses) from[++place] = k.Index;
  for (const SortKey& k : names) from[++place] = k.Index;
  for (const Keyed& k : macs) from[++place] = k.Index;
  for (const SortKey& k : otherMacs) from[++place] = k.Index;
  addresses = macs = {};
  names = otherMacs = {};
  std::vector<uint32_t> newPos(n + 1, 0);
  for (uint32_t p = 1; p <= n; ++p) newPos[from[p]] = p;

  // The entries to their places, in the table itself: a cycle of places
  // at a time, each entry moved once (`from` marks the places done).
  const auto moveEntries = [&] {
    for (uint32_t p = 1; p <= n; ++p) {
      if (from[p] == p) continue;
      const NodeEntryRec moving = NodeTable[p];
      for (uint32_t q = p;;) {
        const uint32_t src = from[q];
        from[q] = q;
        if (src == p) {
          NodeTable[q] = moving;
          break;
        }
        NodeTable[q] = NodeTable[src];
        q = src;
      }
    }
  };
  // The addresses keep their entries, now at new places; the pairs keep
  // their numbers (so the address caches stay true) but are keyed by the
  // entries' places, so their indexes are made again (the pairs' own only
  // when a station is registered after the sort). Only the entries' count
  // is read from the table meanwhile.
  const auto renumber = [&] {
    for (uint32_t i = 1; i < NodeStatTable.size(); ++i) {
      auto& r = NodeStatTable[i];
      if (r.MacNode <= n) r.MacNode = newPos[r.MacNode];
      if (r.NetNode <= n) r.NetNode = newPos[r.NetNode];
    }
    const auto moved = [&](uint32_t v) { return v <= n ? newPos[v] : v; };
    macIndex_.RemapValues(moved);
    ipv4Index_.RemapValues(moved);
    for (auto& [name, v] : nameIndex_) v = moved(v);
    pairIndex_.Clear();
    pairsIndexed_ = false;
    firstNetPair_.assign(n + 1, 0);
    for (uint32_t i = 1; i < NodeStatTable.size(); ++i) {
      const auto& r = NodeStatTable[i];
      if (r.NetNode != 0 && r.MacNode != 0) NoteNetworkPair(r.MacNode, i);
    }
  };
  SideBySide(twoCores, moveEntries, renumber);
}

}  // namespace kestle
