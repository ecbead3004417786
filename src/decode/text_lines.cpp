/*
 * Splits a layer's bytes into text lines and headers: ReadTextLine finds one line and its end, and
 * ReadTextHeader takes lines until a blank or unended one, which it keeps as Last.
 */
#include "decode/text_lines.h"

#include "decode/context.h"
#include "decode/text.h"

namespace kestle {

namespace {
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
}  // namespace

TextLine ReadTextLine(const DecodeContext& c, size_t at, LineEnds ends) {
  TextLine line;
  line.At = at;
  for (size_t p = at; p < c.PacketLen; ++p) {
    const uint8_t b = c.u8(p);
    // CR LF is one 2-byte end in either mode; a lone CR or LF ends a line only with CrOrLf.
    // Example: ab CR LF cd read from 0 gives length 2 and end 2.
    const bool crlf = b == kCR && p + 1 < c.PacketLen && c.u8(p + 1) == kLF;
    if (crlf || (ends == LineEnds::CrOrLf && (b == kCR || b == kLF))) {
      line.Length = p - at;
      line.EndLength = crlf ? 2 : 1;
      return line;
    }
  }
  // With no end before the packet's end, the line runs to it.
  line.Length = at < c.PacketLen ? c.PacketLen - at : 0;
  return line;
}

TextHeader ReadTextHeader(const DecodeContext& c, size_t at, LineEnds ends) {
  TextHeader header;
  // Every line taken has an end of at least one byte, so the walk moves on.
  for (TextLine line = ReadTextLine(c, at, ends);; line = ReadTextLine(c, line.Next(), ends)) {
    if (!line.Ended() || line.Empty()) {
      header.Last = line;
      return header;
    }
    header.Lines.push_back(line);
  }
}

std::string LineString(const DecodeContext& c, const TextLine& line) {
  return SafeText(c.bytes(line.At, line.Length));
}

DetailNode* AddTextLine(DecodeContext& c, DetailNode* parent, const TextLine& line,
                        std::string label) {
  return AddField(c, parent, std::move(label) + Literal(LineString(c, line)), line.At, line.Size());
}

}  // namespace kestle
