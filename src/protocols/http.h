// HTTP over TCP and SSDP over UDP: "/HTTP" or "/SSDP" in the Description;
// one tree for both, the start line and the header lines as they stand in
// the message, then the body as "Data ()".
#pragma once

namespace kestle {

class DecodeContext;
struct DetailNode;

void HTTPSummary(DecodeContext& c);
void SSDPSummary(DecodeContext& c);
// "HTTP Request ()" or "HTTP Response ()" with one line per header line; a
// segment that starts with no known method or version (a body continued)
// is "Data ()" only.
void HTTPTree(DecodeContext& c, DetailNode* parent);

}  // namespace kestle
