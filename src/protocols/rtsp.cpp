/*
 * Decodes RTSP. The summary only sets the protocol and adds "/RTSP". The tree first checks that
 * the segment starts with "RTSP/" or a known method word; if it does not, the whole segment is
 * "Data ()". A recognised segment is split into CR LF lines, each shown as it stands, then the
 * empty line as "CR/LF" and any bytes after it as the body.
 */
#include "protocols/rtsp.h"

#include <string_view>

#include "decode/context.h"
#include "decode/fields.h"
#include "decode/protocol_ids.h"
#include "decode/text_lines.h"

namespace kestle {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kMethods[] = {
    "DESCRIBE"sv, "GET_PARAMETER"sv, "OPTIONS"sv,       "PAUSE"sv, "PLAY"sv,
    "PING"sv,     "REDIRECT"sv,      "SET_PARAMETER"sv, "SETUP"sv, "TEARDOWN"sv};
constexpr std::string_view kVersion = "RTSP/"sv;
// Bytes read to recognise the start line (the longest method word).
constexpr size_t kStartMax = 13;

bool Recognised(const DecodeContext& c) {
  // Only the first kStartMax bytes are compared, enough for the longest method, "SET_PARAMETER".
  const std::string_view start = c.bytes(0, kStartMax);
  if (start.starts_with(kVersion)) return true;
  for (std::string_view m : kMethods)
    if (start.starts_with(m)) return true;
  return false;
}

}  // namespace

void RTSPSummary(DecodeContext& c) {
  c.AddDesc("/RTSP");
  c.SetProtocol(ProtoRTSP);
}

void RTSPTree(DecodeContext& c, DetailNode* parent) {
  const size_t n = c.PacketLen;
  // An empty segment adds nothing to the tree.
  if (n == 0) return;
  DetailNode* root = AddBranch(c, parent, "Real Time Streaming Protocol (RTSP)", 0, n);
  if (!Recognised(c)) {
    AddField(c, root, "Data ()", 0, n);
    return;
  }
  const TextHeader header = ReadTextHeader(c, 0, LineEnds::CrLf);
  for (const TextLine& line : header.Lines) AddTextLine(c, root, line);
  const TextLine& last = header.Last;
  if (header.Complete()) {
    AddField(c, root, "CR/LF", last.At, last.EndLength);
    // The body is shown only when bytes follow the empty line.
    if (last.Next() < n) AddField(c, root, "Data ()", last.Next(), n - last.Next());
  } else if (last.Length > 1) {
    // A line without its CR LF (the header continues in the next segment).
    AddTextLine(c, root, last);
  } else if (last.Length == 1) {
    // A single leftover byte is shown as data rather than as a text line.
    AddField(c, root, "Data ()", last.At, 1);
  }
}

}  // namespace kestle
