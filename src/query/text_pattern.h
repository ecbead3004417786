// The regular expressions of the display filter's `matches`: the
// ECMAScript syntax without back-references and look-arounds, matched
// letter case aside, in time proportional to the text's length times the
// pattern's size, whatever the pattern (a simulation of its automaton, so
// that no pattern typed into the filter bar can make a search run for
// ever or exhaust the stack).
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestle {

class TextPattern {
 public:
  // nullopt when the text is no pattern (or one too large to run:
  // nesting deeper than 100 groups, more than 20000 steps once the counted
  // repetitions are written out).
  static std::optional<TextPattern> Compile(std::string_view pattern);
  // Whether the pattern matches anywhere in the text.
  bool Search(std::string_view text) const;

 private:
  enum class Op : uint8_t { Set, Split, Jump, Begin, End, WordBoundary, NotWordBoundary, Match };
  struct Step {
    Op What = Op::Match;
    uint32_t A = 0;  // Set: index into sets_; Split, Jump: the target
    uint32_t B = 0;  // Split: the second target
  };
  friend class TextPatternParser;
  std::vector<Step> program_;
  std::vector<std::bitset<256>> sets_;
};

}  // namespace kestle
