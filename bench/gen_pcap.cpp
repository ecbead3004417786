// Writes a large, realistic pcap file for the benchmarks: Ethernet frames of
// mixed sizes and protocols. Most frames belong to one of FLOWS flows between
// a client (one station per flow) and one of a pool of servers: HTTP and TLS
// over TCP (handshake, requests, full-size responses, closing), DNS queries
// and answers, NTP and RTP over UDP; some flows run over IPv6, some are
// tagged with an 802.1q VLAN. Between them come ARP requests, spanning-tree
// BPDUs and LLDP announcements. The output depends only on the arguments.
//   kestle-gen-pcap OUT.pcap [FRAMES] [FLOWS]   (defaults 1,000,000 and 32,000)
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Holds one frame's bytes, cleared by main before each frame; the big-endian writers serve network
// fields, the little-endian ones the pcap headers, and put16 patches a length written earlier as
// zero.
struct Writer {
  std::vector<uint8_t> b;
  void u8(uint8_t v) { b.push_back(v); }
  void be16(uint16_t v) {
    u8(static_cast<uint8_t>(v >> 8));
    u8(static_cast<uint8_t>(v));
  }
  void be32(uint32_t v) {
    be16(static_cast<uint16_t>(v >> 16));
    be16(static_cast<uint16_t>(v));
  }
  void le32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void le16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void text(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
  // Byte k is the low eight bits of (seed + 131k) >> 3, so seed 0 gives 0, 16, 32, 49.
  void fill(size_t n, uint32_t seed) {
    for (size_t k = 0; k < n; ++k) u8(static_cast<uint8_t>((seed + k * 131) >> 3));
  }
  void put16(size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
  }
  // Stations: 00:1B:21 and the station number (24 bits).
  void mac(uint32_t station) {
    u8(0x00);
    u8(0x1B);
    u8(0x21);
    u8(static_cast<uint8_t>(station >> 16));
    u8(static_cast<uint8_t>(station >> 8));
    u8(static_cast<uint8_t>(station));
  }
};

// Servers are stations kServerBase to kServerBase + 999; clients are 1 to FLOWS, which main keeps
// below kServerBase.
constexpr uint32_t kServers = 1000;
constexpr uint32_t kServerBase = 0xF00000;  // station numbers of the servers
constexpr uint32_t kSwitch = 0xFFFF00;      // the switch sending BPDUs and LLDP

uint32_t Ipv4Of(uint32_t station) {
  return station >= kServerBase ? 0xAC100000 | (station - kServerBase)  // 172.16/16
                                : 0x0A000000 | station;                 // 10/8
}

enum class Kind { Http, Tls, Dns, Ntp, Rtp };

// State kept between a flow's frames: step selects what TcpFrame or UdpFrame writes next, and cseq
// and sseq are each side's next TCP sequence number.
struct Flow {
  Kind kind;
  bool v6 = false;
  uint16_t vlan = 0;  // 0: untagged
  uint32_t client = 0, server = 0;
  uint16_t port = 0;  // the client's port
  uint32_t step = 0;  // frames of this flow so far
  uint32_t cseq = 0, sseq = 0;
  uint16_t rtpSeq = 0;
  uint32_t rtpTime = 0;
};

// Ethernet header (with a VLAN tag when asked) up to the EtherType.
void Ethernet(Writer& f, uint32_t dst, uint32_t src, uint16_t vlan, uint16_t type) {
  f.mac(dst);
  f.mac(src);
  if (vlan) {
    f.be16(0x8100);
    f.be16(vlan);
  }
  f.be16(type);
}

// Ones' complement sum of big-endian 16-bit words, with an odd last byte padded with zero and
// carries folded back in.
uint16_t Checksum(const uint8_t* p, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < n; i += 2) sum += (p[i] << 8) | p[i + 1];
  if (n & 1) sum += p[n - 1] << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// The network header of a flow's frame; returns where its length field lies
// so that it can be set once the payload is written.
size_t Network(Writer& f, const Flow& fl, bool toServer, uint8_t proto, uint16_t id) {
  const uint32_t src = toServer ? fl.client : fl.server, dst = toServer ? fl.server : fl.client;
  Ethernet(f, dst, src, fl.vlan, fl.v6 ? 0x86DD : 0x0800);
  if (fl.v6) {
    // IPv6 addresses are 2001:db8 with a second word of 1 for servers and 0 for clients, and the
    // station number last.
    f.be32(0x60000000);
    const size_t len = f.b.size();
    f.be16(0);
    f.u8(proto);
    f.u8(64);
    for (uint32_t s : {src, dst}) {
      f.be32(0x20010DB8);
      f.be32(s >= kServerBase ? 1 : 0);
      f.be32(0);
      f.be32(s);
    }
    return len;
  }
  // IPv4 header of 20 bytes with total length and checksum left zero for FinishNetwork, the frame
  // number as id and don't-fragment set.
  f.u8(0x45);
  f.u8(0);
  const size_t len = f.b.size();
  f.be16(0);
  f.be16(id);
  f.be16(0x4000);
  f.u8(64);
  f.u8(proto);
  f.be16(0);
  f.be32(Ipv4Of(src));
  f.be32(Ipv4Of(dst));
  return len;
}

// Sets the network header's length and, for IPv4, its checksum.
void FinishNetwork(Writer& f, const Flow& fl, size_t lenAt) {
  // The length field lies 2 bytes into an IPv4 header and 4 into IPv6, so call this only once the
  // payload is complete. IPv6 counts the payload after the 40-byte header, IPv4 the whole packet,
  // so an IPv4 SYN gets 40.
  const size_t start = fl.v6 ? lenAt - 4 : lenAt - 2;
  if (fl.v6) {
    f.put16(lenAt, static_cast<uint16_t>(f.b.size() - start - 40));
    return;
  }
  f.put16(lenAt, static_cast<uint16_t>(f.b.size() - start));
  f.put16(start + 10, Checksum(&f.b[start], 20));
}

std::string HostName(uint32_t server) {
  return "srv" + std::to_string(server - kServerBase) + ".example.com";
}

// Length-prefixed labels and a zero end: www3.srv42.example.com becomes 4 www3 5 srv42 7 example 3
// com 0.
void DnsName(Writer& f, const std::string& name) {
  size_t from = 0;
  while (from < name.size()) {
    size_t dot = name.find('.', from);
    if (dot == std::string::npos) dot = name.size();
    f.u8(static_cast<uint8_t>(dot - from));
    f.text(name.substr(from, dot - from));
    from = dot + 1;
  }
  f.u8(0);
}

// A TLS ClientHello with a server name.
void ClientHello(Writer& f, const std::string& host, uint32_t seed) {
  // Lengths start as zero and are patched at the end, each measured to the current end of b.
  const size_t rec = f.b.size();
  f.u8(0x16);
  f.be16(0x0301);
  f.be16(0);
  const size_t hs = f.b.size();
  f.u8(1);
  f.u8(0);
  f.be16(0);
  f.be16(0x0303);
  f.fill(32, seed);
  f.u8(0);
  f.be16(6);
  f.be16(0x1301);
  f.be16(0xC02F);
  f.be16(0x009C);
  f.u8(1);
  f.u8(0);
  const size_t ext = f.b.size();
  f.be16(0);
  f.be16(0);  // server_name
  // Extension data is the list length (2), the name type (1), the name length (2) and the name,
  // hence host + 5; the list itself holds host + 3.
  f.be16(static_cast<uint16_t>(host.size() + 5));
  f.be16(static_cast<uint16_t>(host.size() + 3));
  f.u8(0);
  f.be16(static_cast<uint16_t>(host.size()));
  f.text(host);
  // Each length excludes its own header: 2 bytes for the extensions, 4 for the handshake, 5 for
  // the record.
  f.put16(ext, static_cast<uint16_t>(f.b.size() - ext - 2));
  f.put16(hs + 2, static_cast<uint16_t>(f.b.size() - hs - 4));
  f.put16(rec + 3, static_cast<uint16_t>(f.b.size() - rec - 5));
}

void TlsRecord(Writer& f, uint8_t type, size_t n, uint32_t seed) {
  f.u8(type);
  f.be16(0x0303);
  f.be16(static_cast<uint16_t>(n));
  f.fill(n, seed);
}

// One frame per call in a 42-step cycle: after the handshake, multiples of 3 are client requests
// and the next two steps are server responses; step 40 (server) and step 41 (client) close with
// FIN/ACK and no payload.
void TcpFrame(Writer& f, Flow& fl, uint16_t id, std::mt19937& rng) {
  const uint32_t step = fl.step;
  // 0 SYN, 1 SYN/ACK, 2 ACK, then requests and responses, FIN after 40.
  const bool toServer = step == 0 || step == 2 || (step > 2 && step % 3 == 0) || step == 41;
  const uint16_t serverPort = fl.kind == Kind::Http ? 80 : 443;
  const size_t lenAt = Network(f, fl, toServer, 6, id);
  const size_t tcp = f.b.size();
  f.be16(toServer ? fl.port : serverPort);
  f.be16(toServer ? serverPort : fl.port);
  f.be32(toServer ? fl.cseq : fl.sseq);
  // Acknowledges the other side's next sequence number; the SYN carries 0.
  f.be32(step == 0 ? 0 : toServer ? fl.sseq : fl.cseq);
  f.u8(0x50);
  const uint8_t flags = step == 0    ? 0x02
                        : step == 1  ? 0x12
                        : step == 2  ? 0x10
                        : step >= 40 ? 0x11
                                     : 0x18;
  f.u8(flags);
  f.be16(64240);
  f.be16(0);
  f.be16(0);
  if (step > 2 && step < 40) {
    const std::string host = HostName(fl.server);
    const uint32_t seed = rng();
    if (fl.kind == Kind::Http) {
      if (toServer)
        f.text("GET /item/" + std::to_string(seed % 100000) + ".html HTTP/1.1\r\nHost: " + host +
               "\r\nUser-Agent: bench/1.0\r\nAccept: */*\r\n\r\n");
      else if (step % 3 == 1)
        f.text("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
               std::to_string(1000 + seed % 50000) + "\r\nServer: bench\r\n\r\n<html><body>");
      // Step % 3 == 1 carries the response headers and 1200 filler bytes, step % 3 == 2 a further
      // 1460.
      if (!toServer) f.fill(step % 3 == 1 ? 1200 : 1460, seed);
    } else if (step == 3) {
      // TLS: ClientHello at step 3, a 1200-byte handshake record from the server at step 4, then
      // application data of 80 to 479 bytes up and 1455 down.
      ClientHello(f, host, seed);
    } else if (step == 4) {
      TlsRecord(f, 0x16, 1200, seed);
    } else {
      TlsRecord(f, 0x17, toServer ? 80 + seed % 400 : 1455, seed);
    }
  }
  // The payload follows the 20-byte header; SYN or FIN takes one more sequence number, so a SYN
  // advances cseq by 1. Sequence numbers keep growing across cycles.
  const uint32_t sent = static_cast<uint32_t>(f.b.size() - tcp - 20) + ((flags & 0x03) ? 1 : 0);
  (toServer ? fl.cseq : fl.sseq) += sent;
  FinishNetwork(f, fl, lenAt);
  fl.step = step >= 41 ? 0 : step + 1;
  // A new cycle uses the next client port, wrapping from 65535 to 1024.
  if (fl.step == 0) fl.port = static_cast<uint16_t>(fl.port == 65535 ? 1024 : fl.port + 1);
}

void UdpFrame(Writer& f, Flow& fl, uint16_t id, std::mt19937& rng) {
  // RTP runs client to server only; DNS and NTP send the query on even steps and the answer on odd
  // ones.
  const bool toServer = fl.kind == Kind::Rtp || fl.step % 2 == 0;
  const uint16_t serverPort = fl.kind == Kind::Dns ? 53 : fl.kind == Kind::Ntp ? 123 : 5002;
  const size_t lenAt = Network(f, fl, toServer, 17, id);
  const size_t udp = f.b.size();
  f.be16(toServer ? fl.port : serverPort);
  f.be16(toServer ? serverPort : fl.port);
  f.be16(0);
  f.be16(0);
  const uint32_t seed = rng();
  if (fl.kind == Kind::Dns) {
    // Id step / 2 pairs each answer with its query: steps 0 and 1 share id 0.
    f.be16(static_cast<uint16_t>(fl.step / 2));
    f.be16(toServer ? 0x0100 : 0x8180);
    f.be16(1);
    f.be16(toServer ? 0 : 1);
    f.be16(0);
    f.be16(0);
    DnsName(f, "www" + std::to_string(seed % 50) + "." + HostName(fl.server));
    f.be16(1);
    f.be16(1);
    if (!toServer) {
      // Answer name as a pointer to offset 12, the question's name, then type A, class IN, TTL 300
      // and the server's IPv4 address.
      f.be16(0xC00C);
      f.be16(1);
      f.be16(1);
      f.be32(300);
      f.be16(4);
      f.be32(Ipv4Of(fl.server));
    }
  } else if (fl.kind == Kind::Ntp) {
    // Version 4 with mode 3 (client) or 4 (server); answers add stratum 2, root delay, dispersion
    // and reference id.
    f.u8(toServer ? 0x23 : 0x24);
    f.u8(toServer ? 0 : 2);
    f.u8(6);
    f.u8(0xEC);
    f.be32(toServer ? 0 : 0x00000200);
    f.be32(toServer ? 0 : 0x00000400);
    f.be32(toServer ? 0 : 0xC0000201);
    for (int k = 0; k < 4; ++k) {
      f.be32(0xE9000000 + fl.step * 16 + seed % 7);
      f.be32(seed);
    }
  } else {
    // RTP version 2 with no padding, extension or contributing sources, and payload type 0.
    f.u8(0x80);
    f.u8(0);
    f.be16(fl.rtpSeq++);
    f.be32(fl.rtpTime += 160);
    f.be32(0x5A000000 | fl.client);
    f.fill(160, seed);
  }
  f.put16(udp + 4, static_cast<uint16_t>(f.b.size() - udp));
  FinishNetwork(f, fl, lenAt);
  ++fl.step;
}

void Arp(Writer& f, uint32_t src, uint32_t dst) {
  // Needs an empty b: the next line turns the first three bytes of 00:1B:21:FF:FF:FF into FF,
  // giving the broadcast address.
  f.mac(0xFFFFFF);  // broadcast
  f.b[0] = f.b[1] = f.b[2] = 0xFF;
  f.mac(src);
  f.be16(0x0806);
  f.be16(1);
  f.be16(0x0800);
  f.u8(6);
  f.u8(4);
  f.be16(1);
  f.mac(src);
  f.be32(Ipv4Of(src));
  for (int k = 0; k < 6; ++k) f.u8(0);
  f.be32(Ipv4Of(dst));
}

// The 38 in place of an EtherType is the 802.3 length: 3 LLC bytes (0x42, 0x42, 0x03) plus the
// 35-byte BPDU. Timers are in 1/256 s: max age 20, hello 2, forward delay 15.
void Bpdu(Writer& f, uint32_t port) {
  const uint8_t dst[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
  f.b.insert(f.b.end(), dst, dst + 6);
  f.mac(kSwitch + port % 48);
  f.be16(38);
  f.u8(0x42);
  f.u8(0x42);
  f.u8(0x03);
  f.be16(0);
  f.u8(0);
  f.u8(0);
  f.u8(0);
  f.be16(0x8000);
  f.mac(kSwitch);
  f.be32(4);
  f.be16(0x8000);
  f.mac(kSwitch);
  f.be16(static_cast<uint16_t>(0x8000 + port % 48));
  f.be16(0);
  f.be16(20 * 256);
  f.be16(2 * 256);
  f.be16(15 * 256);
}

void Lldp(Writer& f, uint32_t port) {
  const uint8_t dst[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
  f.b.insert(f.b.end(), dst, dst + 6);
  f.mac(kSwitch + port % 48);
  f.be16(0x88CC);
  // TLV header: type in the top 7 bits, length in the low 9, counting the subtype byte when
  // subtype >= 0; tlv(2, ge-0/0/5, 5) gives length 9 and header 0x0409.
  auto tlv = [&f](int type, const std::string& value, int subtype) {
    const size_t n = value.size() + (subtype >= 0 ? 1 : 0);
    f.be16(static_cast<uint16_t>(type << 9 | n));
    if (subtype >= 0) f.u8(static_cast<uint8_t>(subtype));
    f.text(value);
  };
  tlv(1, std::string("\x00\x1B\x21\xFF\xFF\x00", 6), 4);
  tlv(2, "ge-0/0/" + std::to_string(port % 48), 5);
  tlv(3, std::string("\x00\x78", 2), -1);
  tlv(4, "uplink " + std::to_string(port % 48), -1);
  tlv(5, "switch1.example.com", -1);
  f.be16(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.pcap [FRAMES] [FLOWS]\n", argv[0]);
    return 2;
  }
  const long frames = argc > 2 ? std::atol(argv[2]) : 1000000;
  const long flowCount = argc > 3 ? std::atol(argv[3]) : 32000;
  if (frames < 0 || flowCount < 1 || flowCount >= static_cast<long>(kServerBase)) {
    std::fprintf(stderr, "FLOWS must lie between 1 and %u\n", kServerBase - 1);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  // A 1 MiB stdio buffer; it outlives the fclose below, as setvbuf requires.
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  Writer h;
  // Little-endian pcap header: magic, version 2.4, zone and accuracy 0, snapshot length 65535,
  // link type 1 (Ethernet); its 24 bytes start the count in bytes.
  h.le32(0xA1B2C3D4);
  h.le16(2);
  h.le16(4);
  h.le32(0);
  h.le32(0);
  h.le32(65535);
  h.le32(1);
  std::fwrite(h.b.data(), 1, h.b.size(), out);

  std::mt19937 rng(12345);
  std::vector<Flow> flows(static_cast<size_t>(flowCount));
  for (size_t i = 0; i < flows.size(); ++i) {
    Flow& fl = flows[i];
    // Multiplying by a large odd constant and shifting spreads i over 0 to 99; the thresholds give
    // roughly 40% HTTP, 35% TLS, 15% DNS, 5% NTP and 5% RTP flows.
    const uint32_t pick = static_cast<uint32_t>(i * 2654435761u >> 7) % 100;
    fl.kind = pick < 40   ? Kind::Http
              : pick < 75 ? Kind::Tls
              : pick < 90 ? Kind::Dns
              : pick < 95 ? Kind::Ntp
                          : Kind::Rtp;
    // Flows 7, 17, 27 and on use IPv6, and flows 3, 13, 23 and on carry VLAN 100 + i % 50 (flow
    // 13: VLAN 113), so no flow has both.
    fl.v6 = i % 10 == 7;
    fl.vlan = i % 10 == 3 ? static_cast<uint16_t>(100 + i % 50) : 0;
    fl.client = static_cast<uint32_t>(i + 1);
    fl.server = kServerBase + static_cast<uint32_t>(i % kServers);
    fl.port = static_cast<uint16_t>(1024 + (i * 7919) % 60000);
  }

  uint32_t sec = 1700000000, usec = 0;
  Writer f;
  uint64_t bytes = 24;
  for (long i = 0; i < frames; ++i) {
    f.b.clear();
    // Per 1000 rolls: 12 ARP, 5 BPDU, 3 LLDP, and 980 frames of a uniformly picked flow, each
    // advancing that flow one step.
    const uint32_t roll = rng() % 1000;
    const uint16_t id = static_cast<uint16_t>(i);
    if (roll < 12) {
      Arp(f, 1 + rng() % static_cast<uint32_t>(flowCount), kServerBase + rng() % kServers);
    } else if (roll < 17) {
      Bpdu(f, static_cast<uint32_t>(i));
    } else if (roll < 20) {
      Lldp(f, static_cast<uint32_t>(i));
    } else {
      Flow& fl = flows[rng() % flows.size()];
      if (fl.kind == Kind::Http || fl.kind == Kind::Tls)
        TcpFrame(f, fl, id, rng);
      else
        UdpFrame(f, fl, id, rng);
    }
    while (f.b.size() < 60) f.u8(0);
    // The frame, padded to the 60-byte minimum without FCS after its network lengths were set, is
    // stamped 50 to 1049 microseconds after the previous one, with overflowing microseconds
    // carried into seconds.
    usec += 50 + rng() % 1000;
    sec += usec / 1000000;
    usec %= 1000000;
    Writer rec;
    rec.le32(sec);
    rec.le32(usec);
    rec.le32(static_cast<uint32_t>(f.b.size()));
    rec.le32(static_cast<uint32_t>(f.b.size()));
    std::fwrite(rec.b.data(), 1, rec.b.size(), out);
    std::fwrite(f.b.data(), 1, f.b.size(), out);
    bytes += rec.b.size() + f.b.size();
  }
  // fclose flushes the buffer, so a late write failure shows here.
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%ld frames, %ld flows, %llu bytes written to %s\n", frames, flowCount,
              static_cast<unsigned long long>(bytes), argv[1]);
  return 0;
}
