/*
 * Tells HTTP requests and responses from other segments by the first word. It then lists the
 * header lines under a request or response branch and shows any bytes after the header as data.
 */
#include "protocols/http.h"

#include <string_view>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/protocol_ids.h"
#include "decode/text_lines.h"

namespace kestle {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kMethods[] = {"GET"sv,  "HEAD"sv,     "PUT"sv,
                                         "POST"sv, "M-SEARCH"sv, "NOTIFY"sv};
constexpr std::string_view kVersion = "HTTP/"sv;
// The first word is read up to its blank, within this many bytes.
constexpr size_t kFirstWordMax = 10;

enum class Start { Other, Request, Response };

Start StartOf(const DecodeContext& c) {
  // The word runs to the first blank within 10 bytes; with no blank, find gives npos and substr
  // keeps it all: "HTTP/1.1 200" is a response, "GET /a" a request, "GETX" neither.
  std::string_view word = c.bytes(0, kFirstWordMax);
  word = word.substr(0, word.find(' '));
  if (word.starts_with(kVersion)) return Start::Response;
  for (std::string_view m : kMethods)
    if (word == m) return Start::Request;
  return Start::Other;
}

}  // namespace

void HTTPSummary(DecodeContext& c) {
  c.AddDesc("/HTTP");
  c.SetProtocol(ProtoHTTP);
}

void SSDPSummary(DecodeContext& c) {
  c.AddDesc("/SSDP");
  c.SetProtocol(ProtoSSDP);
}

void HTTPTree(DecodeContext& c, DetailNode* parent) {
  const size_t n = c.PacketLen;
  if (n == 0) return;
  const Start start = StartOf(c);
  if (start == Start::Other) {
    AddField(c, parent, "Data ()", 0, n);
    return;
  }
  DetailNode* root =
      AddBranch(c, parent, start == Start::Response ? "HTTP Response ()" : "HTTP Request ()", 0, n);
  // A last line without its end (continued in the next segment) is not shown.
  const TextHeader header = ReadTextHeader(c, 0, LineEnds::CrOrLf);
  for (const TextLine& line : header.Lines) AddTextLine(c, root, line);
  // The body after a complete header goes under parent, beside the HTTP branch.
  if (header.Complete() && header.Last.Next() < n)
    AddField(c, parent, "Data ()", header.Last.Next(), n - header.Last.Next());
}

}  // namespace kestle
