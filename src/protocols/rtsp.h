// RTSP over TCP: "/RTSP" in the Description; the start line, the header
// lines as they stand in the message, the empty line and the body in the
// detail tree.
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

void RTSPSummary(DecodeContext& c);
// "Real Time Streaming Protocol (RTSP)": one line per header line, "CR/LF"
// for the empty line after them and "Data ()" for the body; a segment that
// starts with neither a version nor a method (interleaved data) is "Data ()".
void RTSPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
