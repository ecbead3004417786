/*
 * Writes a capture's frames as one JSON document. The constructor opens an object with the file
 * name and format and starts a "frames" array. Each WriteFrame appends one frame object, and End,
 * which the destructor also runs, closes the array and the object once. A frame carries its grid
 * cell texts, ports and times, plus, when given, the detail tree as nested node objects and the
 * bytes as hex. JsonString makes every text a JSON string literal: it passes well-formed UTF-8
 * through and turns each stray byte into U+FFFD.
 */
#include "output/json.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <ostream>

#include "engine/session.h"
#include "decode/text.h"
#include "decode/tree.h"
#include "output/detailview.h"
#include "output/fileinfo.h"
#include "output/grid.h"

namespace kestle {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  size_t n = 0;
  // The defaults admit any continuation byte. The lead bytes E0, ED, F0 and F4 narrow the second
  // byte's range: E0 9F BF, an overlong form of U+07FF, fails because lo becomes A0.
  uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Checked before any continuation byte is read, so a sequence cut off by the end of the text
  // counts as ill-formed and nothing past the end is touched.
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

void WriteNode(std::ostream& out, const DetailNode& n) {
  // When the line cannot be split, the label is the whole text and the value is JSON null.
  const std::optional<TreeTextParts> parts = SplitTreeLine(n.Text, n.LiteralFrom);
  out << "{\"text\":" << JsonString(n.Text)
      << ",\"label\":" << JsonString(parts ? parts->Label : n.Text)
      << ",\"value\":" << (parts ? JsonString(parts->Value) : std::string("null"))
      << ",\"offset\":" << n.Offset << ",\"length\":" << n.Length << ",\"children\":[";
  for (size_t i = 0; i < n.Children.size(); ++i) {
    if (i) out << ',';
    WriteNode(out, *n.Children[i]);
  }
  out << "]}";
}

// A port, or null for none (0: the frame has no port).
std::string PortValue(uint16_t port) { return port != 0 ? std::to_string(port) : "null"; }

// The frame's arrival as seconds since 1970 UTC: the table keeps local time,
// taken back by the zone offset in force then.
std::string TimestampValue(const FrameArrival& r) {
  const int64_t local = r.Seconds;
  // The bias is looked up twice: first at the local seconds taken as UTC, then at the guess this
  // gives, so that a frame near an offset change uses the offset in force at its own instant; with
  // a bias of -60 minutes, local 3600 gives UTC 0.
  const int64_t guess = local + 60 * int64_t{GetTimeZoneBias(static_cast<std::time_t>(local))};
  const int64_t utc = local + 60 * int64_t{GetTimeZoneBias(static_cast<std::time_t>(guess))};
  char text[40];
  std::snprintf(text, sizeof text, "%lld.%06u", static_cast<long long>(utc),
                static_cast<unsigned>(r.Micro % 1000000));
  return text;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string r;
  r.reserve(text.size() + 2);
  r += '"';
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          r += "\\\"";
          break;
        case '\\':
          r += "\\\\";
          break;
        case '\n':
          r += "\\n";
          break;
        case '\r':
          r += "\\r";
          break;
        case '\t':
          r += "\\t";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            r += buf;
          } else {
            r += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // A valid multi-byte sequence is copied whole and skipped as a unit; any other byte of 0x80 or
    // above advances by one.
    if (const size_t n = Utf8SequenceLength(text, i)) {
      r.append(text.substr(i, n));
      i += n;
    } else {
      // Replacing the byte keeps the output valid UTF-8 whatever the input holds.
      r += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    }
  }
  r += '"';
  return r;
}

JsonFrameWriter::JsonFrameWriter(std::ostream& out, const CaptureSession& s) : out_(out), s_(s) {
  out_ << "{\"file\":" << JsonString(s.FileName()) << ",\"format\":"
       << JsonString(FileTypeText(s.Format(), s.Input.PcapModified, s.Input.PcapNano))
       << ",\"frames\":[";
}

JsonFrameWriter::~JsonFrameWriter() { End(); }

void JsonFrameWriter::WriteFrame(uint32_t frame, const DetailTree* tree,
                                 std::span<const uint8_t> bytes) {
  // Frame numbers are 1-based. A number outside 1..FrameCount, or any frame after End, is dropped
  // without output.
  if (ended_ || frame < 1 || frame > s_.FrameCount) return;
  const FrameTabRec& r = s_.FrameTable[frame];
  // The first frame gets only a line break, and every later frame gets a comma before it.
  out_ << (first_ ? "\n" : ",\n");
  first_ = false;
  // The No. cell is written unquoted as a JSON number.
  out_ << "{\"no\":" << FrameCellText(s_, frame, 'A')
       << ",\"time\":" << JsonString(FrameCellText(s_, frame, 'B'))
       << ",\"timestamp\":" << TimestampValue(s_.Arrival(frame));
  char rel[32] = "null";
  // rel_time stays null when it is NaN or infinite, since JSON has no literal for those.
  if (std::isfinite(r.RelTime)) std::snprintf(rel, sizeof rel, "%.6f", r.RelTime);
  out_ << ",\"rel_time\":" << rel << ",\"length\":" << r.CapLen
       << ",\"source\":" << JsonString(FrameCellText(s_, frame, 'D'))
       << ",\"source_port\":" << PortValue(r.SrcPort)
       << ",\"dest\":" << JsonString(FrameCellText(s_, frame, 'F'))
       << ",\"dest_port\":" << PortValue(r.DstPort)
       << ",\"description\":" << JsonString(FrameCellText(s_, frame, 'H'))
       << ",\"protocol\":" << JsonString(FrameCellText(s_, frame, 'I'));
  if (tree) {
    out_ << ",\"tree\":[";
    for (size_t i = 0; i < tree->Roots.size(); ++i) {
      if (i) out_ << ',';
      WriteNode(out_, *tree->Roots[i]);
    }
    out_ << ']';
  }
  if (!bytes.empty()) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ << ",\"bytes\":\"";
    // Each byte becomes two lowercase hex digits, high nibble first: 0x3A becomes "3a".
    for (uint8_t b : bytes) out_ << kHex[b >> 4] << kHex[b & 15];
    out_ << '"';
  }
  out_ << '}';
}

void JsonFrameWriter::End() {
  if (ended_) return;
  ended_ = true;
  // With no frames the array closes directly as "[]".
  out_ << (first_ ? "]}\n" : "\n]}\n");
}

}  // namespace kestle
