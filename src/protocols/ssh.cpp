/*
 * Recognises the identification line that an SSH peer sends first, and shows it. ReadBanner checks
 * and splits the line, and SSHBannerProves, SSHSummary and SSHTree each call it afresh, so all
 * three agree on what counts. The tree splits the line at the first '-' after "SSH-" into version
 * and software, and splits the software at its first blank into software and comments.
 */
#include "protocols/ssh.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "config/environment.h"
#include "config/port_table.h"
#include "decode/context.h"
#include "decode/fields.h"
#include "decode/text.h"

namespace kestle {

namespace {

constexpr size_t kMaxLine = 255;  // the identification line's limit, its end included

// The identification line without its end ("SSH-2.0-OpenSSH_9.2p1"), and
// the bytes it takes with its end; Length 0 when the layer holds none.
struct Banner {
  std::string_view Line;
  size_t Length = 0;
};

Banner ReadBanner(const DecodeContext& c, size_t at) {
  // A '\n' past the 255th byte is not found, so a longer line is not a banner.
  const std::string_view text = c.bytes(at, kMaxLine);
  const size_t end = text.find('\n');
  if (!text.starts_with("SSH-") || end == std::string_view::npos) return {};
  std::string_view line = text.substr(0, end);
  // A CR before the LF is dropped from Line but still counted in Length.
  if (line.ends_with('\r')) line.remove_suffix(1);
  // A version ("2.0", "1.99") and a software name after it.
  const size_t dash = line.find('-', 4);
  // Refuses a missing or empty version and an empty software part: "SSH--x" and "SSH-2.0-" both
  // fail.
  if (dash == std::string_view::npos || dash == 4 || dash + 1 >= line.size()) return {};
  for (const char ch : line.substr(4, dash - 4))
    if (!(ch == '.' || (ch >= '0' && ch <= '9'))) return {};
  return {line, end + 1};
}

}  // namespace

bool SSHBannerProves(const DecodeContext& c, size_t at) { return ReadBanner(c, at).Length != 0; }

void SSHSummary(DecodeContext& c) {
  c.AddDesc("/SSH");
  if (const uint16_t id = c.Env.Ports.PortProtocol(PortTCP, "SSH")) c.SetProtocol(id);
  const Banner b = ReadBanner(c, 0);
  if (b.Length == 0) return;
  c.AddDesc(" ");
  c.AddDesc(SafeText(b.Line));
}

void SSHTree(DecodeContext& c, DetailNode* parent) {
  const Banner b = ReadBanner(c, 0);
  if (b.Length == 0) {
    // Without a line, the data gets one Data line and no SSH branch.
    if (c.PacketLen != 0) AddField(c, parent, "Data ()", 0, c.PacketLen);
    return;
  }
  DetailNode* root = AddBranch(c, parent, "Secure Shell (SSH)", 0, c.PacketLen);
  DetailNode* line = AddField(c, root, "Protocol () - " + Literal(SafeText(b.Line)), 0, b.Length);
  const size_t dash = b.Line.find('-', 4);
  const std::string_view rest = b.Line.substr(dash + 1);
  const size_t blank = rest.find(' ');
  AddField(c, line, "Protocol Version () - " + Literal(std::string(b.Line.substr(4, dash - 4))), 4,
           dash - 4);
  AddField(c, line, "Software Version () - " + Literal(SafeText(rest.substr(0, blank))), dash + 1,
           std::min(rest.size(), blank));
  // For "SSH-2.0-Soft_1.0 extra" the dash is at 7 and the blank is at 8 within the rest, so the
  // comments start at 7 + 2 + 8 = 17 and take 5 bytes.
  if (blank != std::string_view::npos)
    AddField(c, line, "Comments () - " + Literal(SafeText(rest.substr(blank + 1))),
             dash + 2 + blank, rest.size() - blank - 1);
  if (b.Length < c.PacketLen) AddField(c, root, "Data ()", b.Length, c.PacketLen - b.Length);
}

}  // namespace kestle
