// The frames of the small captures in tests/data/values (written by
// make-values.py there): per frame the Description, the Protocol column and
// tree lines that must be shown exactly, each a value that the independent
// decoder reads in the same bytes, and texts that must not be shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/context.h"
#include "engine/detail.h"
#include "output/grid.h"
#include "support/layer_fixture.h"
#include "support/session_fixture.h"

namespace kestle::test {

struct ValueFrame {
  uint32_t frame;
  std::string description;
  std::string protocol;                  // the Protocol column
  std::vector<std::string> lines;        // whole line texts the tree holds
  std::vector<std::string> absent = {};  // texts no line contains
};

// Each tree line's text without its indent; every line inside its parent,
// and no read past the layer unless `whole` is false.
inline std::vector<std::string> ValueTreeTexts(SessionFixture& fx, uint32_t n, bool whole = true) {
  SessionContext c(fx.session, fx.env);
  DetailTree tree(/*printMode=*/true);
  if (!BuildFrameTree(fx.session, c, tree, n)) return {"not read"};
  ExpectRangesNested(tree, fx.session.FrameTable[n].CapLen);
  if (whole) {
    EXPECT_FALSE(c.Truncated) << "frame " << n;
  }
  std::vector<std::string> lines;
  tree.Walk([&](const DetailNode& node, int) { lines.push_back(node.Text); });
  return lines;
}

inline void CheckValueFrame(SessionFixture& fx, const ValueFrame& k) {
  SCOPED_TRACE("frame " + std::to_string(k.frame));
  EXPECT_EQ(fx.session.Description(k.frame), k.description);
  EXPECT_EQ(FrameCellText(fx.session, k.frame, 'I'), k.protocol);
  const auto lines = ValueTreeTexts(fx, k.frame);
  for (const auto& want : k.lines) {
    bool found = false;
    for (const auto& l : lines) found = found || l == want;
    EXPECT_TRUE(found) << "no line \"" << want << "\"";
  }
  for (const auto& unwanted : k.absent)
    for (const auto& l : lines) EXPECT_EQ(l.find(unwanted), std::string::npos) << l;
}

// Opens tests/data/values/`name` and checks the frames.
inline void CheckValueCapture(const std::string& name, const std::vector<ValueFrame>& frames,
                              uint32_t frameCount) {
  SCOPED_TRACE(name);
  SessionFixture fx;
  ASSERT_TRUE(fx.Open(DataPath("values/" + name)));
  EXPECT_EQ(fx.session.FrameCount, frameCount);
  for (const auto& k : frames) CheckValueFrame(fx, k);
}

}  // namespace kestle::test
