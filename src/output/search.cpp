/*
 * Serves the grid's navigation buttons, Find Packet and Goto Packet over a session's shown rows.
 * Rows map to frames through s.FrameOrder, whose entry 0 is not a row: the 0-based row r is
 * FrameOrder[r + 1], and the row count is VisibleCount capped by the entries held. Find first
 * parses the dialog text into a SearchPattern. FrameSearch then rereads each shown frame into one
 * reused buffer and scans it, and its searchRow_ carries the position from one Find Next to the
 * next. Goto parses a signed decimal and maps it through the settings' first frame number to a
 * frame, then to a row.
 */
#include "output/search.h"

#include <algorithm>
#include <array>

#include "config/environment.h"
#include "decode/context.h"
#include "engine/session.h"
#include "output/grid.h"

namespace kestle {

// ---------------------------------------------------------------- navigation

int64_t NavigationTarget(NavigationCommand command, int64_t row, uint32_t rows) {
  // With no rows every button selects nothing.
  if (rows == 0) return -1;
  const int64_t last = int64_t{rows} - 1;
  switch (command) {
    case NavigationCommand::First:
      return row != 0 ? 0 : -1;
    case NavigationCommand::Previous:
      // A selected row past the end steps back from the last row: with 5 rows, row 9 gives 4. Next
      // from no selection (-1), or from any negative row, gives row 0.
      return row > 0 ? std::min(row, last + 1) - 1 : -1;
    case NavigationCommand::Next:
      return row < last ? std::max<int64_t>(row, -1) + 1 : -1;
    case NavigationCommand::Last:
      return row != last ? last : -1;
  }
  return -1;
}

// ---------------------------------------------------------------- patterns

namespace {

constexpr std::array<uint8_t, 256> MakeUpperTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  // ASCII a–z sit 0x20 above A–Z.
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 0x20);
  // Windows-1252: à..þ (not ÷) to À..Þ; š, œ, ž, ÿ to Š, Œ, Ž, Ÿ.
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) t[c] = static_cast<uint8_t>(c - 0x20);
  t[0x9A] = 0x8A;
  t[0x9C] = 0x8C;
  t[0x9E] = 0x8E;
  t[0xFF] = 0x9F;
  return t;
}
// Built at compile time, so lookups never depend on the locale.
constexpr std::array<uint8_t, 256> kUpper = MakeUpperTable();

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool ReadInto(CaptureSession& s, uint32_t frame, std::vector<uint8_t>& out) {
  out.clear();
  // Frame numbers are 1-based; 0, and numbers past FrameCount or past the table, fail without
  // reading.
  if (frame < 1 || frame > s.FrameCount || frame >= s.FrameTable.size()) return false;
  if (s.FrameTable[frame].CapLen == 0) return true;  // nothing captured, nothing to read
  // Read into `out`'s own room, which a search over many frames reuses.
  FrameDataRec read;
  // The swap lends out's storage to the read, and the swap back returns it, so out keeps its
  // capacity from frame to frame.
  read.Bytes.swap(out);
  const bool ok = s.ReadFrame(frame, read) != 0;
  out.swap(read.Bytes);
  return ok;
}

}  // namespace

uint8_t UpperCaseByte(uint8_t b) { return kUpper[b]; }

const char* ParseSearchPattern(std::string_view text, FindMode mode, SearchPattern& out) {
  out = {};
  // Empty text is refused before either mode is tried.
  if (text.empty()) return findmsg::kEmpty;
  if (mode == FindMode::Text) {
    out.IgnoreCase = true;
    out.Bytes.reserve(text.size());
    // The pattern is stored upper-cased, because FindPattern upper-cases only the frame's bytes
    // before comparing.
    for (char c : text) out.Bytes.push_back(UpperCaseByte(static_cast<uint8_t>(c)));
    return nullptr;
  }
  std::string digits;
  // Blanks may stand anywhere: "0a 1B" becomes "0a1B", giving the bytes 0x0A and 0x1B.
  for (char c : text)
    if (!IsBlank(c)) digits += c;
  // Text made only of blanks is refused here too, with the odd-digits message.
  if (digits.empty() || digits.size() % 2 != 0) return findmsg::kOddHex;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = HexValue(digits[i]), lo = HexValue(digits[i + 1]);
    if (hi < 0 || lo < 0) return findmsg::kInvalidHex;
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  out.Bytes = std::move(bytes);
  return nullptr;
}

std::optional<size_t> FindPattern(std::span<const uint8_t> bytes, const SearchPattern& p) {
  // An empty pattern, or one longer than the bytes, never matches.
  if (p.Bytes.empty() || p.Bytes.size() > bytes.size()) return std::nullopt;
  const auto at = p.IgnoreCase
                      ? std::search(bytes.begin(), bytes.end(), p.Bytes.begin(), p.Bytes.end(),
                                    [](uint8_t frameByte, uint8_t patternByte) {
                                      return UpperCaseByte(frameByte) == patternByte;
                                    })
                      : std::search(bytes.begin(), bytes.end(), p.Bytes.begin(), p.Bytes.end());
  if (at == bytes.end()) return std::nullopt;
  return static_cast<size_t>(at - bytes.begin());
}

bool ContainsPattern(std::span<const uint8_t> bytes, const SearchPattern& p) {
  return FindPattern(bytes, p).has_value();
}

bool ReadFrameBytes(CaptureSession& s, uint32_t frame, std::vector<uint8_t>& out) {
  return ReadInto(s, frame, out);
}

// ---------------------------------------------------------------- find next

FrameSearch::Result FrameSearch::FindNext(CaptureSession& s, const SearchPattern& pattern) {
  Result r;
  // Entry 0 of FrameOrder is not a row, so it holds one row fewer than its size.
  const size_t held = s.FrameOrder.empty() ? 0 : s.FrameOrder.size() - 1;
  const uint32_t rows = static_cast<uint32_t>(std::min<size_t>(s.VisibleCount, held));
  // searchRow_ is 1-based and is advanced first, so after a match at row 3 the next search begins
  // at row 4, and 0 begins at row 1.
  for (++searchRow_; searchRow_ <= rows; ++searchRow_) {
    const uint32_t frame = s.FrameOrder[searchRow_];
    if (!ReadInto(s, frame, bytes_)) {
      r.What = Outcome::ReadError;
      // searchRow_ stays at the unreadable row, so the next Find Next resumes after it.
      r.Row = searchRow_ - 1;
      r.Frame = frame;
      return r;
    }
    if (const std::optional<size_t> at = FindPattern(bytes_, pattern)) {
      r.What = Outcome::Found;
      r.Row = searchRow_ - 1;
      r.Offset = static_cast<uint32_t>(*at);
      r.Length = static_cast<uint32_t>(pattern.Bytes.size());
      r.Frame = frame;
      return r;
    }
  }
  // A pass with no match resets the position; the result stays NotFound.
  searchRow_ = 0;
  return r;
}

std::string FoundInFrameText(const CaptureSession& s, uint32_t frame) {
  return findmsg::kFoundIn + std::to_string(ShownFrameNumber(s.Env.settings, frame));
}

// ---------------------------------------------------------------- goto

const char* GotoMessage(GotoStatus status) {
  switch (status) {
    case GotoStatus::NotNumeric:
      return gotomsg::kNotNumeric;
    case GotoStatus::NotInFile:
      return gotomsg::kNotInFile;
    case GotoStatus::NotShown:
      return gotomsg::kNotShown;
    default:
      return nullptr;
  }
}

GotoResult ResolveGoto(const CaptureSession& s, std::string_view text) {
  GotoResult r;
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Empty text, or a lone sign, stays NotNumeric.
  if (text.empty()) return r;
  // Past this every number is outside any file; it also keeps the value
  // far from the 64-bit limit, however many digits follow.
  constexpr int64_t kBeyond = int64_t{1} << 40;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return r;
    // Digits are still checked after n reaches 2^40 but no longer added, so n stays at or above
    // 2^40, beyond any 32-bit frame count, and never overflows.
    if (n < kBeyond) n = n * 10 + (c - '0');
  }
  // With FirstFrame 0 and 100 frames, numbers 0..99 are valid, and 5 maps to frame 6.
  const int64_t first = s.Env.settings.FirstFrame;
  const int64_t last = first + int64_t{s.FrameCount} - 1;
  // A negative number is refused even when it is "-0" and FirstFrame is 0.
  if (negative || n < first || n > last) {
    r.Status = GotoStatus::NotInFile;
    return r;
  }
  const int64_t row = RowOfFrame(s, static_cast<uint32_t>(n - first + 1));
  // The frame exists but is not among the shown rows.
  if (row < 0) {
    r.Status = GotoStatus::NotShown;
    return r;
  }
  r.Status = GotoStatus::Found;
  r.Row = static_cast<uint32_t>(row);
  return r;
}

}  // namespace kestle
