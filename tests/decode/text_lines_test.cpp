// The kit's line walk of text protocols: where lines end (CR LF only, or
// any of CR LF, CR, LF), the header up to its empty line, and header lines
// shown as the frame holds them.
#include "decode/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/environment.h"
#include "decode/context.h"
#include "engine/session.h"
#include "decode/tree.h"

namespace kestle {
namespace {

// A context whose layer is exactly `text`, 14 bytes into a frame.
struct TextLayer {
  Environment env;
  RecordingNotifier notes;
  CaptureSession s{env, notes};
  SessionContext c{s, env};
  explicit TextLayer(std::string_view text) {
    std::vector<uint8_t> frame(14, 0xEE);
    frame.insert(frame.end(), text.begin(), text.end());
    c.LoadFrame(frame.data(), static_cast<uint32_t>(frame.size()));
    c.enter(14);
  }
};

// Lines as "at+length+end".
std::string Shape(const TextLine& l) {
  return std::to_string(l.At) + "+" + std::to_string(l.Length) + "+" + std::to_string(l.EndLength);
}

TEST(TextLines, HeaderLinesAndWhatEndsThem) {
  struct Case {
    const char* name;
    std::string_view text;
    LineEnds ends;
    std::vector<std::string> lines;  // the header's whole lines
    std::string last;                // what stopped the walk
    bool complete;
  } cases[] = {
      {"CR LF lines and the empty line",
       "ab\r\nc\r\n\r\nbody",
       LineEnds::CrLf,
       {"0+2+2", "4+1+2"},
       "7+0+2",
       true},
      {"bare LF is text where only CR LF ends",
       "ab\ncd\r\n\r\n",
       LineEnds::CrLf,
       {"0+5+2"},
       "7+0+2",
       true},
      {"bare LF ends a line of one byte's end",
       "ab\ncd\n\n",
       LineEnds::CrOrLf,
       {"0+2+1", "3+2+1"},
       "6+0+1",
       true},
      {"a lone CR ends a line too",
       "ab\rcd\r\n\r\n",
       LineEnds::CrOrLf,
       {"0+2+1", "3+2+2"},
       "7+0+2",
       true},
      {"LF CR LF: a line, then the empty line",
       "ab\n\r\nx",
       LineEnds::CrOrLf,
       {"0+2+1"},
       "3+0+2",
       true},
      {"no empty line: the rest is the last line",
       "ab\r\ncd",
       LineEnds::CrLf,
       {"0+2+2"},
       "4+2+0",
       false},
      {"a CR at the very end is text where only CR LF ends",
       "ab\r",
       LineEnds::CrLf,
       {},
       "0+3+0",
       false},
      {"... and a line end otherwise", "ab\r", LineEnds::CrOrLf, {"0+2+1"}, "3+0+0", false},
      {"empty layer", "", LineEnds::CrOrLf, {}, "0+0+0", false},
      {"empty line first", "\r\nab", LineEnds::CrLf, {}, "0+0+2", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TextLayer l(k.text);
    const TextHeader h = ReadTextHeader(l.c, 0, k.ends);
    std::vector<std::string> lines;
    for (const auto& line : h.Lines) lines.push_back(Shape(line));
    EXPECT_EQ(lines, k.lines);
    EXPECT_EQ(Shape(h.Last), k.last);
    EXPECT_EQ(h.Complete(), k.complete);
    EXPECT_FALSE(l.c.Truncated);
  }
}

// A header line keeps its own "()" and " - " (they are not the program's
// placeholder and separator) and shows control bytes as ".".
TEST(TextLines, LinesAreShownAsTheFrameHoldsThem) {
  TextLayer l("Server: Apache (Unix) - x\x01\x7F\r\n");
  DetailTree tree(false);
  l.c.Tree = &tree;
  const TextLine line = ReadTextLine(l.c, 0, LineEnds::CrLf);
  DetailNode* root = tree.Add(nullptr, "root", 14, 29, TreeImage::Plain, kNotLiteral);
  AddTextLine(l.c, root, line, "Header: ");
  const DetailNode* item = AddTextLine(l.c, nullptr, line);
  ASSERT_EQ(root->Children.size(), 1u);
  EXPECT_EQ(root->Children[0]->Text, "Header: Server: Apache (Unix) - x..");
  EXPECT_EQ(item->Text, "Server: Apache (Unix) - x..");
  EXPECT_EQ(item->LiteralFrom, 0u);
  // The line and its CR LF.
  EXPECT_EQ(item->Offset, 14u);
  EXPECT_EQ(item->Length, 29u);
}

}  // namespace
}  // namespace kestle
