#include "decode/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "decode/addresses.h"
#include "config/environment.h"
#include "config/ini.h"
#include "decode/context.h"
#include "engine/session.h"
#include "engine/summary.h"
#include "output/grid.h"
#include "support/packets.h"
#include "support/session_fixture.h"

namespace kestle {
namespace {

TEST(ProtocolTable, FixedIdentifiersAndDefaultColours) {
  Environment env;
  const ProtocolTable& t = env.Protocols;
  EXPECT_GE(t.ProtocolCount(), 76u);
  EXPECT_EQ(t.Name(1), "802.1q");
  EXPECT_EQ(t.Name(ProtoIPV4), "IPV4");
  EXPECT_EQ(t.Name(ProtoTACACSPlus), "TACACS+");
  EXPECT_EQ(t.Name(76), "Ethernet");
  EXPECT_EQ(t.Name(77), "Linux cooked");
  EXPECT_EQ(t.Name(78), "Raw IP");
  EXPECT_EQ(t.Name(79), "Loopback");
  EXPECT_EQ(t.Colour(ProtoTCP), 0xFF0000u);
  EXPECT_EQ(t.Colour(ProtoUnknown), 0x000080u);
  EXPECT_EQ(t.Colour(ProtoDNS), kWhite);
}

TEST(ProtocolTable, ColoursFromTheSettingsFile) {
  Environment env;
  IniFile ini;
  // One colour of its own disables all the defaults; hexadecimal is read too.
  ini.Parse("[Options]\r\nProtocolColour8=0x8000\r\n");
  env.Load(ini);
  EXPECT_EQ(env.Protocols.Colour(ProtoDNS), 0x8000u);
  EXPECT_EQ(env.Protocols.Colour(ProtoTCP), kWhite);
  // All white brings the defaults back.
  ini.Parse("[Options]\r\nProtocolColour8=16777215\r\n");
  env.Load(ini);
  EXPECT_EQ(env.Protocols.Colour(ProtoTCP), 0xFF0000u);
  // Saved colours read back.
  IniFile out;
  env.Protocols.SaveColours(out);
  EXPECT_EQ(out.ReadInteger("Options", "ProtocolColour67", 0), 0xFF0000);
}

// The identifiers of the port descriptions follow the fixed ones, which
// grow: a file says how many fixed ones its numbers were given with, and
// one that does not was written with 76, so its colours stay with their
// protocols.
TEST(ProtocolTable, ColoursStayWithTheirProtocolsWhenFixedIdentifiersAreAdded) {
  Environment env;
  const uint32_t firstPort = kFixedProtocolCount + 1;
  ASSERT_GT(env.Protocols.ProtocolCount(), firstPort);
  const std::string firstPortName = env.Protocols.Name(firstPort);
  struct Case {
    const char* name;
    std::string ini;
    uint32_t dns, firstPort, cooked;
  } cases[] = {
      {"written with 76", "ProtocolColour8=255\r\nProtocolColour77=4660\r\n", 255, 4660, kWhite},
      {"written with 79",
       "ProtocolColour8=255\r\nProtocolColour77=17\r\nProtocolColour80=4660\r\nFixedProtocols="
       "79\r\n",
       255, 4660, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile ini;
    ini.Parse("[Options]\r\n" + c.ini);
    env.Load(ini);
    EXPECT_EQ(env.Protocols.Name(firstPort), firstPortName);
    EXPECT_EQ(env.Protocols.Colour(ProtoDNS), c.dns);
    EXPECT_EQ(env.Protocols.Colour(firstPort), c.firstPort);
    EXPECT_EQ(env.Protocols.Colour(ProtoLinuxCooked), c.cooked);
    // Written back with this program's numbers, and read back alike.
    IniFile out;
    env.Protocols.SaveColours(out);
    EXPECT_EQ(out.ReadInteger("Options", "FixedProtocols", 0), kFixedProtocolCount);
    EXPECT_EQ(out.ReadInteger("Options", "ProtocolColour" + std::to_string(firstPort), 0), 4660);
    Environment again;
    again.Load(out);
    EXPECT_EQ(again.Protocols.Colour(firstPort), 4660u);
  }
  EXPECT_EQ(StoredColourKey(ProtoDNS, 76), ProtoDNS);
  EXPECT_EQ(StoredColourKey(ProtoRawIP, 76), 0u);
  EXPECT_EQ(StoredColourKey(firstPort + 2, 76), 79u);
  // Written with 79 (before the serial links' three), and with as many as now.
  EXPECT_EQ(StoredColourKey(firstPort, 79), 80u);
  EXPECT_EQ(StoredColourKey(firstPort, kFixedProtocolCount), firstPort);
}

TEST(ProtocolPathTable, StacksShareTheirPrefixes) {
  ProtocolPathTable t;
  uint32_t a = 0, b = 0;
  SetFrameProtocol(t, a, ProtoEthernet);
  SetFrameProtocol(t, a, ProtoIPV4);
  SetFrameProtocol(t, a, ProtoUDP);
  SetFrameProtocol(t, b, ProtoEthernet);
  SetFrameProtocol(t, b, ProtoIPV4);
  SetFrameProtocol(t, b, ProtoTCP);
  EXPECT_EQ(t.Count(), 4u);
  EXPECT_EQ(t[a].Protocol, ProtoUDP);
  EXPECT_EQ(t[t[a].Parent].Protocol, ProtoIPV4);
  EXPECT_EQ(t[a].Parent, t[b].Parent);
  uint32_t c = 0;
  SetFrameProtocol(t, c, ProtoEthernet);
  SetFrameProtocol(t, c, ProtoIPV4);
  SetFrameProtocol(t, c, ProtoUDP);
  EXPECT_EQ(c, a);
  t.Clear();
  EXPECT_EQ(t.Count(), 0u);
}

TEST(NodeRegistry, PairsAndSharedNetworkEntries) {
  NodeRegistry r;
  const uint8_t m1[6] = {0, 0, 0x0C, 1, 2, 3}, m2[6] = {0, 0, 0x0C, 1, 2, 4};
  const uint8_t bc[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const uint32_t a = r.RegisterNode(m1, 0x0A000001, {});
  EXPECT_EQ(r.RegisterNode(m1, 0x0A000001, {}), a);
  const uint32_t b = r.RegisterNode(m2, 0x0A000001, {});
  EXPECT_NE(a, b);
  EXPECT_EQ(r.NodeStatTable[a].NetNode, r.NodeStatTable[b].NetNode);
  EXPECT_EQ(r.RegisterNode(m1, 0, {}), 3u);
  EXPECT_EQ(r.RegisterNode(bc, 0, {}), 4u);
  EXPECT_EQ(r.NodeStatTable[4].NetNode, 0u);
  const uint32_t v6 = r.RegisterNode(m1, 0, "FE80::1");
  EXPECT_EQ(r.NodeTable[r.NodeStatTable[v6].NetNode].Name, "FE80::1");
  EXPECT_EQ(r.NodeCount(), 5u);  // two MACs, one IPv4, broadcast, one IPv6
}

TEST(NodeRegistry, SortOrdersAddressesAndKeepsPairsPointingRight) {
  NodeRegistry r;
  const uint8_t m1[6] = {0, 0, 0, 0, 0, 9}, m2[6] = {0, 0, 0, 0, 0, 1};
  const uint32_t p10 = r.RegisterNode(m1, 0x0A00000A, {});
  const uint32_t p2 = r.RegisterNode(m2, 0x0A000002, {});
  const uint32_t pv6 = r.RegisterNode(m2, 0, "2001::1");
  const uint32_t pmac = r.RegisterNode(m1, 0, {});
  r.SortNodes();
  ASSERT_EQ(r.NodeCount(), 5u);
  EXPECT_EQ(r.NodeTable[1].IPv4, 0x0A000002u);
  EXPECT_EQ(r.NodeTable[2].IPv4, 0x0A00000Au);
  EXPECT_EQ(r.NodeTable[3].Name, "2001::1");
  EXPECT_EQ(r.NodeTable[4].MacText, "00:00:00:00:00:01");
  EXPECT_EQ(r.NodeTable[5].MacText, "00:00:00:00:00:09");
  EXPECT_EQ(r.NodeTable[r.NodeStatTable[p10].NetNode].IPv4, 0x0A00000Au);
  EXPECT_EQ(r.NodeTable[r.NodeStatTable[p10].MacNode].MacText, "00:00:00:00:00:09");
  EXPECT_EQ(r.NodeTable[r.NodeStatTable[p2].MacNode].MacText, "00:00:00:00:00:01");
  EXPECT_EQ(r.NodeTable[r.NodeStatTable[pv6].NetNode].Name, "2001::1");
  EXPECT_EQ(r.NodeStatTable[pmac].NetNode, 0u);
  // Registering after the sort still finds the existing entries.
  EXPECT_EQ(r.RegisterNode(m1, 0x0A00000A, {}), p10);
  EXPECT_EQ(r.FirstNetworkPair("00:00:00:00:00:09"), p10);
}

TEST(NodeRegistry, MoreThan65535StationsStayDistinct) {
  NodeRegistry r;
  uint32_t last = 0;
  for (uint32_t i = 0; i < 70000; ++i) {
    const uint8_t mac[6] = {0,
                            1,
                            0,
                            static_cast<uint8_t>(i >> 16),
                            static_cast<uint8_t>(i >> 8),
                            static_cast<uint8_t>(i)};
    last = r.RegisterNode(mac, 0, {});
  }
  EXPECT_EQ(last, 70000u);
  EXPECT_EQ(r.NodeCount(), 70000u);
}

TEST(NodeRegistry, StationPairsStayTheSameThroughEveryRegistrationPath) {
  // Each MAC with two IPv4 addresses and each IPv4 address with two MACs:
  // a pair is found by both its addresses, never by one of them alone,
  // before and after the sort renumbers the entries and the caches of the
  // load are let go of.
  NodeRegistry r;
  auto mac = [](uint32_t i) {
    return std::array<uint8_t, 6>{0,
                                  0x1B,
                                  0x21,
                                  static_cast<uint8_t>(i >> 16),
                                  static_cast<uint8_t>(i >> 8),
                                  static_cast<uint8_t>(i)};
  };
  auto ip = [](uint32_t i, uint32_t k) { return 0x0A000000 | ((i + k) % 3000 + 1); };
  std::vector<uint32_t> pairs;
  for (uint32_t i = 0; i < 3000; ++i)
    for (uint32_t k = 0; k < 2; ++k) pairs.push_back(r.RegisterNode(mac(i).data(), ip(i, k), {}));
  ASSERT_EQ(r.NodeStatCount(), 6000u);
  ASSERT_EQ(r.NodeCount(), 6000u);  // 3000 MACs, 3000 IPv4 addresses
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < 3000; ++i)
      for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t p = r.RegisterNode(mac(i).data(), ip(i, k), {});
        ASSERT_EQ(p, pairs[2 * i + k]) << i << " " << k << " pass " << pass;
        EXPECT_EQ(r.NodeTable[r.NodeStatTable[p].NetNode].IPv4, ip(i, k));
        EXPECT_EQ(r.NodeTable[r.NodeStatTable[p].MacNode].MacText, FormatMAC(mac(i).data()));
      }
    EXPECT_EQ(r.NodeStatCount(), 6000u);
    r.SortNodes();
    r.ReleaseCaches();
  }
  // A known MAC with a new address is a new pair.
  EXPECT_EQ(r.RegisterNode(mac(7).data(), 0x0B000001, {}), 6001u);
}

// A load registers the stations a frame names (IPv4, IPv6, ARP, MACs
// alone last) a little after the frame: whatever the mix, they are
// numbered in the order the frames name them, every frame points at its
// own, and the last frame's come out of the load.
TEST(NodeRegistry, StationsAreNumberedAsTheFramesNameThem) {
  using test::Bytes;
  auto mac = [](int i) { return "02:00:00:00:00:0" + std::to_string(i); };
  auto frame = [&](int src, int dst, uint16_t type, const Bytes& packet) {
    return test::FrameBuilder().ether(mac(dst), mac(src), type).raw(packet).padTo(60).bytes();
  };
  const Bytes udp = test::UDPDatagram(1024, 2048, Bytes(4, 0));
  const std::vector<test::PcapFrame> frames = {
      {frame(1, 2, 0x0800, test::IPv4Packet(17, udp, "10.0.0.1", "10.0.0.2"))},
      {test::FrameBuilder()
           .ether("ff:ff:ff:ff:ff:ff", mac(3), 0x0806)
           .raw(test::ArpRequest(mac(3), "10.0.0.3", "10.0.0.9"))
           .padTo(60)
           .bytes()},
      {frame(4, 1, 0x9999, Bytes(46, 0))},
      {frame(5, 1, 0x86DD, test::IPv6Packet(17, udp, "2001:db8::5", "2001:db8::1"))},
      {frame(6, 2, 0x0800, test::IPv4Packet(17, udp, "10.0.0.6", "10.0.0.2"))},
  };
  test::Loaded l(test::PcapFile(frames));
  ASSERT_TRUE(l.ok);
  const CaptureSession& s = l.f.session;
  auto v6 = [](const char* text) { return FormatIPv6(test::IPv6Address(text).data()); };
  const std::vector<std::string> stations = {
      "10.0.0.1", "10.0.0.2",        "10.0.0.3", "FF:FF:FF:FF:FF:FF",
      FormatMAC(test::ParseMac(mac(4)).data()),  FormatMAC(test::ParseMac(mac(1)).data()),
      v6("2001:db8::5"), v6("2001:db8::1"), "10.0.0.6"};
  ASSERT_EQ(s.Nodes.NodeStatCount(), stations.size());
  for (uint32_t p = 1; p <= stations.size(); ++p) EXPECT_EQ(NodeText(s, p), stations[p - 1]) << p;
  const uint32_t ends[5][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 2}};
  for (uint32_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(s.FrameTable[n].SrcNode, ends[n - 1][0]) << "frame " << n;
    EXPECT_EQ(s.FrameTable[n].DstNode, ends[n - 1][1]) << "frame " << n;
  }
}

// A load naming more stations than a batch of the queue holds registers
// them beside the summary pass: still numbered in the order named.
TEST(NodeRegistry, ManyStationsAreNumberedAsTheFramesNameThem) {
  using test::Bytes;
  const Bytes udp = test::UDPDatagram(1024, 2048, Bytes(4, 0));
  auto ip = [](int i) { return "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1); };
  auto mac = [](int i) {
    char t[18];
    std::snprintf(t, sizeof t, "02:00:00:00:%02x:%02x", (i >> 8) & 0xFF, i & 0xFF);
    return std::string(t);
  };
  // Every sender new, every receiver met before; every seventh frame an
  // ARP request (to the broadcast MAC alone).
  constexpr int kFrames = 6000;
  auto arp = [](int i) { return i % 7 == 3; };
  std::vector<test::PcapFrame> frames;
  for (int i = 0; i < kFrames; ++i) {
    test::FrameBuilder b;
    if (arp(i))
      b.ether("ff:ff:ff:ff:ff:ff", mac(i), 0x0806).raw(test::ArpRequest(mac(i), ip(i), ip(i / 2)));
    else
      b.ether(mac(i / 2), mac(i), 0x0800).raw(test::IPv4Packet(17, udp, ip(i), ip(i / 2)));
    frames.push_back({b.padTo(60).bytes()});
  }
  test::Loaded l(test::PcapFile(frames));
  ASSERT_TRUE(l.ok);
  const CaptureSession& s = l.f.session;
  ASSERT_EQ(s.FrameCount, static_cast<uint32_t>(kFrames));
  uint32_t last = 0;  // stations are numbered as first named
  for (uint32_t n = 1; n <= s.FrameCount; ++n) {
    const int i = static_cast<int>(n) - 1;
    const FrameTabRec& f = s.FrameTable[n];
    ASSERT_EQ(NodeText(s, f.SrcNode), ip(i)) << "frame " << n;
    ASSERT_EQ(NodeText(s, f.DstNode), arp(i) ? "FF:FF:FF:FF:FF:FF" : ip(i / 2)) << "frame " << n;
    for (const uint32_t p : {f.SrcNode, f.DstNode}) {
      ASSERT_LE(p, last + 1) << "frame " << n;
      last = std::max(last, p);
    }
  }
  EXPECT_EQ(last, s.Nodes.NodeStatCount());
}

// With host names looked up, an address is annotated with its own entry's
// name, found through the index, whatever the entries' order.
TEST(NodeRegistry, HostNameAnnotatesItsAddress) {
  test::SessionFixture f;
  f.env.settings.LookupHostNames = true;
  NodeRegistry& r = f.session.Nodes;
  const auto mac = test::ParseMac("00:1b:21:00:00:01");
  for (uint32_t a : {0x0A000003u, 0x0A000001u, 0x0A000002u}) r.RegisterNode(mac.data(), a, {});
  r.SetHostName(r.FindIPv4(0x0A000002), "printer");
  SessionContext c(f.session, f.env);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(FormatIPv4(c, 0x0A000002, true), "10.0.0.2 (printer)") << pass;
    EXPECT_EQ(FormatIPv4(c, 0x0A000001, true), "10.0.0.1") << pass;
    EXPECT_EQ(FormatIPv4(c, 0x0A000009, true), "10.0.0.9") << pass;
    EXPECT_EQ(FormatIPv4(c, 0, true), "0.0.0.0") << pass;
    r.SortNodes();
  }
  f.env.settings.LookupHostNames = false;
  EXPECT_EQ(FormatIPv4(c, 0x0A000002, true), "10.0.0.2");
}

// Addresses that differ in every byte, in many places: the sort orders
// IPv4 entries by address, then names, then MACs by text, as comparing
// them one by one would, and every pair keeps its own addresses.
TEST(NodeRegistry, SortOrdersManyAddressesInEveryByte) {
  NodeRegistry r;
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed >> 16;
  };
  struct Named {
    std::array<uint8_t, 6> mac;
    uint32_t ipv4;
    std::string name;
    uint32_t pair;
  };
  std::vector<Named> named;
  for (int i = 0; i < 5000; ++i) {
    Named n;
    const uint64_t m = next();
    for (int b = 0; b < 6; ++b) n.mac[b] = static_cast<uint8_t>(m >> (8 * b));
    n.ipv4 = i % 4 == 3 ? 0 : static_cast<uint32_t>(next()) | 1;
    if (i % 4 == 3) n.name = "2001:DB8::" + std::to_string(next() % 100000);
    // Now and then a MAC or an address met before.
    if (i % 9 == 8) n.mac = named[static_cast<size_t>(i / 2)].mac;
    if (i % 11 == 10 && n.ipv4 != 0) n.ipv4 = named[static_cast<size_t>(i / 3)].ipv4 | 1;
    n.pair = r.RegisterNode(n.mac.data(), n.ipv4, n.name);
    named.push_back(n);
  }
  r.SortNodes();
  std::vector<std::tuple<int, uint32_t, std::string>> order;
  for (uint32_t i = 1; i <= r.NodeCount(); ++i) {
    const NodeEntryRec& e = r.NodeTable[i];
    if (e.IPv4 != 0)
      order.emplace_back(0, e.IPv4, "");
    else if (!e.Name.empty())
      order.emplace_back(1, 0, std::string(e.Name));
    else
      order.emplace_back(2, 0, std::string(e.MacText));
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
  for (const Named& n : named) {
    const NodeStatRec& p = r.NodeStatTable[n.pair];
    ASSERT_EQ(r.NodeTable[p.MacNode].MacText, FormatMAC(n.mac.data()));
    if (n.ipv4 != 0)
      ASSERT_EQ(r.NodeTable[p.NetNode].IPv4, n.ipv4);
    else
      ASSERT_EQ(r.NodeTable[p.NetNode].Name, n.name);
  }
}

TEST(NodeRegistry, SortOrdersNamesAsTexts) {
  // Names that agree in their first 16 bytes or more, that are prefixes of
  // each other, or hold bytes above 0x7F or zero bytes order as texts do.
  const std::vector<std::string> names = {
      "2001:DB8:0:1::F0:2E1", "2001:DB8:0:1::F0:2E",  "2001:DB8:0:1::F0:2E10", "2001:DB8::35AA",
      "2001:DB8::35A",        "FE80::1",              std::string("AB\0", 3),  "AB",
      "AB\x80",               "A",                    "2001:DB8:0:1::F0:2E0", "2001:DB8:0:1::"};
  NodeRegistry r;
  std::vector<uint32_t> pairs;
  for (const std::string& n : names) pairs.push_back(r.RegisterNode(nullptr, 0, n));
  r.SortNodes();
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(r.NodeCount(), sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(r.NodeTable[i + 1].Name, sorted[i]) << i;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(r.NodeTable[r.NodeStatTable[pairs[i]].NetNode].Name, names[i]);
    EXPECT_EQ(r.RegisterNode(nullptr, 0, names[i]), pairs[i]);
  }
}

TEST(NodeRegistry, AnIPv6AddressNamesTheStationItsTextNames) {
  // Registering by the address's bytes gives the pair that its text gives,
  // with and without a MAC, whichever comes first, and after the sort.
  NodeRegistry r;
  const uint8_t m1[6] = {0, 0x1B, 0x21, 0, 0, 1}, m2[6] = {0, 0x1B, 0x21, 0, 0, 2};
  uint8_t a[16] = {0x20, 0x01, 0x0D, 0xB8};
  uint8_t b[16] = {0x20, 0x01, 0x0D, 0xB8};
  a[15] = 1;
  b[15] = 1;
  b[7] = 1;  // differs from a in the first half only
  const uint32_t byText = r.RegisterNode(m1, 0, FormatIPv6(a));
  EXPECT_EQ(r.RegisterNodeIPv6(m1, a), byText);
  const uint32_t noMac = r.RegisterNodeIPv6(nullptr, a);
  EXPECT_NE(noMac, byText);
  EXPECT_EQ(r.RegisterNode(nullptr, 0, FormatIPv6(a)), noMac);
  const uint32_t other = r.RegisterNodeIPv6(m2, b);
  EXPECT_EQ(r.RegisterNode(m2, 0, FormatIPv6(b)), other);
  EXPECT_NE(r.RegisterNodeIPv6(m2, a), other);
  EXPECT_EQ(r.NodeTable[r.NodeStatTable[other].NetNode].Name, FormatIPv6(b));
  const uint32_t count = r.NodeStatCount();
  r.SortNodes();
  EXPECT_EQ(r.RegisterNodeIPv6(m1, a), byText);
  EXPECT_EQ(r.RegisterNodeIPv6(nullptr, a), noMac);
  EXPECT_EQ(r.RegisterNodeIPv6(m2, b), other);
  EXPECT_EQ(r.NodeStatCount(), count);
  r.Clear();
  EXPECT_EQ(r.RegisterNodeIPv6(m2, b), 1u);
}

TEST(GetProtocolColour, InnermostColouredProtocolWins) {
  test::SessionFixture fx;
  CaptureSession& s = fx.session;
  auto frameWith = [&](std::initializer_list<uint16_t> stack) {
    uint32_t p = 0;
    for (uint16_t id : stack) SetFrameProtocol(s.Paths, p, id);
    s.FrameTable.push_back({});
    s.FrameTable.back().Protocol = p;
    return ++s.FrameCount;
  };
  const uint32_t tcp = frameWith({ProtoEthernet, ProtoIPV4, ProtoTCP, ProtoHTTP});
  const uint32_t icmp = frameWith({ProtoEthernet, ProtoIPV4, ProtoICMP});
  const uint32_t unknown = frameWith({ProtoEthernet, ProtoUnknown});
  const uint32_t none = frameWith({ProtoEthernet});
  EXPECT_EQ(GetProtocolColour(s, tcp), 0xFF0000u);
  EXPECT_EQ(GetProtocolColour(s, icmp), 0x008000u);
  EXPECT_EQ(GetProtocolColour(s, unknown), 0x000080u);
  EXPECT_EQ(GetProtocolColour(s, none), 0u);
  EXPECT_EQ(GetProtocolColour(s, 99), 0u);
  fx.env.settings.ColourGrid = false;
  EXPECT_EQ(GetProtocolColour(s, tcp), 0u);
}

}  // namespace
}  // namespace kestle
