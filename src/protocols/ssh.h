// SSH's identification line ("SSH-2.0-..."), the first bytes each side of a
// connection sends: "/SSH" and the line in the Description, the line's
// parts in the detail tree. What follows it is encrypted or binary and is
// not decoded.
#pragma once

#include <cstddef>

namespace kestle {

class DecodeContext;
struct DetailNode;

// "/SSH SSH-2.0-OpenSSH_9.2p1" and the protocol the port table names SSH.
void SSHSummary(DecodeContext& c);
// "Secure Shell (SSH)" with the protocol version and the software.
void SSHTree(DecodeContext& c, DetailNode* parent);
// Whether the layer starts with an identification line: "SSH-", a version,
// "-", and the line's end within its first 255 bytes.
bool SSHBannerProves(const DecodeContext& c, size_t at);

}  // namespace kestle
