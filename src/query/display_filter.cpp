/*
 * Turns display-filter text into a FilterExpression and tests frames against it. Lex splits the
 * text into tokens, and FilterParser parses them by recursive descent (or, and, not/parentheses,
 * then a field or protocol). The parser appends FilterNodes to the expression so that children
 * precede their parent and the root is last. BoundFilter binds a parsed expression to a
 * CaptureSession. It precomputes, per node, which protocol stacks hold the protocols involved and,
 * for address fields, which station pairs carry an address and whether a value matches it. Matches
 * and MatchingFrames then test frames with table look-ups only.
 */
#include "query/display_filter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "decode/protocol_ids.h"
#include "decode/registry.h"
#include "engine/session.h"

namespace kestle {

namespace {

// How deep parentheses and "not" may nest: a hostile text cannot exhaust
// the stack.
constexpr int kMaxFilterDepth = 64;

// Only ASCII A-Z is lowered; every other byte passes through unchanged, whatever the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view t) {
  std::string out(t);
  for (char& c : out) c = Lower(c);
  return out;
}

bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// The extra characters keep field names, dotted or colon addresses with "/prefix", MAC addresses
// and numbers such as 1.5 as one word. None of them can start a word, except the "::" case handled
// in Lex.
bool IsWordChar(char c) {
  return IsWordStart(c) || c == '.' || c == ':' || c == '/' || c == '-' || c == '+';
}

enum class Tok : uint8_t {
  End,
  Word,
  String,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Not,
  And,
  Or,
  LParen,
  RParen,
  LBrace,
  RBrace,
  Range,
  Comma,
  Bad,
};

struct Token {
  Tok Kind = Tok::End;
  // The End token's column is the text's length + 1, so an error at the end points just past the
  // last character.
  size_t Column = 0;  // 1-based
  std::string Text;   // as written (a string's value for String)
};

// Splits the text into tokens; a text that cannot be split ends with a Bad
// token whose Text is the message.
std::vector<Token> Lex(std::string_view t) {
  std::vector<Token> out;
  size_t i = 0;
  // Positions are counted from 0 while scanning and stored from 1.
  auto push = [&](Tok k, size_t at, std::string text) {
    out.push_back({k, at + 1, std::move(text)});
  };
  while (i < t.size()) {
    const char c = t[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    const size_t at = i;
    auto two = [&](const char* op) { return t.compare(i, 2, op) == 0; };
    // Two-character operators are tried before single ones, so "<=" is not split into "<" and "=",
    // and ".." is found before any word could swallow it.
    if (two("==")) {
      push(Tok::Eq, at, "==");
      i += 2;
      continue;
    }
    if (two("!=")) {
      push(Tok::Ne, at, "!=");
      i += 2;
      continue;
    }
    if (two("<=")) {
      push(Tok::Le, at, "<=");
      i += 2;
      continue;
    }
    if (two(">=")) {
      push(Tok::Ge, at, ">=");
      i += 2;
      continue;
    }
    if (two("&&")) {
      push(Tok::And, at, "&&");
      i += 2;
      continue;
    }
    if (two("||")) {
      push(Tok::Or, at, "||");
      i += 2;
      continue;
    }
    if (two("..")) {
      push(Tok::Range, at, "..");
      i += 2;
      continue;
    }
    switch (c) {
      case '<':
        push(Tok::Lt, at, "<");
        ++i;
        continue;
      case '>':
        push(Tok::Gt, at, ">");
        ++i;
        continue;
      case '!':
        push(Tok::Not, at, "!");
        ++i;
        continue;
      case '(':
        push(Tok::LParen, at, "(");
        ++i;
        continue;
      case ')':
        push(Tok::RParen, at, ")");
        ++i;
        continue;
      case '{':
        push(Tok::LBrace, at, "{");
        ++i;
        continue;
      case '}':
        push(Tok::RBrace, at, "}");
        ++i;
        continue;
      case ',':
        push(Tok::Comma, at, ",");
        ++i;
        continue;
      default:
        break;
    }
    if (c == '"') {
      std::string value;
      ++i;
      bool closed = false;
      while (i < t.size()) {
        // A backslash takes the next character literally, so the quoted text a\"b gives a"b. A
        // backslash as the last character is kept as itself and leaves the text unclosed.
        if (t[i] == '\\' && i + 1 < t.size()) {
          value += t[i + 1];
          i += 2;
          continue;
        }
        if (t[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        value += t[i++];
      }
      if (!closed) {
        push(Tok::Bad, at, "a text is not closed with '\"' at column " + std::to_string(at + 1));
        return out;
      }
      push(Tok::String, at, std::move(value));
      continue;
    }
    // An IPv6 address may start with "::" (::1, ::ffff:1.2.3.4, ::).
    if (IsWordStart(c) || (c == ':' && t.compare(i, 2, "::") == 0)) {
      size_t j = i + 1;
      // A word stops before "..", the range.
      while (j < t.size() && IsWordChar(t[j]) && t.compare(j, 2, "..") != 0) ++j;
      std::string word(t.substr(i, j - i));
      const std::string key = LowerText(word);
      // The keywords are matched case-insensitively, so "AND" and "Or" become operators; the token
      // keeps the text as written.
      if (key == "and")
        push(Tok::And, at, word);
      else if (key == "or")
        push(Tok::Or, at, word);
      else if (key == "not")
        push(Tok::Not, at, word);
      else
        push(Tok::Word, at, std::move(word));
      i = j;
      continue;
    }
    // A lone '=' gets its own message, pointing to '==' instead of naming an unexpected character.
    if (c == '=') {
      push(Tok::Bad, at, "expected '==' at column " + std::to_string(at + 1));
      return out;
    }
    push(Tok::Bad, at,
         std::string("unexpected character '") + c + "' at column " + std::to_string(at + 1));
    return out;
  }
  // A successful lex always ends with End, which Next never moves past.
  out.push_back({Tok::End, t.size() + 1, {}});
  return out;
}

// The kind decides which parser reads a field's values and which operators it takes; None fields
// take no operator or value.
enum class ValueKind : uint8_t { Address, Mac, Number, Text, None };

struct FieldInfo {
  const char* Name;
  FilterField Field;
  ValueKind Kind;
};
// Field names are matched case-insensitively, so "IP.SRC" finds ip.src; a name found here is never
// read as a protocol.
constexpr FieldInfo kFields[] = {
    {"ip.src", FilterField::IpSrc, ValueKind::Address},
    {"ip.dst", FilterField::IpDst, ValueKind::Address},
    {"ip.addr", FilterField::IpAddr, ValueKind::Address},
    {"eth.src", FilterField::EthSrc, ValueKind::Mac},
    {"eth.dst", FilterField::EthDst, ValueKind::Mac},
    {"eth.addr", FilterField::EthAddr, ValueKind::Mac},
    {"tcp.port", FilterField::TcpPort, ValueKind::Number},
    {"udp.port", FilterField::UdpPort, ValueKind::Number},
    {"port", FilterField::Port, ValueKind::Number},
    {"srcport", FilterField::SrcPort, ValueKind::Number},
    {"dstport", FilterField::DstPort, ValueKind::Number},
    {"frame.len", FilterField::FrameLen, ValueKind::Number},
    {"frame.cap_len", FilterField::FrameCapLen, ValueKind::Number},
    {"frame.number", FilterField::FrameNumber, ValueKind::Number},
    {"frame.time_relative", FilterField::FrameTimeRelative, ValueKind::Number},
    {"tcp.session", FilterField::TcpSession, ValueKind::Number},
    {"description", FilterField::Description, ValueKind::Text},
    {"tagged", FilterField::Tagged, ValueKind::None},
};

const FieldInfo* FindField(std::string_view name) {
  const std::string key = LowerText(name);
  for (const FieldInfo& f : kFields)
    if (key == f.Name) return &f;
  return nullptr;
}

// A protocol name as typed: lower case, spaces as "_".
std::string ProtocolKey(std::string_view name) {
  std::string k = LowerText(name);
  std::replace(k.begin(), k.end(), ' ', '_');
  return k;
}

bool ParseNumber(std::string_view t, double& v) {
  if (t.empty()) return false;
  // Hex takes "0x" and at most 16 digits, so the value fits 64 bits. "0x" alone has no digits and
  // fails in the decimal branch on the 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    uint64_t n = 0;
    if (t.size() > 18) return false;
    for (char c : t.substr(2)) {
      const char l = Lower(c);
      const int d = l >= '0' && l <= '9' ? l - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
      if (d < 0) return false;
      n = n * 16 + static_cast<uint64_t>(d);
    }
    v = static_cast<double>(n);
    return true;
  }
  // Decimal allows one dot and at most 30 digits. "2.25" builds 2, then 2.2, then 2.25; "1." gives
  // 1, ".5" gives 0.5, and "." or a second dot fails.
  bool dot = false, digit = false;
  double whole = 0, scale = 1;
  size_t digits = 0;
  for (char c : t) {
    if (c == '.' && !dot) {
      dot = true;
      continue;
    }
    if (c < '0' || c > '9' || ++digits > 30) return false;
    digit = true;
    if (dot) {
      scale /= 10;
      whole += (c - '0') * scale;
    } else {
      whole = whole * 10 + (c - '0');
    }
  }
  v = whole;
  return digit;
}

bool ParseAddress(std::string_view t, FilterValue& v) {
  const size_t slash = t.find('/');
  const std::string addr(t.substr(0, slash));
  if (inet_pton(AF_INET, addr.c_str(), v.Addr.data()) == 1) {
    v.IpVersion = 4;
    v.Prefix = 32;
  } else if (inet_pton(AF_INET6, addr.c_str(), v.Addr.data()) == 1) {
    v.IpVersion = 6;
    v.Prefix = 128;
  } else {
    return false;
  }
  if (slash != std::string_view::npos) {
    double bits = 0;
    const std::string_view p = t.substr(slash + 1);
    if (p.empty() || p.find('.') != std::string_view::npos || !ParseNumber(p, bits) ||
        bits > v.Prefix)
      return false;
    v.Prefix = static_cast<uint8_t>(bits);
  }
  return true;
}

// Besides ':' and '-', a '.' is accepted too. Each separator needs an even, non-zero count of hex
// digits before it, and exactly 12 digits in all, so "0011.2233.4455" parses and
// "0:011:22:33:44:55" does not.
bool ParseMac(std::string_view t, FilterValue& v) {
  // Six pairs of hex digits separated by ':' or '-', or twelve digits.
  std::string hex;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = Lower(t[i]);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
      hex += c;
    } else if (c == ':' || c == '-' || c == '.') {
      if (hex.size() % 2 != 0 || hex.empty()) return false;
    } else {
      return false;
    }
  }
  if (hex.size() != 12) return false;
  for (size_t k = 0; k < 6; ++k)
    v.Mac[k] = static_cast<uint8_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
  return true;
}

}  // namespace

// The parser appends nodes to e_ and writes the first failure to error_. Each parse step returns
// its node's index, or -1 after Fail has set the error.
class FilterParser {
 public:
  FilterParser(std::vector<Token> tokens, const ProtocolTable& protocols, FilterExpression& e,
               FilterError& error)
      : toks_(std::move(tokens)), protocols_(protocols), e_(e), error_(error) {}

  // A Bad token from Lex is reported with its own column and message before any parsing. Blank
  // text fails at once, and after a whole expression only End may remain.
  bool Run() {
    if (!toks_.empty() && toks_.back().Kind == Tok::Bad) {
      error_ = {toks_.back().Column, toks_.back().Text};
      return false;
    }
    if (Peek().Kind == Tok::End) return Fail("expected a field, a protocol name, 'not' or '('");
    if (Or(0) < 0) return false;
    if (Peek().Kind != Tok::End)
      return Fail(Peek().Kind == Tok::RParen ? "unexpected ')'"
                                             : "expected 'and', 'or' or the end");
    return true;
  }

 private:
  const Token& Peek() const { return toks_[pos_]; }
  // Returns the current token and advances, except at the last token (End), where the position
  // stays put.
  const Token& Next() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }
  bool Fail(const std::string& what) {
    error_ = {Peek().Column, what + " at column " + std::to_string(Peek().Column)};
    return false;
  }
  // A node is added only after its children, so its index is higher than theirs and the root is
  // the last node added, which Matches relies on.
  int32_t Add(FilterNode n) {
    e_.nodes_.push_back(std::move(n));
    return static_cast<int32_t>(e_.nodes_.size() - 1);
  }

  // Chains are left-associative, and "and" binds tighter: "a or b and c" builds a or (b and c).
  int32_t Or(int depth) {
    int32_t left = And(depth);
    while (left >= 0 && Peek().Kind == Tok::Or) {
      Next();
      const int32_t right = And(depth);
      if (right < 0) return -1;
      FilterNode n;
      n.What = FilterNode::Kind::Or;
      n.Left = left;
      n.Right = right;
      left = Add(std::move(n));
    }
    return left;
  }
  int32_t And(int depth) {
    int32_t left = Unary(depth);
    while (left >= 0 && Peek().Kind == Tok::And) {
      Next();
      const int32_t right = Unary(depth);
      if (right < 0) return -1;
      FilterNode n;
      n.What = FilterNode::Kind::And;
      n.Left = left;
      n.Right = right;
      left = Add(std::move(n));
    }
    return left;
  }
  // Only "not" and parentheses deepen the nesting; long and/or chains loop at one level without
  // adding depth.
  int32_t Unary(int depth) {
    if (depth >= kMaxFilterDepth) return Fail("the expression nests too deeply"), -1;
    if (Peek().Kind == Tok::Not) {
      Next();
      const int32_t inner = Unary(depth + 1);
      if (inner < 0) return -1;
      FilterNode n;
      n.What = FilterNode::Kind::Not;
      n.Left = inner;
      return Add(std::move(n));
    }
    if (Peek().Kind == Tok::LParen) {
      Next();
      // Empty parentheses "()" are rejected with the same message as a missing operand.
      if (Peek().Kind == Tok::End || Peek().Kind == Tok::RParen)
        return Fail("expected a field, a protocol name, 'not' or '('"), -1;
      const int32_t inner = Or(depth + 1);
      if (inner < 0) return -1;
      if (Peek().Kind != Tok::RParen) return Fail("expected ')'"), -1;
      Next();
      return inner;
    }
    if (Peek().Kind != Tok::Word)
      return Fail("expected a field, a protocol name, 'not' or '('"), -1;
    return Primary();
  }

  // "ip" and "eth" map to fixed protocol sets. Any other word matches every registered protocol
  // whose key equals it, so one name can select several ids.
  int32_t Primary() {
    const Token& word = Peek();
    if (const FieldInfo* field = FindField(word.Text)) {
      Next();
      return FieldTest(*field);
    }
    FilterNode n;
    n.What = FilterNode::Kind::Protocol;
    const std::string key = ProtocolKey(word.Text);
    if (key == "ip") {
      n.Protocols = {ProtoIPV4, ProtoIPV6};
    } else if (key == "eth") {
      n.Protocols = {ProtoEthernet};
    } else {
      for (uint32_t id = 1; id <= protocols_.ProtocolCount(); ++id)
        if (!protocols_.Name(id).empty() && ProtocolKey(protocols_.Name(id)) == key)
          n.Protocols.push_back(static_cast<uint16_t>(id));
    }
    if (n.Protocols.empty()) return Fail("unknown field or protocol '" + word.Text + "'"), -1;
    Next();
    return Add(std::move(n));
  }

  int32_t FieldTest(const FieldInfo& field) {
    FilterNode n;
    n.Field = field.Field;
    const std::string name = field.Name;
    const Tok op = Peek().Kind;
    const std::string opText = Peek().Text;
    // A None-kind field such as "tagged" takes no operator; the token after it is left for the
    // enclosing and/or.
    if (field.Kind == ValueKind::None) return Add(std::move(n));
    if (field.Kind == ValueKind::Text) {
      // For "contains", the needle is lowered now for the case-insensitive search. For "matches",
      // the pattern is compiled here, so a bad pattern fails at parse time and every frame reuses
      // the shared compiled pattern.
      const std::string key = op == Tok::Word ? LowerText(Peek().Text) : "";
      if (key != "contains" && key != "matches")
        return Fail("expected 'contains' or 'matches' after '" + name + "'"), -1;
      Next();
      if (Peek().Kind != Tok::String) return Fail("expected a quoted text after '" + key + "'"), -1;
      if (key == "contains") {
        n.Compare = FilterCompare::Contains;
        n.Text = LowerText(Peek().Text);
      } else {
        n.Compare = FilterCompare::Matches;
        n.Text = Peek().Text;
        std::optional<TextPattern> pattern = TextPattern::Compile(n.Text);
        if (!pattern) return Fail("expected a regular expression after 'matches'"), -1;
        n.Pattern = std::make_shared<const TextPattern>(std::move(*pattern));
      }
      Next();
      return Add(std::move(n));
    }
    switch (op) {
      case Tok::Eq:
        n.Compare = FilterCompare::Eq;
        break;
      case Tok::Ne:
        n.Compare = FilterCompare::Ne;
        break;
      case Tok::Lt:
        n.Compare = FilterCompare::Lt;
        break;
      case Tok::Le:
        n.Compare = FilterCompare::Le;
        break;
      case Tok::Gt:
        n.Compare = FilterCompare::Gt;
        break;
      case Tok::Ge:
        n.Compare = FilterCompare::Ge;
        break;
      case Tok::Word:
        if (LowerText(Peek().Text) == "in") n.Compare = FilterCompare::In;
        break;
      default:
        break;
    }
    // Present is the bare-field test: an address field then needs only an address on the chosen
    // side, and a number field always passes NumberMatches.
    if (n.Compare == FilterCompare::Present) return Add(std::move(n));  // the field alone
    // Address and MAC fields take only "==", "!=" and "in"; "<" and its kin are for number fields
    // alone.
    const bool ordered = n.Compare != FilterCompare::Eq && n.Compare != FilterCompare::Ne &&
                         n.Compare != FilterCompare::In;
    if (ordered && field.Kind != ValueKind::Number)
      return Fail("expected '==', '!=' or 'in' after '" + name + "'"), -1;
    Next();
    // Commas are optional, so "port in {80 443 8000..8080}" parses. An empty set "{}" is rejected,
    // and a missing "}" fails at End.
    if (n.Compare == FilterCompare::In) {
      if (Peek().Kind != Tok::LBrace) return Fail("expected '{' after 'in'"), -1;
      Next();
      while (Peek().Kind != Tok::RBrace) {
        if (Peek().Kind == Tok::Comma) {
          Next();
          continue;
        }
        if (Peek().Kind == Tok::End) return Fail("expected '}'"), -1;
        if (!Value(field.Kind, "in", true, n)) return -1;
      }
      if (n.Values.empty()) return Fail("expected a value after 'in {'"), -1;
      Next();
      return Add(std::move(n));
    }
    // After "==" or "!=", a numeric range is allowed, so "port == 1..1023" holds for any port in
    // that span; after an ordered operator it is not.
    if (!Value(field.Kind, opText, !ordered, n)) return -1;
    return Add(std::move(n));
  }

  // One value (a range where allowed) after `after`, appended to n.Values.
  bool Value(ValueKind kind, const std::string& after, bool rangeAllowed, FilterNode& n) {
    const std::string expected = kind == ValueKind::Address ? "an IPv4 or IPv6 address"
                                 : kind == ValueKind::Mac   ? "a MAC address"
                                                            : "a number";
    if (Peek().Kind != Tok::Word) return Fail("expected a value after '" + after + "'");
    FilterValue v;
    const std::string text = Peek().Text;
    const bool ok = kind == ValueKind::Address ? ParseAddress(text, v)
                    : kind == ValueKind::Mac   ? ParseMac(text, v)
                                               : ParseNumber(text, v.Lo);
    if (!ok) return Fail("expected " + expected + " after '" + after + "'");
    Next();
    // A single value is stored as a one-point range, so the range tests treat both forms alike.
    v.Hi = v.Lo;
    if (Peek().Kind == Tok::Range) {
      if (!rangeAllowed || kind != ValueKind::Number) return Fail("a range is not allowed here");
      Next();
      if (Peek().Kind != Tok::Word || !ParseNumber(Peek().Text, v.Hi))
        return Fail("expected a number after '..'");
      // A reversed range such as "10..5" is refused rather than swapped.
      if (v.Hi < v.Lo) return Fail("the range ends before it starts");
      Next();
    }
    n.Values.push_back(v);
    return true;
  }

  std::vector<Token> toks_;
  size_t pos_ = 0;
  const ProtocolTable& protocols_;
  FilterExpression& e_;
  FilterError& error_;
};

// Empty text counts as blank too, since all_of holds over no characters.
bool BlankFilterText(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The original text is kept in the expression. On failure the result is nullopt, and error carries
// the column and message.
std::optional<FilterExpression> FilterExpression::Parse(std::string_view text,
                                                        const ProtocolTable& protocols,
                                                        FilterError& error) {
  FilterExpression e;
  e.text_ = std::string(text);
  FilterParser p(Lex(text), protocols, e, error);
  if (!p.Run()) return std::nullopt;
  return e;
}

// ---------------------------------------------------------------- binding

namespace {

// The protocols a field needs in the frame's stack (empty: none).
std::vector<uint16_t> NeededProtocols(FilterField f) {
  switch (f) {
    case FilterField::IpSrc:
    case FilterField::IpDst:
    case FilterField::IpAddr:
      return {ProtoIPV4, ProtoIPV6};
    case FilterField::TcpPort:
      return {ProtoTCP};
    case FilterField::UdpPort:
      return {ProtoUDP};
    case FilterField::Port:
    case FilterField::SrcPort:
    case FilterField::DstPort:
      return {ProtoTCP, ProtoUDP};
    default:
      return {};
  }
}

bool IsAddressField(FilterField f) {
  return f == FilterField::IpSrc || f == FilterField::IpDst || f == FilterField::IpAddr;
}
bool IsMacField(FilterField f) {
  return f == FilterField::EthSrc || f == FilterField::EthDst || f == FilterField::EthAddr;
}

// Per stack entry: whether the stack holds one of the protocols. A stack's
// parent always comes before it.
std::vector<uint8_t> StacksHolding(const ProtocolPathTable& paths,
                                   const std::vector<uint16_t>& protocols) {
  std::vector<uint8_t> t(size_t{paths.Count()} + 1, 0);
  for (uint32_t p = 1; p <= paths.Count(); ++p) {
    const ProtocolPathRec& r = paths[p];
    const bool own = std::find(protocols.begin(), protocols.end(), r.Protocol) != protocols.end();
    // One forward pass suffices because each parent's entry is already filled. For example, with
    // {IPv4} needed, a TCP path whose parent is the IPv4 path is marked through that parent, while
    // entry 0 stays 0.
    t[p] = own || (r.Parent < p && t[r.Parent]);
  }
  return t;
}

bool PrefixMatches(const std::array<uint8_t, 16>& a, const FilterValue& v) {
  // Worked example: a /20 compares 2 whole bytes, then byte 2 under the mask 0xF0. A /32 IPv4 or
  // /128 IPv6 compares only whole bytes.
  const unsigned whole = v.Prefix / 8u, rest = v.Prefix % 8u;
  if (std::memcmp(a.data(), v.Addr.data(), whole) != 0) return false;
  if (rest == 0) return true;
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
  return (a[whole] & mask) == (v.Addr[whole] & mask);
}

// The network address of a station entry, when it is an IP address.
bool EntryAddress(const NodeEntryRec& e, uint8_t& version, std::array<uint8_t, 16>& a) {
  a.fill(0);
  // A non-zero IPv4 field wins and is written high byte first. Otherwise the entry's name is tried
  // as IPv4 and then as IPv6 text, and a zero IPv4 with no such name gives no address.
  if (e.IPv4 != 0) {
    version = 4;
    a[0] = static_cast<uint8_t>(e.IPv4 >> 24);
    a[1] = static_cast<uint8_t>(e.IPv4 >> 16);
    a[2] = static_cast<uint8_t>(e.IPv4 >> 8);
    a[3] = static_cast<uint8_t>(e.IPv4);
    return true;
  }
  if (e.Name.empty()) return false;
  const std::string name(e.Name);
  if (inet_pton(AF_INET, name.c_str(), a.data()) == 1) {
    version = 4;
    return true;
  }
  if (inet_pton(AF_INET6, name.c_str(), a.data()) == 1) {
    version = 6;
    return true;
  }
  return false;
}

}  // namespace

// Each station's address and MAC are parsed once here, so binding costs one pass over the stations
// plus one over the pairs per address node. Index 0 of each table is skipped and stays empty.
BoundFilter::BoundFilter(const FilterExpression& expression, const CaptureSession& session)
    : s_(session), nodes_(expression.Nodes()) {
  byPath_.resize(nodes_.size());
  byPair_.resize(nodes_.size());
  const NodeRegistry& nodes = s_.Nodes;
  // Every station entry's address, once.
  std::vector<uint8_t> versions(nodes.NodeTable.size(), 0);
  std::vector<std::array<uint8_t, 16>> addrs(nodes.NodeTable.size());
  std::vector<std::array<uint8_t, 6>> macs(nodes.NodeTable.size());
  std::vector<uint8_t> hasMac(nodes.NodeTable.size(), 0);
  for (size_t i = 1; i < nodes.NodeTable.size(); ++i) {
    const NodeEntryRec& e = nodes.NodeTable[i];
    if (!EntryAddress(e, versions[i], addrs[i])) versions[i] = 0;
    FilterValue mac;
    if (!e.MacText.empty() && ParseMac(e.MacText, mac)) {
      macs[i] = mac.Mac;
      hasMac[i] = 1;
    }
  }
  for (size_t k = 0; k < nodes_.size(); ++k) {
    const FilterNode& n = nodes_[k];
    if (n.What == FilterNode::Kind::Protocol) {
      byPath_[k] = StacksHolding(s_.Paths, n.Protocols);
      continue;
    }
    if (n.What != FilterNode::Kind::Test) continue;
    const std::vector<uint16_t> needed = NeededProtocols(n.Field);
    if (!needed.empty()) byPath_[k] = StacksHolding(s_.Paths, needed);
    if (!IsAddressField(n.Field) && !IsMacField(n.Field)) continue;
    // Per station pair: 0 no address, 1 an address that no value matches,
    // 2 one that a value matches.
    std::vector<uint8_t>& t = byPair_[k];
    t.assign(nodes.NodeStatTable.size(), 0);
    for (size_t p = 1; p < nodes.NodeStatTable.size(); ++p) {
      const NodeStatRec& pair = nodes.NodeStatTable[p];
      if (IsAddressField(n.Field)) {
        const uint32_t net = pair.NetNode;
        if (net == 0 || net >= versions.size() || versions[net] == 0) continue;
        t[p] = 1;
        for (const FilterValue& v : n.Values)
          if (v.IpVersion == versions[net] && PrefixMatches(addrs[net], v)) t[p] = 2;
      } else {
        const uint32_t mac = pair.MacNode;
        if (mac == 0 || mac >= hasMac.size() || !hasMac[mac]) continue;
        t[p] = 1;
        for (const FilterValue& v : n.Values)
          if (v.Mac == macs[mac]) t[p] = 2;
      }
    }
  }
}

bool BoundFilter::Matches(uint32_t frame) const {
  // Frames are numbered from 1 to FrameCount; out-of-range numbers and an empty expression never
  // match. The root is the last node.
  if (frame < 1 || frame > s_.FrameCount || nodes_.empty()) return false;
  return Eval(static_cast<int32_t>(nodes_.size() - 1), frame, s_.FrameTable[frame]);
}

bool BoundFilter::Eval(int32_t k, uint32_t frame, const FrameTabRec& f) const {
  const FilterNode& n = nodes_[static_cast<size_t>(k)];
  switch (n.What) {
    case FilterNode::Kind::And:
      // Both and and or short-circuit, so the right side is skipped once the left decides.
      return Eval(n.Left, frame, f) && Eval(n.Right, frame, f);
    case FilterNode::Kind::Or:
      return Eval(n.Left, frame, f) || Eval(n.Right, frame, f);
    case FilterNode::Kind::Not:
      return !Eval(n.Left, frame, f);
    case FilterNode::Kind::Protocol: {
      const std::vector<uint8_t>& t = byPath_[static_cast<size_t>(k)];
      // A frame's Protocol is the index of its stack in the session's path table, and paths
      // outside the table do not match.
      return f.Protocol < t.size() && t[f.Protocol];
    }
    case FilterNode::Kind::Test:
      break;
  }
  return Test(n, static_cast<size_t>(k), frame, f);
}

namespace {

// The ordered comparisons use only the first value's Lo. Eq, In and the default case accept x
// inside any value's [Lo, Hi].
bool NumberMatches(const FilterNode& n, FilterCompare compare, double x) {
  switch (compare) {
    case FilterCompare::Present:
      return true;
    case FilterCompare::Lt:
      return x < n.Values[0].Lo;
    case FilterCompare::Le:
      return x <= n.Values[0].Lo;
    case FilterCompare::Gt:
      return x > n.Values[0].Lo;
    case FilterCompare::Ge:
      return x >= n.Values[0].Lo;
    default:
      break;
  }
  for (const FilterValue& v : n.Values)
    if (x >= v.Lo && x <= v.Hi) return true;
  return false;
}

// A field with one or two values (both ends): "==", "in" and the ordered
// comparisons hold when one of them matches, "!=" when none does.
bool ValuesMatch(const FilterNode& n, std::initializer_list<double> values) {
  // With two ends (source and destination port), "port != 80" fails when either end is 80, while
  // "port == 80" holds when either is.
  if (n.Compare == FilterCompare::Ne) {
    for (double x : values)
      if (NumberMatches(n, FilterCompare::Eq, x)) return false;
    return true;
  }
  for (double x : values)
    if (NumberMatches(n, n.Compare, x)) return true;
  return false;
}

bool ContainsText(std::string_view hay, const std::string& lowerNeedle) {
  // The needle is already lower case, and each haystack character is lowered as it is compared; an
  // empty needle matches every description.
  if (lowerNeedle.empty()) return true;
  return std::search(hay.begin(), hay.end(), lowerNeedle.begin(), lowerNeedle.end(),
                     [](char a, char b) { return Lower(a) == b; }) != hay.end();
}

}  // namespace

bool BoundFilter::Test(const FilterNode& n, size_t k, uint32_t frame, const FrameTabRec& f) const {
  const std::vector<uint8_t>& needs = byPath_[k];
  // A frame whose stack lacks every protocol the field needs fails before its values are looked
  // at, even for "!=".
  if (!needs.empty() && (f.Protocol >= needs.size() || !needs[f.Protocol])) return false;
  switch (n.Field) {
    case FilterField::IpSrc:
    case FilterField::IpDst:
    case FilterField::IpAddr:
    case FilterField::EthSrc:
    case FilterField::EthDst:
    case FilterField::EthAddr: {
      const std::vector<uint8_t>& t = byPair_[k];
      const uint8_t src = f.SrcNode < t.size() ? t[f.SrcNode] : 0;
      const uint8_t dst = f.DstNode < t.size() ? t[f.DstNode] : 0;
      const bool srcSide = n.Field == FilterField::IpSrc || n.Field == FilterField::EthSrc;
      const bool dstSide = n.Field == FilterField::IpDst || n.Field == FilterField::EthDst;
      // The src fields ignore the destination and the dst fields the source; the addr fields use
      // both ends. "ip.addr != X" holds only when at least one end has an address and neither end
      // matches.
      const uint8_t a = dstSide ? 0 : src, b = srcSide ? 0 : dst;
      if (a == 0 && b == 0) return false;  // the frame has no such address
      if (n.Compare == FilterCompare::Present) return true;
      const bool any = a == 2 || b == 2;
      return n.Compare == FilterCompare::Ne ? !any : any;
    }
    case FilterField::TcpPort:
    case FilterField::UdpPort:
    case FilterField::Port:
      return ValuesMatch(n, {double(f.SrcPort), double(f.DstPort)});
    case FilterField::SrcPort:
      return ValuesMatch(n, {double(f.SrcPort)});
    case FilterField::DstPort:
      return ValuesMatch(n, {double(f.DstPort)});
    case FilterField::FrameLen:
      return ValuesMatch(n, {double(f.TrueLen)});
    case FilterField::FrameCapLen:
      return ValuesMatch(n, {double(f.CapLen)});
    case FilterField::FrameNumber:
      return ValuesMatch(n, {double(frame)});
    case FilterField::FrameTimeRelative:
      return ValuesMatch(n, {f.RelTime});
    case FilterField::TcpSession:
      // A session of 0 means the frame has none, so it fails every test, including "!=".
      return f.TcpSession != 0 && ValuesMatch(n, {double(f.TcpSession)});
    case FilterField::Description: {
      const std::string_view d = s_.Descriptions.Get(f.Description);
      if (n.Compare == FilterCompare::Contains) return ContainsText(d, n.Text);
      // Without a compiled pattern the test fails.
      return n.Pattern && n.Pattern->Search(d);
    }
    case FilterField::Tagged:
      return f.Tagged != 0;
  }
  return false;
}

// Frame numbers come out in ascending order, each tested once.
std::vector<uint32_t> MatchingFrames(const BoundFilter& filter, const CaptureSession& session) {
  std::vector<uint32_t> out;
  for (uint32_t n = 1; n <= session.FrameCount; ++n)
    if (filter.Matches(n)) out.push_back(n);
  return out;
}

}  // namespace kestle
