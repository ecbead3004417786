/*
 * Compiles a small regular-expression language into a list of steps over 256-byte sets, then
 * answers whether it matches anywhere in a text. The parser builds a tree of Nodes by recursive
 * descent, and Emit flattens that tree into split and jump steps. Search runs every alive step
 * side by side, one text byte at a time. Literals, escapes and classes are made case-insensitive
 * through BothCases. Nesting depth, counts in braces and program size are capped, and Compile
 * returns nullopt for anything it refuses.
 */
#include "query/text_pattern.h"

#include <memory>
#include <string>

namespace kestle {

namespace {

using ByteSet = std::bitset<256>;

// Limits on group nesting, program steps and the numbers inside braces; kUnbounded marks a missing
// upper count.
constexpr size_t kMaxDepth = 100;
constexpr size_t kMaxSteps = 20000;
constexpr uint32_t kMaxCount = 1000;  // {n,m}
constexpr uint32_t kUnbounded = UINT32_MAX;

// Only ASCII letters, digits and '_' count, both for \b and \B in Search and for refusing letter
// escapes.
bool IsWordByte(uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

ByteSet Range(uint8_t from, uint8_t to) {
  ByteSet s;
  for (unsigned b = from; b <= to; ++b) s.set(b);
  return s;
}

ByteSet Digits() { return Range('0', '9'); }
ByteSet WordBytes() {
  ByteSet s = Range('a', 'z') | Range('A', 'Z') | Digits();
  s.set('_');
  return s;
}
ByteSet Blanks() {
  ByteSet s;
  for (const int b : {' ', '\t', '\n', '\v', '\f', '\r', '\xA0'}) s.set(static_cast<uint8_t>(b));
  return s;
}

// Letters match whatever their case.
ByteSet BothCases(ByteSet s) {
  // b - 32 is the upper-case form of b, so {'G'} becomes {'G','g'}.
  for (unsigned b = 'a'; b <= 'z'; ++b)
    if (s.test(b) || s.test(b - 32)) s.set(b).set(b - 32);
  return s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The parsed pattern.
struct Node {
  enum class Kind : uint8_t {
    Empty,
    Set,
    Begin,
    End,
    WordBoundary,
    NotWordBoundary,
    Concat,
    Alt,
    Repeat
  };
  Kind What = Kind::Empty;
  ByteSet Bytes;
  std::vector<std::unique_ptr<Node>> Parts;  // Concat, Alt; Repeat: the one repeated
  // Used only by Repeat; Max is kUnbounded for '*', '+' and "{n,}".
  uint32_t Min = 0, Max = 0;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr Make(Node::Kind k) {
  auto n = std::make_unique<Node>();
  n->What = k;
  return n;
}

}  // namespace

class TextPatternParser {
 public:
  explicit TextPatternParser(std::string_view text) : t_(text) {}

  std::optional<TextPattern> Run() {
    NodePtr root = Alternation(0);
    // The whole text must be consumed: "a)" stops at the ')' with at_ 1, so it is refused. An
    // empty pattern emits only Match and so matches every text.
    if (!root || at_ != t_.size()) return std::nullopt;
    TextPattern p;
    if (!Emit(*root, p) || !Add(p, {TextPattern::Op::Match}) || p.program_.size() > kMaxSteps)
      return std::nullopt;
    return p;
  }

 private:
  bool More() const { return at_ < t_.size(); }
  char Peek() const { return t_[at_]; }

  // depth counts nested groups; each '(' adds one.
  NodePtr Alternation(size_t depth) {
    if (depth > kMaxDepth) return nullptr;
    NodePtr first = Sequence(depth);
    if (!first) return nullptr;
    // A single branch is returned bare, without an Alt around it.
    if (!More() || Peek() != '|') return first;
    NodePtr alt = Make(Node::Kind::Alt);
    alt->Parts.push_back(std::move(first));
    while (More() && Peek() == '|') {
      ++at_;
      NodePtr next = Sequence(depth);
      if (!next) return nullptr;
      alt->Parts.push_back(std::move(next));
    }
    return alt;
  }

  // Stops at '|' or ')' and leaves them to the caller. "a|" or "()" yield an empty Concat, which
  // emits nothing and matches the empty string.
  NodePtr Sequence(size_t depth) {
    NodePtr seq = Make(Node::Kind::Concat);
    while (More() && Peek() != '|' && Peek() != ')') {
      NodePtr atom = Atom(depth);
      if (!atom) return nullptr;
      // One quantifier at most: "a**" is no pattern.
      if (More() && (Peek() == '*' || Peek() == '+' || Peek() == '?' || Peek() == '{')) {
        uint32_t min = 0, max = 0;
        const char q = Peek();
        if (q == '*') {
          min = 0, max = kUnbounded;
        } else if (q == '+') {
          min = 1, max = kUnbounded;
        } else if (q == '?') {
          min = 0, max = 1;
        } else {
          if (!Counts(min, max)) return nullptr;
          --at_;  // Counts stops after '}'; the common step below passes it
        }
        ++at_;
        if (More() && Peek() == '?') ++at_;  // lazy: the same matches
        if (atom->What == Node::Kind::Begin || atom->What == Node::Kind::End ||
            atom->What == Node::Kind::WordBoundary || atom->What == Node::Kind::NotWordBoundary)
          return nullptr;  // an assertion cannot be repeated
        NodePtr rep = Make(Node::Kind::Repeat);
        rep->Min = min, rep->Max = max;
        rep->Parts.push_back(std::move(atom));
        atom = std::move(rep);
      }
      seq->Parts.push_back(std::move(atom));
    }
    return seq;
  }

  // "{n}", "{n,}" or "{n,m}" at at_; leaves at_ after the '}'.
  bool Counts(uint32_t& min, uint32_t& max) {
    // Skips the '{'. "{3}" gives 3..3, "{2,}" gives 2..unbounded and "{2,5}" gives 2..5; "{5,2}"
    // fails the min > max test.
    ++at_;
    if (!Number(min)) return false;
    max = min;
    if (More() && Peek() == ',') {
      ++at_;
      max = kUnbounded;
      // A ',' directly followed by '}' keeps max unbounded.
      if (More() && Peek() != '}' && !Number(max)) return false;
    }
    if (!More() || Peek() != '}' || min > max) return false;
    ++at_;
    return true;
  }

  bool Number(uint32_t& out) {
    const size_t from = at_;
    out = 0;
    while (More() && Peek() >= '0' && Peek() <= '9') {
      out = out * 10 + static_cast<uint32_t>(Peek() - '0');
      // Checked after each digit, so the value fails at most one digit past 1000 and cannot
      // overflow; "{1001}" is refused.
      if (out > kMaxCount) return false;
      ++at_;
    }
    return at_ > from;
  }

  NodePtr Atom(size_t depth) {
    const char c = Peek();
    ++at_;
    switch (c) {
      case '(': {
        // Only "(?:" is accepted after "(?". Groups capture nothing, so the inner node is returned
        // directly.
        if (More() && Peek() == '?') {
          if (at_ + 1 < t_.size() && t_[at_ + 1] == ':') {
            at_ += 2;
          } else {
            return nullptr;  // look-arounds are not supported
          }
        }
        NodePtr inner = Alternation(depth + 1);
        if (!inner || !More() || Peek() != ')') return nullptr;
        ++at_;
        return inner;
      }
      case '^':
        return Make(Node::Kind::Begin);
      case '$':
        return Make(Node::Kind::End);
      case '.': {
        NodePtr n = Make(Node::Kind::Set);
        n->Bytes.set();
        n->Bytes.reset('\n').reset('\r');
        return n;
      }
      case '[':
        return Class();
      case '\\':
        return Escape();
      // A quantifier with nothing before it, as in "*a" or "a|+b", is refused.
      case '*':
      case '+':
      case '?':
      case '{':
      case ')':
        return nullptr;
      default:
        // ']' and '}' outside a class are plain literals.
        return Literal(static_cast<uint8_t>(c));
    }
  }

  static NodePtr Literal(uint8_t b) {
    NodePtr n = Make(Node::Kind::Set);
    n->Bytes.set(b);
    n->Bytes = BothCases(n->Bytes);
    return n;
  }

  // The byte or class an escape outside a class stands for.
  NodePtr Escape() {
    // A trailing backslash is refused.
    if (!More()) return nullptr;
    const char c = Peek();
    if (c == 'b') return ++at_, Make(Node::Kind::WordBoundary);
    if (c == 'B') return ++at_, Make(Node::Kind::NotWordBoundary);
    ByteSet s;
    if (!ClassEscape(s, false)) return nullptr;
    NodePtr n = Make(Node::Kind::Set);
    n->Bytes = BothCases(s);
    return n;
  }

  // An escape after the backslash, as a set of bytes. Back-references
  // (\1..\9) are not supported.
  bool ClassEscape(ByteSet& s, bool inClass) {
    const char c = Peek();
    ++at_;
    switch (c) {
      case 'd':
        s = Digits();
        return true;
      case 'D':
        s = ~Digits();
        return true;
      case 'w':
        s = WordBytes();
        return true;
      case 'W':
        s = ~WordBytes();
        return true;
      case 's':
        s = Blanks();
        return true;
      case 'S':
        s = ~Blanks();
        return true;
      case 'n':
        s.set('\n');
        return true;
      case 'r':
        s.set('\r');
        return true;
      case 't':
        s.set('\t');
        return true;
      case 'f':
        s.set('\f');
        return true;
      case 'v':
        s.set('\v');
        return true;
      case 'b':
        if (!inClass) return false;
        s.set('\b');
        return true;
      case '0':
        s.set(0);
        return true;
      // Exactly two hex digits must follow, so "\x4" at the end of the text fails.
      case 'x': {
        if (at_ + 2 > t_.size()) return false;
        const int hi = HexValue(t_[at_]), lo = HexValue(t_[at_ + 1]);
        if (hi < 0 || lo < 0) return false;
        at_ += 2;
        s.set(static_cast<size_t>(hi * 16 + lo));
        return true;
      }
      case 'c': {
        // X % 32 gives the same control byte for both cases: 'J' (74) and 'j' (106) both give 10.
        if (!More() || !((Peek() >= 'a' && Peek() <= 'z') || (Peek() >= 'A' && Peek() <= 'Z')))
          return false;
        s.set(static_cast<size_t>(Peek() % 32));
        ++at_;
        return true;
      }
      default:
        // Punctuation stands for itself, so "\." is a literal dot.
        if (IsWordByte(static_cast<uint8_t>(c))) return false;  // \1, \u, \k...: not supported
        s.set(static_cast<uint8_t>(c));
        return true;
    }
  }

  // A ']' straight after '[' or "[^" closes the class: "[]" matches nothing and "[^]" matches
  // every byte.
  NodePtr Class() {
    bool negated = false;
    if (More() && Peek() == '^') negated = true, ++at_;
    ByteSet s;
    while (true) {
      if (!More()) return nullptr;
      if (Peek() == ']') {
        ++at_;
        break;
      }
      int from = -1;
      ByteSet one;
      if (!ClassItem(one, from)) return nullptr;
      // A range needs a single-byte start and a '-' that is not last. "[a-]" holds 'a' and '-'; in
      // "[\d-z]" the \d covers ten bytes, so '-' and 'z' are taken literally.
      if (from >= 0 && at_ + 1 < t_.size() && Peek() == '-' && t_[at_ + 1] != ']') {
        ++at_;
        int to = -1;
        ByteSet end;
        // The end must also be one byte, not below the start, so "[z-a]" is refused.
        if (!ClassItem(end, to) || to < 0 || to < from) return nullptr;
        one = Range(static_cast<uint8_t>(from), static_cast<uint8_t>(to));
      }
      s |= one;
    }
    // Cases are joined before negating, so "[^a]" excludes both 'a' and 'A'.
    s = BothCases(s);
    NodePtr n = Make(Node::Kind::Set);
    n->Bytes = negated ? ~s : s;
    return n;
  }

  // One byte (its value in `single`) or one escape class of a class.
  bool ClassItem(ByteSet& s, int& single) {
    // single stays -1 when an escape stands for more than one byte.
    const char c = Peek();
    ++at_;
    if (c != '\\') {
      s.set(static_cast<uint8_t>(c));
      single = static_cast<uint8_t>(c);
      return true;
    }
    if (!More() || !ClassEscape(s, true)) return false;
    if (s.count() == 1)
      for (size_t b = 0; b < 256; ++b)
        if (s.test(b)) single = static_cast<int>(b);
    return true;
  }

  // Caps the program while it grows: "(a{100}){300}" needs 30000 Set steps and is refused.
  static bool Add(TextPattern& p, TextPattern::Step step) {
    if (p.program_.size() >= kMaxSteps) return false;
    p.program_.push_back(step);
    return true;
  }

  static bool Emit(const Node& n, TextPattern& p) {
    using Op = TextPattern::Op;
    switch (n.What) {
      case Node::Kind::Empty:
        return true;
      case Node::Kind::Set:
        // Each emitted copy gets its own set entry, which its step's A indexes.
        p.sets_.push_back(n.Bytes);
        return Add(p, {Op::Set, static_cast<uint32_t>(p.sets_.size() - 1)});
      case Node::Kind::Begin:
        return Add(p, {Op::Begin});
      case Node::Kind::End:
        return Add(p, {Op::End});
      case Node::Kind::WordBoundary:
        return Add(p, {Op::WordBoundary});
      case Node::Kind::NotWordBoundary:
        return Add(p, {Op::NotWordBoundary});
      case Node::Kind::Concat:
        for (const NodePtr& part : n.Parts)
          if (!Emit(*part, p)) return false;
        return true;
      case Node::Kind::Alt: {
        // split L1, next; L1: part; jump end; next: split ...
        std::vector<size_t> jumps;
        // "a|b|c" emits 0 split(1,3), 1 a, 2 jump, 3 split(4,6), 4 b, 5 jump, 6 c; both jumps then
        // get A = 7.
        for (size_t i = 0; i < n.Parts.size(); ++i) {
          size_t split = 0;
          const bool last = i + 1 == n.Parts.size();
          if (!last) {
            split = p.program_.size();
            if (!Add(p, {Op::Split, static_cast<uint32_t>(split + 1)})) return false;
          }
          if (!Emit(*n.Parts[i], p)) return false;
          if (!last) {
            jumps.push_back(p.program_.size());
            if (!Add(p, {Op::Jump})) return false;
            // The split's second branch is patched to the step after the jump, where the next
            // alternative starts.
            p.program_[split].B = static_cast<uint32_t>(p.program_.size());
          }
        }
        for (const size_t j : jumps) p.program_[j].A = static_cast<uint32_t>(p.program_.size());
        return true;
      }
      case Node::Kind::Repeat: {
        const Node& part = *n.Parts[0];
        // The Min required copies come first, one after another.
        for (uint32_t i = 0; i < n.Min; ++i)
          if (!Emit(part, p)) return false;
        if (n.Max == kUnbounded) {
          // loop: split body, out; body; jump loop
          const size_t loop = p.program_.size();
          if (!Add(p, {Op::Split, static_cast<uint32_t>(loop + 1)}) || !Emit(part, p) ||
              !Add(p, {Op::Jump, static_cast<uint32_t>(loop)}))
            return false;
          // The loop's exit is patched to the step after its closing jump.
          p.program_[loop].B = static_cast<uint32_t>(p.program_.size());
          return true;
        }
        std::vector<size_t> splits;
        // Each optional copy is guarded by a split whose exit goes to the end. "a{2,4}" emits a,
        // a, split, a, split, a.
        for (uint32_t i = n.Min; i < n.Max; ++i) {
          splits.push_back(p.program_.size());
          if (!Add(p, {Op::Split, static_cast<uint32_t>(p.program_.size() + 1)}) || !Emit(part, p))
            return false;
        }
        for (const size_t s : splits) p.program_[s].B = static_cast<uint32_t>(p.program_.size());
        return true;
      }
    }
    return false;
  }

  std::string_view t_;
  size_t at_ = 0;
};

std::optional<TextPattern> TextPattern::Compile(std::string_view pattern) {
  return TextPatternParser(pattern).Run();
}

// Unanchored: true if the pattern matches starting at any position of the text.
bool TextPattern::Search(std::string_view text) const {
  // The threads alive at a position: program steps, each once.
  struct Threads {
    std::vector<uint32_t> list;
    std::vector<uint32_t> where;  // step -> its index in list, when there
    // where is never cleared between positions. A stale entry is rejected because list must hold
    // pc at that index, which saves resetting n entries for each byte.
    bool Has(uint32_t pc) const { return where[pc] < list.size() && list[where[pc]] == pc; }
    void Put(uint32_t pc) {
      where[pc] = static_cast<uint32_t>(list.size());
      list.push_back(pc);
    }
  };
  const size_t n = program_.size();
  // Each step enters a list at most once per position, so the work is bounded by text length times
  // program size.
  Threads now{{}, std::vector<uint32_t>(n, 0)}, next{{}, std::vector<uint32_t>(n, 0)};
  std::vector<uint32_t> stack;
  bool matched = false;
  // Follows the steps that take no byte from `pc` at position `pos`.
  const auto follow = [&](Threads& t, uint32_t pc, size_t pos) {
    stack.push_back(pc);
    while (!stack.empty()) {
      const uint32_t at = stack.back();
      stack.pop_back();
      if (t.Has(at)) continue;
      t.Put(at);
      const Step& s = program_[at];
      const bool before = pos > 0 && IsWordByte(static_cast<uint8_t>(text[pos - 1]));
      const bool after = pos < text.size() && IsWordByte(static_cast<uint8_t>(text[pos]));
      switch (s.What) {
        // A Set step stays in the list and waits for the next byte.
        case Op::Set:
          break;
        case Op::Match:
          matched = true;
          break;
        case Op::Jump:
          stack.push_back(s.A);
          break;
        case Op::Split:
          // B is pushed first so A is followed first; for a yes-or-no answer the order does not
          // change the result.
          stack.push_back(s.B);
          stack.push_back(s.A);
          break;
        case Op::Begin:
          if (pos == 0) stack.push_back(at + 1);
          break;
        // pos == text.size() only at the very end, not before a newline.
        case Op::End:
          if (pos == text.size()) stack.push_back(at + 1);
          break;
        case Op::WordBoundary:
          if (before != after) stack.push_back(at + 1);
          break;
        case Op::NotWordBoundary:
          if (before == after) stack.push_back(at + 1);
          break;
      }
    }
  };
  for (size_t pos = 0;; ++pos) {
    follow(now, 0, pos);  // a match may start at every position
    if (matched) return true;
    // No byte is left to advance any thread.
    if (pos == text.size()) return false;
    const uint8_t b = static_cast<uint8_t>(text[pos]);
    next.list.clear();
    for (const uint32_t pc : now.list) {
      const Step& s = program_[pc];
      // Only Set steps consume a byte. For "ab" on "xab", the thread at 'a' dies on 'x', and a new
      // thread started at position 1 goes on to reach Match.
      if (s.What == Op::Set && sets_[s.A].test(b)) follow(next, pc + 1, pos + 1);
    }
    // A thread that moved past the last consumed byte can reach Match while following next.
    if (matched) return true;
    // Swapping reuses both buffers; next.list is cleared before it is refilled.
    std::swap(now, next);
  }
}

}  // namespace kestle
