/*
 * Rebuilds one TCP or UDP stream for Follow Stream and renders it as text. FollowStream collects
 * the frames sharing the start frame's stream number. It walks each one again with a FrameWalker
 * whose tap feeds a SegmentCatcher, and assigns each segment to node 0 or 1 by comparing its ends
 * with those of the stream's first frame. UDP payloads go straight into the output chunks. TCP
 * segments pass through TcpAssembler, which orders bytes by sequence number, drops repeated bytes
 * and adds gap chunks for bytes that were never captured. ChunkText and FollowText then format the
 * chunks per node as ASCII, EBCDIC, hex or raw.
 */
#include "output/follow_stream.h"

#include <algorithm>
#include <array>
#include <map>

#include "decode/addresses.h"
#include "decode/context.h"
#include "decode/protocol_ids.h"
#include "engine/session.h"
#include "engine/summary.h"
#include "decode/taps.h"
#include "output/hexdump.h"

namespace kestle {

namespace {

// The standard FIN, SYN and ACK bits of the TCP flags byte.
constexpr uint8_t kTcpFin = 0x01, kTcpSyn = 0x02, kTcpAck = 0x10;

// What the units published of one frame's segment or datagram: its ends,
// the TCP header values and the payload.
struct Segment {
  uint8_t Version = 0;
  std::array<uint8_t, 16> Src{}, Dst{};
  uint16_t SrcPort = 0, DstPort = 0;
  uint32_t Seq = 0, Ack = 0;
  uint8_t Flags = 0;
  std::string Payload;
};

// Keeps the innermost segment (or datagram) a frame's walk publishes.
class SegmentCatcher final : public TapListener {
 public:
  // tcp chooses which tap is listened to. Segments of the other transport are ignored.
  explicit SegmentCatcher(bool tcp) : tcp_(tcp) {}
  void Reset() {
    found_ = false;
    seg_ = Segment{};
  }
  bool Found() const { return found_; }
  Segment& Take() { return seg_; }

  // Each call overwrites the one before, so the segment published last in a walk is the one kept.
  void TcpSegment(const DecodeContext& c, const TcpSegmentTap& t) override {
    if (!tcp_) return;
    Catch(c, t.Src, t.Dst, t.PayloadOffset, t.PayloadLength);
    seg_.Seq = t.Seq;
    seg_.Ack = t.Ack;
    // Only the low 8 flag bits are kept, which hold the FIN, SYN and ACK bits used here.
    seg_.Flags = static_cast<uint8_t>(t.Flags & 0xFF);
  }
  void UdpDatagram(const DecodeContext& c, const UdpDatagramTap& t) override {
    if (!tcp_) Catch(c, t.Src, t.Dst, t.PayloadOffset, t.PayloadLength);
  }

 private:
  void Catch(const DecodeContext& c, const EndpointRec& src, const EndpointRec& dst,
             uint32_t offset, uint32_t length) {
    found_ = true;
    // Starting from an empty Segment means no field of an earlier catch survives.
    seg_ = Segment{};
    seg_.Version = src.Version;
    seg_.Src = src.Addr;
    seg_.Dst = dst.Addr;
    seg_.SrcPort = src.Port;
    seg_.DstPort = dst.Port;
    // The payload as the frame holds it, never past its bytes.
    if (offset <= c.FrameLen)
      seg_.Payload.assign(reinterpret_cast<const char*>(c.PacketBuf) + offset,
                          std::min<size_t>(length, c.FrameLen - offset));
  }
  bool tcp_;
  bool found_ = false;
  Segment seg_;
};

// Version 4 reads the first four bytes in network order. Any other version is shown as IPv6 in
// brackets.
std::string EndText(uint8_t version, const std::array<uint8_t, 16>& a, uint16_t port) {
  if (version == 4) {
    const uint32_t v =
        (uint32_t{a[0]} << 24) | (uint32_t{a[1]} << 16) | (uint32_t{a[2]} << 8) | a[3];
    return FormatIPv4(v) + ":" + std::to_string(port);
  }
  return "[" + FormatIPv6(a.data()) + "]:" + std::to_string(port);
}

std::string AddressText(uint8_t version, const std::array<uint8_t, 16>& a) {
  const std::string end = EndText(version, a, 0);
  // rfind finds the port's colon, since IPv6 text has colons of its own. For version 6 the
  // brackets are then removed, so "[::1]:0" becomes "::1".
  const std::string addr = end.substr(0, end.rfind(':'));
  return version == 6 ? addr.substr(1, addr.size() - 2) : addr;
}

// One direction of a TCP stream being put together.
struct TcpDirection {
  bool Started = false;
  uint32_t Base = 0;                            // the sequence number of the first byte
  uint64_t Next = 0;                            // bytes put in place so far
  std::multimap<int64_t, StreamChunk> Pending;  // by position, waiting for the bytes before them

  // The position of a sequence number near the bytes put in place.
  int64_t PositionOf(uint32_t seq) const {
    // The signed 32-bit difference from the next expected sequence number survives wraparound.
    // Example: Base 4294967290 and Next 10 expect seq 4. Seq 20 then maps to position 26, and seq
    // 0 maps to position 6.
    return static_cast<int64_t>(Next) +
           static_cast<int32_t>(seq - static_cast<uint32_t>(Base + Next));
  }
};

class TcpAssembler {
 public:
  explicit TcpAssembler(FollowedStream& out) : out_(out) {}

  void Add(uint8_t node, uint32_t frame, Segment& seg) {
    // The other end acknowledges bytes after a hole: the hole's bytes
    // reached it but not the capture. What it acknowledges came before
    // what it sends now.
    TcpDirection& peer = dirs_[1 - node];
    // Checked before this segment is added, so the peer's bytes, closed up with a gap chunk, are
    // output ahead of this node's new bytes.
    if ((seg.Flags & kTcpAck) && peer.Started && !peer.Pending.empty() &&
        peer.PositionOf(seg.Ack) >= peer.Pending.begin()->first)
      Gap(static_cast<uint8_t>(1 - node));
    TcpDirection& d = dirs_[node];
    uint32_t seq = seg.Seq;
    // A SYN uses one sequence number, so data starts at Seq + 1. Only the first SYN sets Base, and
    // a repeated SYN leaves it alone.
    if (seg.Flags & kTcpSyn) {
      if (!d.Started) {
        d.Started = true;
        d.Base = seg.Seq + 1;
      }
      seq = seg.Seq + 1;
    }
    if (!seg.Payload.empty()) {
      // With no SYN seen, the first data segment sets Base, so the stream starts at that byte.
      if (!d.Started) {
        d.Started = true;
        d.Base = seq;
      }
      const int64_t pos = d.PositionOf(seq);
      StreamChunk c;
      c.Node = node;
      c.Frame = frame;
      c.Bytes = std::move(seg.Payload);
      // The multimap keeps segments that share a position, and Drain throws away whichever ends up
      // wholly before Next.
      d.Pending.emplace(pos, std::move(c));
      Drain(node);
    }
  }

  // Every segment still waiting: the bytes before it never came.
  void Finish() {
    // Each Gap call releases at least the first pending chunk, so the loop ends.
    for (uint8_t node = 0; node < 2; ++node)
      while (!dirs_[node].Pending.empty()) Gap(node);
  }

 private:
  void Drain(uint8_t node) {
    TcpDirection& d = dirs_[node];
    // Takes the lowest pending chunk while it starts at or before Next, dropping chunks already
    // covered and trimming overlaps. Example: Next 100 and a 30-byte chunk at 90 lose 10 bytes,
    // output 20, and leave Next at 120.
    while (!d.Pending.empty() && d.Pending.begin()->first <= static_cast<int64_t>(d.Next)) {
      auto it = d.Pending.begin();
      const int64_t pos = it->first;
      StreamChunk c = std::move(it->second);
      d.Pending.erase(it);
      const int64_t end = pos + static_cast<int64_t>(c.Bytes.size());
      if (end <= static_cast<int64_t>(d.Next)) continue;  // bytes already in place
      c.Bytes.erase(0, static_cast<size_t>(static_cast<int64_t>(d.Next) - pos));
      d.Next = static_cast<uint64_t>(end);
      out_.Bytes[node] += c.Bytes.size();
      out_.Chunks.push_back(std::move(c));
    }
  }
  // Emits a Missing chunk for the bytes between Next and the first pending chunk, credited to that
  // chunk's frame and capped at UINT32_MAX. It then jumps Next forward, so Drain can release that
  // chunk.
  void Gap(uint8_t node) {
    TcpDirection& d = dirs_[node];
    if (d.Pending.empty()) return;
    const int64_t first = d.Pending.begin()->first;
    if (first > static_cast<int64_t>(d.Next)) {
      StreamChunk gap;
      gap.Node = node;
      gap.Frame = d.Pending.begin()->second.Frame;
      gap.Missing = static_cast<uint32_t>(
          std::min<int64_t>(first - static_cast<int64_t>(d.Next), UINT32_MAX));
      out_.Chunks.push_back(gap);
      d.Next = static_cast<uint64_t>(first);
    }
    Drain(node);
  }

  FollowedStream& out_;
  TcpDirection dirs_[2];
};

}  // namespace

bool FollowStream(CaptureSession& s, StreamTransport transport, uint32_t frame, FollowedStream& out,
                  std::string& error) {
  // The error is preset and cleared only once the stream's first frame gives a segment, so every
  // earlier false return leaves it set.
  out = {};
  out.Transport = transport;
  const bool tcp = transport == StreamTransport::Tcp;
  error = tcp ? followmsg::kNotTcp : followmsg::kNotUdp;
  if (frame < 1 || frame > s.FrameCount) return false;
  // The frames of the stream are those the transport unit numbered so.
  const FrameStreamRef stream = s.StreamOf(frame);
  // Frames belong to the stream when their stream Value equals this frame's. A frame of the other
  // transport fails here.
  if (stream.Kind() != (tcp ? StreamKind::Tcp : StreamKind::Udp)) return false;
  // UDP has no session number, so for UDP, and for TCP frames with session 0, the filter text
  // spells out both ends.
  const uint32_t session = tcp ? s.FrameTable[frame].TcpSession : 0;
  std::vector<uint32_t> frames;
  for (uint32_t n = 1; n <= s.FrameCount; ++n)
    if (s.StreamOf(n).Value == stream.Value) frames.push_back(n);

  TapSet taps;
  SegmentCatcher catcher(tcp);
  taps.Add(&catcher);
  FrameWalker walker(s, taps);
  // Walks a frame; false when it carries no such segment.
  auto walk = [&](uint32_t n, Segment& seg) {
    catcher.Reset();
    if (!walker.Walk(n) || !catcher.Found()) return false;
    seg = std::move(catcher.Take());
    return true;
  };

  Segment ends;
  // frames always holds at least the chosen frame. The ends come from the stream's first frame,
  // not the chosen one.
  if (!walk(frames.front(), ends)) return false;
  error.clear();
  // Node 0 is the sender of the stream's first frame.
  auto nodeOf = [&](const Segment& seg) -> int {
    // Node 0 matches the first frame's direction exactly and node 1 matches it reversed. Segments
    // matching neither way give -1.
    if (seg.Version == ends.Version && seg.Src == ends.Src && seg.SrcPort == ends.SrcPort &&
        seg.Dst == ends.Dst && seg.DstPort == ends.DstPort)
      return 0;
    if (seg.Version == ends.Version && seg.Src == ends.Dst && seg.SrcPort == ends.DstPort &&
        seg.Dst == ends.Src && seg.DstPort == ends.SrcPort)
      return 1;
    return -1;
  };

  out.Session = session;
  out.Ends[0] = EndText(ends.Version, ends.Src, ends.SrcPort);
  out.Ends[1] = EndText(ends.Version, ends.Dst, ends.DstPort);
  const std::string t = tcp ? "tcp" : "udp";
  if (session != 0) {
    out.FilterText = "tcp.session == " + std::to_string(session);
  } else {
    const std::string A = AddressText(ends.Version, ends.Src),
                      B = AddressText(ends.Version, ends.Dst);
    const std::string P = std::to_string(ends.SrcPort), Q = std::to_string(ends.DstPort);
    out.FilterText = t + " and ((ip.src == " + A + " and srcport == " + P + " and ip.dst == " + B +
                     " and dstport == " + Q + ") or (ip.src == " + B + " and srcport == " + Q +
                     " and ip.dst == " + A + " and dstport == " + P + "))";
  }

  TcpAssembler tcpStream(out);
  for (uint32_t n : frames) {
    Segment seg;
    // Frames with no caught segment, or with ends matching neither node, are left out of
    // FrameNumbers and the frame counts.
    if (!walk(n, seg)) continue;
    const int node = nodeOf(seg);
    if (node < 0) continue;
    out.FrameNumbers.push_back(n);
    ++out.Frames[node];
    if (tcp) {
      tcpStream.Add(static_cast<uint8_t>(node), n, seg);
    } else if (!seg.Payload.empty()) {
      out.Bytes[node] += seg.Payload.size();
      out.Chunks.push_back({static_cast<uint8_t>(node), n, std::move(seg.Payload), 0});
    }
  }
  if (tcp) tcpStream.Finish();
  return true;
}

// Accepts "tcp,N" or "udp,N" in all lower or all upper case. N must be 1 to 9 digits and not zero,
// and 9 digits cannot overflow 32 bits. For example, "TCP,42" gives Tcp and frame 42.
bool ParseFollowSpec(std::string_view text, StreamTransport& transport, uint32_t& frame) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view kind = text.substr(0, comma), number = text.substr(comma + 1);
  if (kind == "tcp" || kind == "TCP")
    transport = StreamTransport::Tcp;
  else if (kind == "udp" || kind == "UDP")
    transport = StreamTransport::Udp;
  else
    return false;
  if (number.empty() || number.size() > 9) return false;
  uint32_t v = 0;
  for (char ch : number) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + static_cast<uint32_t>(ch - '0');
  }
  if (v == 0) return false;
  frame = v;
  return true;
}

// Only these exact lowercase words are accepted, and out is left untouched otherwise.
bool ParseFollowFormat(std::string_view text, FollowFormat& out) {
  if (text == "ascii")
    out = FollowFormat::Ascii;
  else if (text == "hex")
    out = FollowFormat::Hex;
  else if (text == "raw")
    out = FollowFormat::Raw;
  else if (text == "ebcdic")
    out = FollowFormat::Ebcdic;
  else
    return false;
  return true;
}

std::string MissingBytesText(uint32_t n) { return "[" + std::to_string(n) + " bytes missing]"; }

std::string ChunkText(const StreamChunk& chunk, FollowFormat format, uint64_t nodeOffset) {
  // A gap is shown as the same one-line marker in every format.
  if (chunk.Missing != 0) return MissingBytesText(chunk.Missing) + "\n";
  const auto* p = reinterpret_cast<const uint8_t*>(chunk.Bytes.data());
  const size_t n = chunk.Bytes.size();
  std::string out;
  switch (format) {
    case FollowFormat::Ascii:
    case FollowFormat::Ebcdic: {
      const bool ebcdic = format == FollowFormat::Ebcdic;
      out.reserve(n + 1);
      for (size_t i = 0; i < n; ++i) {
        const uint8_t b = ebcdic ? EbcdicToAscii[p[i]] : p[i];
        // EBCDIC bytes are translated first. Newlines are kept, and any other byte outside
        // printable ASCII becomes '.'.
        out += b == '\n' ? '\n' : (b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
      }
      // Every chunk ends with a newline, so the next chunk, or node 1's indent, starts on a fresh
      // line.
      if (out.empty() || out.back() != '\n') out += '\n';
      return out;
    }
    case FollowFormat::Hex: {
      for (size_t at = 0; at < n; at += 16) {
        const std::span<const uint8_t> line(p + at, std::min<size_t>(16, n - at));
        // nodeOffset + at gives each hex line its byte offset within that node's shown bytes.
        out += DumpLine(static_cast<uint32_t>(nodeOffset + at), line);
        out += '\n';
      }
      return out;
    }
    case FollowFormat::Raw: {
      // Two lowercase hex digits per byte with no separators, and one newline per chunk.
      static const char* kDigits = "0123456789abcdef";
      out.reserve(2 * n + 1);
      for (size_t i = 0; i < n; ++i) {
        out += kDigits[p[i] >> 4];
        out += kDigits[p[i] & 15];
      }
      out += '\n';
      return out;
    }
  }
  return out;
}

namespace {

bool NodeShown(FollowNodes nodes, uint8_t node) {
  // Node0 shows only node 0. Any value other than Both or Node0 shows only node 1.
  return nodes == FollowNodes::Both || (nodes == FollowNodes::Node0 ? node == 0 : node == 1);
}

}  // namespace

std::string FollowText(const FollowedStream& stream, FollowFormat format, FollowNodes nodes) {
  const std::string rule(67, '=');
  const bool tcp = stream.Transport == StreamTransport::Tcp;
  std::string out = rule + "\n";
  out += tcp ? "Follow TCP Stream\n" : "Follow UDP Stream\n";
  out += "Filter: " + stream.FilterText + "\n";
  for (int node = 0; node < 2; ++node)
    out += "Node " + std::to_string(node) + ": " + stream.Ends[node] + " (" +
           std::to_string(stream.Frames[node]) + " frames, " + std::to_string(stream.Bytes[node]) +
           " bytes)\n";
  // Each node's offset advances by the bytes of its shown chunks. Gap chunks hold no bytes, so
  // they do not move it.
  uint64_t offsets[2] = {};
  for (const StreamChunk& c : stream.Chunks) {
    if (!NodeShown(nodes, c.Node)) continue;
    std::string text = ChunkText(c, format, offsets[c.Node]);
    offsets[c.Node] += c.Bytes.size();
    if (c.Node == 1) {
      // Node 1's lines are indented.
      std::string indented;
      size_t from = 0;
      // A tab goes before every line of the chunk, including a last line with no newline.
      while (from < text.size()) {
        const size_t nl = text.find('\n', from);
        const size_t end = nl == std::string::npos ? text.size() : nl + 1;
        indented += '\t';
        indented.append(text, from, end - from);
        from = end;
      }
      text = std::move(indented);
    }
    out += text;
  }
  out += rule + "\n";
  return out;
}

// Only real bytes are joined, in chunk order. Gap chunks add nothing, so holes close up.
std::string ShownStreamBytes(const FollowedStream& stream, FollowNodes nodes) {
  std::string out;
  for (const StreamChunk& c : stream.Chunks)
    if (NodeShown(nodes, c.Node)) out += c.Bytes;
  return out;
}

}  // namespace kestle
