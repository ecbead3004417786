#include "protocols/tcp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "capture/frame.h"
#include "decode/addresses.h"
#include "config/environment.h"
#include "config/port_table.h"
#include "decode/context.h"
#include "decode/dispatch.h"
#include "decode/fields.h"
#include "decode/frame_table.h"
#include "decode/protocol_ids.h"
#include "decode/text.h"
#include "decode/transport.h"

namespace kestle {

namespace {

constexpr FlagTabRec kTcpFlagLines[] = {
    {0x20, "Urgent: on", "Urgent: off"}, {0x10, "Ack: on", "Ack: off"},
    {0x08, "Push: on", "Push: off"},     {0x04, "Reset: on", "Reset: off"},
    {0x02, "Syn: on", "Syn: off"},       {0x01, "Fin: on", "Fin: off"}};

// The flags defined since: congestion window reduced and ECN-Echo in the
// flags byte, Accurate ECN in the lowest reserved bit before it.
constexpr FlagTabRec kEcnFlagLines[] = {
    {0x80, "Congestion Window Reduced: on", "Congestion Window Reduced: off"},
    {0x40, "ECN-Echo: on", "ECN-Echo: off"}};

struct FlagName {
  uint8_t Mask;
  const char* Summary;  // in the Description
  const char* Tree;     // on the Flags line
};
constexpr FlagName kTcpFlagNames[] = {{0x20, "URG", "Urg"}, {0x10, "ACK", "Ack"},
                                      {0x08, "PSH", "Psh"}, {0x04, "RST", "Rst"},
                                      {0x02, "SYN", "Syn"}, {0x01, "FIN", "Fin"}};

// The options by kind: the name that follows "Kind: N", the shortest
// option of the kind that is shown (its value included) and the value.
enum class OptionValue : uint8_t {
  None,
  Be16,
  Byte,
  TimeStamps,
  Sack,
  UserTimeout,
  Multipath,
  FastOpen,
  Bytes
};
struct TcpOptionRec {
  uint8_t Kind;
  const char* Name;
  size_t MinLength;  // 1: a single byte without a length
  OptionValue Value;
};
constexpr TcpOptionRec kTcpOptions[] = {{0, " End of Option List", 1, OptionValue::None},
                                        {1, " No Operation", 1, OptionValue::None},
                                        {2, " Maximum Segment Size - ", 4, OptionValue::Be16},
                                        {3, " Window Scale Factor - ", 3, OptionValue::Byte},
                                        {4, " SACK Permitted", 2, OptionValue::None},
                                        {5, "", 2, OptionValue::Sack},
                                        {6, " Echo", 2, OptionValue::Bytes},
                                        {7, " Echo Reply", 2, OptionValue::Bytes},
                                        {8, " Time Stamp: ", 10, OptionValue::TimeStamps},
                                        {19, " MD5 Signature", 2, OptionValue::Bytes},
                                        {28, " User Timeout - ", 4, OptionValue::UserTimeout},
                                        {29, " TCP Authentication", 2, OptionValue::Bytes},
                                        {30, " Multipath TCP", 3, OptionValue::Multipath},
                                        {34, " TCP Fast Open Cookie", 2, OptionValue::FastOpen},
                                        {253, " Experimental", 2, OptionValue::Bytes},
                                        {254, " Experimental", 2, OptionValue::Bytes}};

constexpr LookupTableRec kMultipathSubtypes[] = {
    {0, "Multipath Capable"}, {1, "Join Connection"}, {2, "Data Sequence Signal"},
    {3, "Add Address"},       {4, "Remove Address"},  {5, "Change Subflow Priority"},
    {6, "Fallback"},          {7, "Fast Close"},      {8, "Subflow Reset"},
    {15, "Private Use"}};

constexpr std::string_view kUnknownOption = " Unknown Option";

const TcpOptionRec* FindOption(uint8_t kind) {
  for (const auto& o : kTcpOptions)
    if (o.Kind == kind) return &o;
  return nullptr;
}

std::string OptionValueText(const DecodeContext& c, const TcpOptionRec& o, size_t at) {
  switch (o.Value) {
    case OptionValue::Be16:
      return std::to_string(c.be16(at + 2));
    case OptionValue::Byte:
      return std::to_string(c.u8(at + 2));
    case OptionValue::TimeStamps:
      return "TS Value " + std::to_string(c.be32(at + 2)) + " TS Echo Reply " +
             std::to_string(c.be32(at + 6));
    case OptionValue::UserTimeout: {
      const uint16_t v = c.be16(at + 2);
      return std::to_string(v & 0x7FFF) + ((v & 0x8000) ? " minutes" : " seconds");
    }
    case OptionValue::Multipath:
      return " - " + std::string(LookupCode(c.u8(at + 2) >> 4, kMultipathSubtypes, "Unknown"));
    case OptionValue::FastOpen:
      return c.u8(at + 1) == 2 ? " - Cookie Request" : " - Cookie";
    case OptionValue::None:
    case OptionValue::Sack:
    case OptionValue::Bytes:
      break;
  }
  return {};
}

constexpr size_t kMinHeader = 20;

// Header length in bytes; a data offset below 5 counts as 5, in the
// summary and the tree alike.
size_t HeaderLength(const DecodeContext& c) {
  return std::max(size_t{c.u8(12)} >> 4 << 2, kMinHeader);
}

// A decoder that state from earlier frames claims the segment for, else the
// port whose table entry picks the decoder first: the lower one.
uint16_t DecoderFor(const DecodeContext& c, uint16_t src, uint16_t dst) {
  if (const uint16_t claimed = ClaimedDecoder(c, Transport::TCP, src, dst)) return claimed;
  const PortTable& ports = c.Env.Ports;
  const uint16_t first = std::min(src, dst), second = std::max(src, dst);
  const uint16_t code = ports.PortDecoder(first);
  return code ? code : ports.PortDecoder(second);
}

// The first sequence number's base of the end that receives this segment,
// as the analysis of its session knows it (the number before the first
// seen, or a SYN's own); false when it is not known.
bool ReceiverBase(const DecodeContext& c, uint32_t& base) {
  if (c.Quoted || c.Ip.Version == 0) return false;
  const TcpState& st = c.States.Of<TcpState>(kSlotTcp);
  bool fromA = true;
  const uint32_t n = st.Connections.Number(c.Endpoint(c.Ip.Src, c.be16(0)),
                                           c.Endpoint(c.Ip.Dst, c.be16(2)), fromA);
  if (n == ConversationTable::kNone || n >= st.FirstSeq.size()) return false;
  // The receiver is the other end.
  const unsigned side = fromA ? 1 : 0;
  if (!(st.FirstSeq[n].Seen & (1u << side))) return false;
  base = st.FirstSeq[n].Seq[side];
  return true;
}

// The lines under an option of `len` bytes at `at` that its value needs.
void AddOptionValues(DecodeContext& c, DetailNode* item, const TcpOptionRec* option, size_t at,
                     size_t len) {
  const OptionValue value = option ? option->Value : OptionValue::Bytes;
  if (value == OptionValue::Sack) {
    uint32_t base = 0;
    const bool relative = ReceiverBase(c, base);
    for (size_t b = at + 2; b + 8 <= at + len; b += 8) {
      const uint32_t left = c.be32(b), right = c.be32(b + 4);
      auto edge = [&](uint32_t v) {
        return std::to_string(v) + (relative ? " (relative " + std::to_string(v - base) + ")" : "");
      };
      AddField(c, item, "Left Edge () - " + edge(left), b, 4);
      AddField(c, item, "Right Edge () - " + edge(right), b + 4, 4);
    }
  } else if (value == OptionValue::Multipath) {
    const uint8_t subtype = c.u8(at + 2) >> 4;
    AddField(c, item,
             "Subtype (4 bits) - " + std::to_string(subtype) + " (" +
                 std::string(LookupCode(subtype, kMultipathSubtypes, "Unknown")) + ")",
             at + 2, 1);
    if (subtype == 0) {
      AddField(c, item, "Version (4 bits) - " + std::to_string(c.u8(at + 2) & 0x0F), at + 2, 1);
      AddField(c, item, "Flags () - 0x" + Hex(c.u8(at + 3), 2), at + 3, 1);
      if (len >= 12) AddField(c, item, "Sender's Key () - " + HexBytesAt(c, at + 4, 8), at + 4, 8);
      if (len >= 20)
        AddField(c, item, "Receiver's Key () - " + HexBytesAt(c, at + 12, 8), at + 12, 8);
    } else if (len > 3) {
      AddField(c, item, "Data () - " + HexBytesAt(c, at + 3, len - 3), at + 3, len - 3);
    }
  } else if (value == OptionValue::FastOpen || value == OptionValue::Bytes) {
    AddField(c, item, "Length () - " + std::to_string(len), at + 1, 1);
    if (len > 2)
      AddField(c, item,
               std::string(value == OptionValue::FastOpen ? "Cookie () - " : "Data () - ") +
                   HexBytesAt(c, at + 2, len - 2),
               at + 2, len - 2);
  }
}

// The options after the fixed header, up to the header's end. An option is
// shown when all its bytes are there; one that is not (a length below 2,
// one past the header, one cut by the capture) ends the walk. An unknown
// kind is shown by its kind and length.
void AddOptions(DecodeContext& c, DetailNode* parent, size_t headerLen) {
  const size_t end = std::min(headerLen, size_t{c.PacketLen});
  for (size_t i = kMinHeader; i < end;) {
    const uint8_t kind = c.u8(i);
    const TcpOptionRec* option = FindOption(kind);
    std::string text = "Kind: " + std::to_string(kind);
    text += option ? std::string_view(option->Name) : kUnknownOption;
    if (option && option->MinLength == 1) {
      AddField(c, parent, text, i, 1);
      if (kind != 1) return;
      ++i;
      continue;
    }
    // A length that cannot be (below 2, past the header) ends the walk; an
    // unknown kind is shown by its kind then.
    const size_t len = i + 1 < end ? c.u8(i + 1) : 0;
    if (len < 2 || len > end - i) {
      if (!option) AddField(c, parent, text, i, 1);
      return;
    }
    // A value shorter than its kind's is not shown at all.
    if (option && len < option->MinLength) return;
    DetailNode* item = AddField(
        c, parent, text + (option ? OptionValueText(c, *option, i) : std::string()), i, len);
    AddOptionValues(c, item, option, i, len);
    i += len;
  }
}

void BuildTree(DecodeContext& c, DetailNode* parent) {
  const size_t headerLen = HeaderLength(c);
  DetailNode* top = AddBranch(c, parent, "TCP Header ()", 0, headerLen, TreeImage::Segment);
  // A short header is shown up to its last whole field.
  if (!AddPortFields(c, top, Transport::TCP)) return;
  const uint16_t src = c.SrcPort, dst = c.DstPort;
  AddField(c, top, "Sequence Number () - " + std::to_string(c.be32(4)), 4, 4);
  AddField(c, top, "Acknowledgement Number () - " + std::to_string(c.be32(8)), 8, 4);
  const unsigned dataOffset = c.u8(12) >> 4;
  AddField(c, top,
           "Header length (4 bits) - " + std::to_string(dataOffset) + " (" +
               std::to_string(dataOffset * 4) + ")" +
               (dataOffset * 4 < kMinHeader ? " Invalid Length" : ""),
           12, 1);
  // The reserved bits reach into the flags byte.
  if (!c.has(12, 2)) return;
  const uint16_t word = c.be16(12);
  AddField(c, top, "Reserved (6 bits) - 0x" + Hex((word >> 6) & 0x3F, 2), 12, 1);
  AddField(c, top, std::string("Accurate ECN (1 bit) - ") + ((word & 0x100) ? "on" : "off"), 12, 1);
  const uint8_t flags = word & 0x3F;
  std::string flagText = "Flags (6 bits) - 0x" + Hex(flags, 2);
  std::string words;
  for (const auto& f : kTcpFlagNames)
    if (flags & f.Mask) words += (words.empty() ? "" : " ") + std::string(f.Tree);
  if (!words.empty()) flagText += " (" + words + ")";
  DetailNode* flagLine = AddField(c, top, flagText, 13, 1, TreeImage::Flags);
  AddFlagNodes(c, flagLine, word & 0xFF, 1, kEcnFlagLines);
  AddFlagNodes(c, flagLine, flags, 1, kTcpFlagLines);
  AddField(c, top, "Window Size () - " + std::to_string(c.be16(14)), 14, 2);
  AddField(c, top, "Chcksum () - 0x" + Hex(c.be16(16), 2), 16, 2);
  AddField(c, top, "Urgent pointer () - 0x" + Hex(c.be16(18), 4), 18, 2);
  if (!c.has(0, kMinHeader)) return;
  if (headerLen > kMinHeader && c.PacketLen > kMinHeader)
    AddOptions(c, AddBranch(c, top, "Options ()", kMinHeader, headerLen - kMinHeader), headerLen);

  if (c.PacketLen <= headerLen) return;
  c.enter(headerLen);
  c.Carrier = Transport::TCP;
  PayloadTree(c, parent, DecoderFor(c, src, dst));
}

// What numbering a segment needs, read before its payload is decoded.
struct SegmentEnds {
  EndpointRec From, To;
  bool Stream;   // the segment belongs to a stream (not quoted in an ICMP error)
  bool Session;  // and to a session (sessions on, outside a tunnel, in the load)
  bool Entry;    // its session is the frame's (outside a tunnel, in the load)
  // The base of relative sequence numbers from this end: a SYN's own
  // number, else the one before the segment's (which reads as 1).
  uint32_t Base;
};

SegmentEnds EndsOf(const DecodeContext& c, uint16_t src, uint16_t dst) {
  const bool entry = !c.Tunnelled && c.Rec != nullptr;
  const uint32_t seq = c.be32(4);
  return {c.Endpoint(c.Ip.Src, src), c.Endpoint(c.Ip.Dst, dst), !c.Quoted && c.Ip.Version != 0,
          c.Set.BuildTCPSessions && entry, entry, (c.u8(13) & 0x02) ? seq : seq - 1};
}

// The frame's stream and session: one look-up of the connection serves
// both. With listeners the segment goes to them, the layer still at the
// TCP header; without, the look-up comes after the payload's decode, its
// slot asked of memory before it, so that the decode hides the wait. A
// frame belongs to its innermost transport's stream either way.
void NumberSegment(DecodeContext& c, const SegmentEnds& e) {
  if (!e.Stream && !e.Session) {
    if (e.Entry) c.Rec->TcpSession = 0;
    return;
  }
  TcpState& st = c.States.Of<TcpState>(kSlotTcp);
  const ConversationTable::Found found = st.Connections.Find(e.From, e.To, c.FrameNo, true);
  if (found.Number == ConversationTable::kNone) return;
  uint32_t& streamValue = found.Values[0];
  uint32_t& sessionValue = found.Values[1];
  if (e.Session) {
    // The table holds MaxTCPSessions + 1 sessions at most.
    const uint32_t capacity = std::min(uint32_t{c.Set.MaxTCPSessions} + 1, kTcpSessionCapacity);
    if (sessionValue == 0 && st.SessionCount() < capacity) {
      st.SessionStart.push_back(c.FrameNo);
      sessionValue = st.SessionCount();
    }
    c.Rec->TcpSession = sessionValue;
  } else if (e.Entry) {
    c.Rec->TcpSession = 0;
  }
  if (!e.Stream) return;
  if (streamValue == 0)
    streamValue = (st.Streams++ + 1) | (found.FromA ? TcpState::kStreamFromA : 0);
  const uint32_t number = (streamValue & ~TcpState::kStreamFromA) - 1;
  const bool streamFromA = (streamValue & TcpState::kStreamFromA) != 0;
  // Each end's first sequence number seen, for numbers relative to it.
  if (found.Number >= st.FirstSeq.size()) st.FirstSeq.resize(size_t{found.Number} + 1);
  TcpState::FirstSeqRec& first = st.FirstSeq[found.Number];
  const unsigned side = found.FromA ? 0 : 1;
  if (!(first.Seen & (1u << side))) {
    first.Seq[side] = e.Base;
    first.Seen |= static_cast<uint8_t>(1u << side);
  }
  if (!c.Tapped()) {
    // Numbered after the payload: an inner transport's stream stands.
    if (c.Stream.Kind() == StreamKind::None) c.SetStream(StreamKind::Tcp, number);
    return;
  }
  c.SetStream(StreamKind::Tcp, number);
  TcpSegmentTap t;
  t.Stream = number;
  t.Direction = found.FromA == streamFromA ? 0 : 1;
  t.Src = e.From;
  t.Dst = e.To;
  t.Seq = c.be32(4);
  t.Ack = c.be32(8);
  t.Flags = c.be16(12) & 0x0FFF;
  t.Window = c.be16(14);
  const size_t header = std::min(HeaderLength(c), size_t{c.PacketLen});
  t.HeaderLength = static_cast<uint32_t>(header);
  t.PayloadOffset = c.at(header);
  t.PayloadLength = static_cast<uint32_t>(c.PacketLen - header);
  c.Publish(t);
}

}  // namespace

std::unique_ptr<UnitState> MakeTcpState() { return std::make_unique<TcpState>(); }

const TcpState& TcpStateOf(const UnitStates& states) { return states.Of<TcpState>(kSlotTcp); }

void TCPSummary(DecodeContext& c) {
  c.AddDesc("/TCP");
  c.SetProtocol(ProtoTCP);
  // A header cut short records no ports: they are not there.
  if (!c.has(0, kMinHeader)) return;
  const uint16_t src = c.be16(0), dst = c.be16(2);
  RecordPorts(c, src, dst);
  const SegmentEnds ends = EndsOf(c, src, dst);
  const bool late = !c.Tapped();
  if (late)
    c.States.Of<TcpState>(kSlotTcp).Connections.Prefetch(ends.From, ends.To);
  else
    NumberSegment(c, ends);
  const uint8_t flags = c.u8(13) & 0x3F;
  if (flags) {
    c.AddDesc(" (");
    bool first = true;
    for (const auto& f : kTcpFlagNames) {
      if (!(flags & f.Mask)) continue;
      if (!first) c.AddDesc(" ");
      c.AddDesc(f.Summary);
      first = false;
    }
    c.AddDesc(")");
  }
  c.enter(std::min(HeaderLength(c), size_t{c.PacketLen}));
  c.Carrier = Transport::TCP;

  // No decoder for the port (or none built in): its description names the
  // payload, unless neither port has one.
  const PortTable& ports = c.Env.Ports;
  std::string_view text = ports.KnownDescription(PortTCP, std::min(src, dst));
  if (text.empty()) text = ports.KnownDescription(PortTCP, std::max(src, dst));
  PayloadSummary(c, DecoderFor(c, src, dst), text);
  if (late) NumberSegment(c, ends);
}

void TCPTree(DecodeContext& c, DetailNode* parent) { BuildTree(c, parent); }

}  // namespace kestle
