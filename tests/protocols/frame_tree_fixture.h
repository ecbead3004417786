// Whole Ethernet frames through the summary pass and the detail tree, for
// the link-layer carriers (PPPoE, PPP, GRE, MPLS, 802.1X): the Description,
// the stack, the grid's stations and ports, and the tree lines after the
// frame header as "offset+length text", every line checked to lie inside
// its parent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "decode/context.h"
#include "engine/detail.h"
#include "protocols/service_fixture.h"
#include "support/decode_fixture.h"
#include "support/layer_fixture.h"
#include "support/packets.h"

namespace kestle::test {

class FrameTreeFixture : public ::testing::Test {
 protected:
  DecodeFixture fx;

  static Bytes Ether(uint16_t type, const Bytes& payload) {
    return FrameBuilder()
        .ether("00:90:1a:a2:b3:c4", "00:26:5a:77:88:99", type)
        .raw(payload)
        .padTo(60);
  }

  void LoadFrames(const std::vector<Bytes>& frames) { ASSERT_TRUE(fx.Load(frames)); }
  std::string Desc(uint32_t n) const { return std::string(fx.session.Description(n)); }

  // The tree of frame n without the frame header and the Ethernet header
  // lines; `whole`: the frame
  // is well formed, so no read went past its layer.
  std::vector<std::string> Tree(uint32_t n, bool whole = true) {
    SessionContext c(fx.session, fx.env);
    DetailTree tree(/*printMode=*/true);
    if (!BuildFrameTree(fx.session, c, tree, n)) return {"not read"};
    ExpectRangesNested(tree, fx.session.FrameTable[n].CapLen);
    if (whole) {
      EXPECT_FALSE(c.Truncated) << "frame " << n;
    }
    std::vector<std::string> lines;
    bool header = false;
    tree.Walk([&](const DetailNode& d, int depth) {
      if (depth == 0) header = d.Image == TreeImage::Frame || d.Image == TreeImage::Link;
      if (!header)
        lines.push_back(std::string(static_cast<size_t>(2 * depth), ' ') +
                        std::to_string(d.Offset) + "+" + std::to_string(d.Length) + " " + d.Text);
    });
    return lines;
  }

  // The lines of `lines` from the first that starts (after its indent) with
  // `from` up to the next line at that line's depth or above.
  static std::vector<std::string> Branch(const std::vector<std::string>& lines,
                                         std::string_view from) {
    std::vector<std::string> out;
    size_t depth = 0;
    for (const auto& l : lines) {
      const size_t indent = l.find_first_not_of(' ');
      const std::string_view text = std::string_view(l).substr(l.find(' ', indent) + 1);
      if (out.empty()) {
        if (text.starts_with(from)) {
          depth = indent;
          out.push_back(l);
        }
      } else if (indent <= depth) {
        break;
      } else {
        out.push_back(l);
      }
    }
    return out;
  }

  // Every frame of the capture through the summary and the tree, which must
  // end cleanly (the sanitizers watch) with every line inside its parent.
  void DecodeAll() {
    for (uint32_t n = 1; n <= fx.session.FrameCount; ++n) {
      SCOPED_TRACE("frame " + std::to_string(n));
      EXPECT_NE(Tree(n, false), std::vector<std::string>{"not read"});
    }
  }
};

}  // namespace kestle::test
