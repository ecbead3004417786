// The lines of text protocols (HTTP, SSDP, SIP, RTSP): where a line lies and
// how it ends, the header lines of a message up to the empty line that ends
// them, and a header line as a tree line. Lines are text from the frame:
// they are shown as they stand, made safe, never rewritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/fields.h"

namespace kestle {

class DecodeContext;
struct DetailNode;

// What ends a line.
enum class LineEnds : uint8_t {
  CrLf,    // only CR LF; a CR or LF on its own is part of the line
  CrOrLf,  // CR LF, or a CR or LF on its own
};

// A line of the current layer.
struct TextLine {
  size_t At = 0;         // its first byte
  size_t Length = 0;     // its text, without the line end
  size_t EndLength = 0;  // its line end; 0: the line runs to the end of the layer
  bool Ended() const { return EndLength != 0; }
  bool Empty() const { return Length == 0; }
  // The line with its end.
  size_t Size() const { return Length + EndLength; }
  // Where the next line starts.
  size_t Next() const { return At + Length + EndLength; }
};

// The line from `at` up to its end or the end of the layer.
TextLine ReadTextLine(const DecodeContext& c, size_t at, LineEnds ends);

// The header of a text message: the lines from `at` up to the first empty
// line. Every line of Lines is ended and not empty. Last is what stopped the
// walk: the empty line that ends the header (Ended()), or the rest of the
// layer, a line without its end (maybe empty).
struct TextHeader {
  std::vector<TextLine> Lines;
  TextLine Last;
  // Whether an empty line ended the header.
  bool Complete() const { return Last.Ended(); }
};
TextHeader ReadTextHeader(const DecodeContext& c, size_t at, LineEnds ends);

// The line's text as it stands in the frame, made safe (SafeText).
std::string LineString(const DecodeContext& c, const TextLine& line);
// A line under `parent`: the program's `label`, then the line's text as a
// literal ("()" and " - " in it are kept), covering the line and its end.
DetailNode* AddTextLine(DecodeContext& c, DetailNode* parent, const TextLine& line,
                        std::string label = {});

}  // namespace kestle
