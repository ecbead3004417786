#include "output/grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "decode/addresses.h"
#include "config/environment.h"
#include "decode/fields.h"
#include "engine/session.h"
#include "engine/summary.h"
#include "decode/text.h"

namespace kestle {

namespace {
// Weight is the column's share when ColumnWidths divides the grid's width; the nine weights sum to
// 30.
struct ColumnInfo {
  const char* Header;
  int Weight;
  int PrintWidth;
  bool Right;
};
constexpr ColumnInfo kColumns[9] = {
    {"No.", 2, 6, true},           {"Time", 2, 14, false},         {"Length", 2, 8, true},
    {"Source Node", 4, 32, false}, {"S-Port", 2, 8, true},         {"Dest Node", 4, 32, false},
    {"D-Port", 2, 8, true},        {"Description", 10, 60, false}, {"Protocol", 2, 10, false}};

// Null outside A..I, so the lookups below give an empty header, weight 0, print width 0 and left
// alignment for such a letter.
const ColumnInfo* Info(char letter) {
  return letter >= 'A' && letter <= 'I' ? &kColumns[letter - 'A'] : nullptr;
}
}  // namespace

std::string_view ColumnHeader(char letter) {
  const ColumnInfo* i = Info(letter);
  return i ? i->Header : "";
}
int ColumnWeight(char letter) {
  const ColumnInfo* i = Info(letter);
  return i ? i->Weight : 0;
}
int PrintColumnWidth(char letter) {
  const ColumnInfo* i = Info(letter);
  return i ? i->PrintWidth : 0;
}
bool ColumnRightAligned(char letter) {
  const ColumnInfo* i = Info(letter);
  return i && i->Right;
}

namespace {
constexpr size_t kTimeOfDayLength = 12;  // "hh:mm:ss.zzz"
// The longest 64-bit text has 20 characters, so std::to_chars always fits and its error result is
// not checked.
constexpr size_t kNumberLength = 24;     // room for any 64-bit number

// Writes "hh:mm:ss.zzz" at `p`; returns the end.
char* PutTimeOfDay(char* p, uint32_t seconds, uint32_t micro) {
  // Only the time within the day is written, with microseconds cut to milliseconds: 3725 seconds
  // and 45678 microseconds give "01:02:05.045". No terminating zero is written.
  const uint32_t day = seconds % 86400;
  const uint32_t ms = (micro / 1000) % 1000;
  const uint32_t parts[3] = {day / 3600, day / 60 % 60, day % 60};
  for (int i = 0; i < 3; ++i) {
    p[3 * i] = static_cast<char>('0' + parts[i] / 10);
    p[3 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    p[3 * i + 2] = i < 2 ? ':' : '.';
  }
  p[9] = static_cast<char>('0' + ms / 100);
  p[10] = static_cast<char>('0' + ms / 10 % 10);
  p[11] = static_cast<char>('0' + ms % 10);
  return p + kTimeOfDayLength;
}

void AppendTimeOfDay(std::string& out, uint32_t seconds, uint32_t micro) {
  char text[kTimeOfDayLength];
  out.append(text, PutTimeOfDay(text, seconds, micro));
}

template <typename T>
char* PutNumber(char* p, T v) {
  return std::to_chars(p, p + kNumberLength, v).ptr;
}

template <typename T>
void AppendNumber(std::string& out, T v) {
  char text[kNumberLength];
  out.append(text, PutNumber(text, v));
}

// Shows a node pair as its network entry's host name, else its dotted IPv4 address, else its name;
// failing all those, the MAC entry's text. Index 0, or one past the table, gives nothing, so a
// frame without a node has an empty cell.
void AppendNodeText(std::string& out, const CaptureSession& s, uint32_t idx) {
  const auto& reg = s.Nodes;
  if (idx == 0 || idx > reg.NodeStatCount()) return;
  const NodeStatRec& pair = reg.NodeStatTable[idx];
  if (pair.NetNode != 0 && pair.NetNode <= reg.NodeCount()) {
    const NodeEntryRec& n = reg.NodeTable[pair.NetNode];
    if (n.IPv4 != 0) {
      if (n.HostName.empty())
        out += FormatIPv4(n.IPv4);
      else
        out += n.HostName;
      return;
    }
    if (!n.Name.empty()) {
      out += n.Name;
      return;
    }
  }
  if (pair.MacNode != 0 && pair.MacNode <= reg.NodeCount())
    out += reg.NodeTable[pair.MacNode].MacText;
}
}  // namespace

std::string FormatTimeOfDay(uint32_t seconds, uint32_t micro) {
  std::string s;
  AppendTimeOfDay(s, seconds, micro);
  return s;
}

// Over an hour or a day, the time is cut to whole units: 200000 gives "> 2d" and 7300 gives ">
// 2h", while 3600 is still "3600.0000". Otherwise it keeps four decimals with the '.' swapped for
// the locale's separator, so 1.5 with "," gives "1,5000".
std::string FormatRelativeTime(double v, std::string_view decimalSep) {
  char buf[64];
  if (v > 86400) {
    std::snprintf(buf, sizeof buf, "> %lldd", static_cast<long long>(v / 86400));
    return buf;
  }
  if (v > 3600) {
    std::snprintf(buf, sizeof buf, "> %lldh", static_cast<long long>(v / 3600));
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  if (decimalSep != ".") {
    if (size_t p = s.find('.'); p != std::string::npos) s.replace(p, 1, decimalSep);
  }
  return s;
}

std::string NodeText(const CaptureSession& s, uint32_t idx) {
  std::string text;
  AppendNodeText(text, s, idx);
  return text;
}

std::string FrameCellText(const CaptureSession& s, uint32_t frame, char letter) {
  std::string text;
  AppendFrameCellText(text, s, frame, letter);
  return text;
}

// Lays every pair's text end to end in text_, with ends_ holding NodeStatCount()+2 offsets: entry
// i spans ends_[i] to ends_[i+1], and entry 0 is an empty span. The prefetches only warm the
// cache.
NodeTexts::NodeTexts(const CaptureSession& s) {
  const uint32_t n = s.Nodes.NodeStatCount();
  ends_.reserve(size_t{n} + 2);
  ends_.push_back(0);
  // The pairs' entries lie anywhere in the address table: each is asked of
  // memory a few pairs ahead.
  constexpr uint32_t kAhead = 16;
  const auto& pairs = s.Nodes.NodeStatTable;
  const auto& entries = s.Nodes.NodeTable;
  for (uint32_t i = 0; i <= n; ++i) {
    if (i + kAhead <= n) {
      const NodeStatRec& ahead = pairs[i + kAhead];
      if (ahead.NetNode < entries.size()) __builtin_prefetch(&entries[ahead.NetNode]);
      if (ahead.MacNode < entries.size()) __builtin_prefetch(&entries[ahead.MacNode]);
    }
    AppendNodeText(text_, s, i);
    ends_.push_back(text_.size());
  }
}

// Appends nothing for a frame outside 1..FrameCount or a letter outside A..I. When `nodes` is
// given, its stored texts replace walking the address tables for the two node columns.
void AppendFrameCellText(std::string& out, const CaptureSession& s, uint32_t frame, char letter,
                         const NodeTexts* nodes) {
  if (frame < 1 || frame > s.FrameCount) return;
  const FrameTabRec& r = s.FrameTable[frame];
  const Settings& set = s.Env.settings;
  switch (letter) {
    case 'A':
      AppendNumber(out, ShownFrameNumber(set, frame));
      return;
    case 'B': {
      if (set.TimeFormat == 1) {
        out += FormatRelativeTime(r.RelTime, s.Env.Locale.DecimalSep);
        return;
      }
      if (set.TimeFormat == 2) {
        double v = 0;
        // TimeFormat 2 gives the time since the nearest earlier visible frame, found by walking
        // back past hidden ones. The unsigned counter stops after frame 1, and a frame with no
        // visible predecessor shows 0.
        for (uint32_t n = frame - 1; n >= 1; --n)
          if (s.FrameTable[n].Visible) {
            v = r.RelTime - s.FrameTable[n].RelTime;
            break;
          }
        out += FormatRelativeTime(v, s.Env.Locale.DecimalSep);
        return;
      }
      const FrameArrival t = s.Arrival(frame);
      AppendTimeOfDay(out, t.Seconds, t.Micro);
      return;
    }
    case 'C':
      AppendNumber(out, r.CapLen);
      return;
    case 'D':
      if (nodes)
        out += (*nodes)[r.SrcNode];
      else
        AppendNodeText(out, s, r.SrcNode);
      return;
    case 'E':
      AppendNumber(out, r.SrcPort);
      return;
    case 'F':
      if (nodes)
        out += (*nodes)[r.DstNode];
      else
        AppendNodeText(out, s, r.DstNode);
      return;
    case 'G':
      AppendNumber(out, r.DstPort);
      return;
    case 'H':
      out += s.Description(frame);
      return;
    case 'I':
      out += s.Env.Protocols.Name(s.Paths.ProtocolOf(r.Protocol));
      return;
    default:
      return;
  }
}

namespace {
// Turns the tabs and line ends from `p` to `end` into spaces. Eight bytes
// at a time are first tested for any byte below 0x0E, which almost no cell
// holds.
void BlankBreaks(char* p, char* const end) {
  // Subtracting 0x0E from every byte sets the top bit of any byte that was below 0x0E, and & ~w
  // drops bytes whose top bit was already set; tab, line feed and carriage return are all below
  // 0x0E.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    // Not zero exactly when a byte of w is below 0x0E.
    if (((w - kOnes * 0x0E) & ~w & kHigh) != 0) break;
    p += 8;
  }
  for (; p < end; ++p)
    if (*p == '\t' || *p == '\n' || *p == '\r') *p = ' ';
}
}  // namespace

FrameRowFormatter::FrameRowFormatter(const CaptureSession& s) : s_(s), nodes_(s) {}

void FrameRowFormatter::AppendRows(std::string& out, std::span<const uint32_t> frames) const {
  // On a capture of hundreds of thousands of stations and Descriptions, a
  // row's texts lie anywhere in their tables: where each lies is asked for
  // this many rows ahead, the text itself half as many.
  constexpr size_t kAhead = 16;
  const auto entry = [&](size_t i) -> const FrameTabRec* {
    const uint32_t frame = frames[i];
    return frame >= 1 && frame <= s_.FrameCount ? &s_.FrameTable[frame] : nullptr;
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    // The last rows get no prefetch; an out-of-range frame number is skipped here but still gets
    // its empty row from AppendRow.
    if (i + kAhead < frames.size())
      if (const FrameTabRec* r = entry(i + kAhead)) {
        nodes_.PrefetchPlace(r->SrcNode);
        nodes_.PrefetchPlace(r->DstNode);
        s_.Descriptions.PrefetchPlace(r->Description);
      }
    if (i + kAhead / 2 < frames.size())
      if (const FrameTabRec* r = entry(i + kAhead / 2)) {
        nodes_.PrefetchText(r->SrcNode);
        nodes_.PrefetchText(r->DstNode);
        s_.Descriptions.PrefetchText(r->Description);
      }
    AppendRow(out, frames[i]);
  }
}

// Always writes all nine columns in letter order A to I, whatever ColumnSel holds; a frame outside
// 1..FrameCount gives nine empty cells.
void FrameRowFormatter::AppendRow(std::string& out, uint32_t frame) const {
  if (frame < 1 || frame > s_.FrameCount) {
    out += "\t\t\t\t\t\t\t\t\n";
    return;
  }
  const FrameTabRec& r = s_.FrameTable[frame];
  const Settings& set = s_.Env.settings;
  // The row is written in place, in room made for its longest form, and
  // cut to what it took.
  std::string relative;  // the Time cell, as a time since the first or last frame
  if (set.TimeFormat == 1 || set.TimeFormat == 2) AppendFrameCellText(relative, s_, frame, 'B');
  const std::string_view texts[4] = {nodes_[r.SrcNode], nodes_[r.DstNode],
                                     s_.Descriptions.Get(r.Description),
                                     s_.Env.Protocols.Name(s_.Paths.ProtocolOf(r.Protocol))};
  // Room is four numbers of at most kNumberLength each, the longer Time form, eight tabs and a
  // line feed, plus the four texts. For example, texts of 12, 12, 30 and 3 bytes with a time of
  // day reserve 96 + 12 + 9 + 57 = 174 bytes.
  size_t room = 4 * kNumberLength + std::max(relative.size(), kTimeOfDayLength) + 9;
  for (std::string_view t : texts) room += t.size();
  const size_t from = out.size();
  out.resize(from + room);
  char* p = out.data() + from;
  auto text = [&p](std::string_view t) {
    // An empty view's data() may be null, which memcpy must not be given; tabs and line ends
    // become spaces, so no text can split a cell or a row.
    if (!t.empty()) std::memcpy(p, t.data(), t.size());
    BlankBreaks(p, p + t.size());
    p += t.size();
  };
  p = PutNumber(p, ShownFrameNumber(set, frame));
  *p++ = '\t';
  if (set.TimeFormat == 1 || set.TimeFormat == 2) {
    text(relative);
  } else {
    const FrameArrival t = s_.Arrival(frame);
    p = PutTimeOfDay(p, t.Seconds, t.Micro);
  }
  *p++ = '\t';
  p = PutNumber(p, r.CapLen);
  *p++ = '\t';
  text(texts[0]);
  *p++ = '\t';
  p = PutNumber(p, r.SrcPort);
  *p++ = '\t';
  text(texts[1]);
  *p++ = '\t';
  p = PutNumber(p, r.DstPort);
  *p++ = '\t';
  text(texts[2]);
  *p++ = '\t';
  text(texts[3]);
  *p++ = '\n';
  out.resize(static_cast<size_t>(p - out.data()));
}

// `row` counts from 0 and FrameOrder from 1; `column` indexes ColumnSel, so cells follow the
// user's column order. Anything out of range gives an empty cell.
std::string GetGridCell(const CaptureSession& s, uint32_t row, size_t column) {
  const std::string& cols = s.Env.settings.ColumnSel;
  if (row >= s.VisibleCount || column >= cols.size() || row + 1 >= s.FrameOrder.size()) return {};
  return FrameCellText(s, s.FrameOrder[row + 1], cols[column]);
}

}  // namespace kestle

namespace kestle {

// Modes 1..9 sort columns A..I ascending and 10..18 sort the same columns descending, so 12 is
// column C, descending; SortLetter reads an invalid mode as column A.
bool ValidSortMode(int m) { return m >= 1 && m <= 18; }
char SortLetter(int m) {
  if (!ValidSortMode(m)) return 'A';
  return static_cast<char>('A' + (m > 9 ? m - 10 : m - 1));
}
bool SortDescending(int m) { return m > 9 && m <= 18; }

// A click on the column already sorted ascending turns it descending; any other click sorts the
// clicked column ascending. Mode 3 with 'C' gives 12, and 12 with 'C' gives 3; letters outside
// A..I leave the mode unchanged.
int SortModeAfterClick(int sortMode, char letter) {
  if (letter < 'A' || letter > 'I') return sortMode;
  const int k = letter - 'A' + 1;
  return sortMode == k ? k + 9 : k;
}

namespace {

// Key of a node column: the sender's or receiver's IPv4 address, then,
// between two frames without one, the MAC text.
uint32_t NodeIPv4(const CaptureSession& s, uint32_t idx) {
  const auto& reg = s.Nodes;
  if (idx == 0 || idx > reg.NodeStatCount()) return 0;
  const uint32_t net = reg.NodeStatTable[idx].NetNode;
  return net != 0 && net <= reg.NodeCount() ? reg.NodeTable[net].IPv4 : 0;
}
std::string_view NodeMac(const CaptureSession& s, uint32_t idx) {
  const auto& reg = s.Nodes;
  if (idx == 0 || idx > reg.NodeStatCount()) return {};
  const uint32_t mac = reg.NodeStatTable[idx].MacNode;
  return mac != 0 && mac <= reg.NodeCount() ? reg.NodeTable[mac].MacText
                                            : std::string_view{};
}

template <typename T>
int Cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Reorders FrameOrder's slots 1..VisibleCount in place. It does nothing when no frame is visible,
// the mode is invalid, or FrameOrder is shorter than VisibleCount+1.
void SortFrameOrder(CaptureSession& s, int sortMode) {
  if (s.VisibleCount == 0 || !ValidSortMode(sortMode)) return;
  if (s.FrameOrder.size() < size_t{s.VisibleCount} + 1) return;
  const char letter = SortLetter(sortMode);
  const bool desc = SortDescending(sortMode);
  // The number and Time columns both sort by frame number: the rows are rebuilt from the Visible
  // flags by walking the frame table forward or backward, and put stops once VisibleCount rows are
  // filled.
  if (letter == 'A' || letter == 'B') {
    uint32_t row = 0;
    auto put = [&](uint32_t n) {
      if (s.FrameTable[n].Visible && row < s.VisibleCount) s.FrameOrder[++row] = n;
    };
    if (desc)
      for (uint32_t n = s.FrameCount; n >= 1; --n) put(n);
    else
      for (uint32_t n = 1; n <= s.FrameCount; ++n) put(n);
    // Frames marked visible always fill the rows the filter counted; keep
    // the count honest should the two ever disagree.
    s.VisibleCount = row;
    // Every frame in capture order needs no stored order.
    if (!desc && row == s.FrameCount) s.FrameOrder.SetIdentity(s.FrameCount);
    return;
  }
  // Each frame's key is its column value's rank among the values that
  // column can hold, ranked once; the rows then sort as numbers, ties by
  // frame number in both directions.
  std::vector<uint32_t> rank;
  // Sorts the indexes 0..count of a table by `compare` and ranks their distinct values, with equal
  // values sharing a rank: texts "b", "a", "b", "c" at indexes 0..3 rank 1, 0, 1, 2.
  auto rankBy = [&](uint32_t count, auto&& compare) {
    std::vector<uint32_t> order(count + 1);
    for (uint32_t i = 0; i <= count; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
    rank.assign(count + 1, 0);
    uint32_t r = 0;
    for (uint32_t i = 1; i <= count; ++i) {
      if (compare(order[i - 1], order[i]) != 0) ++r;
      rank[order[i]] = r;
    }
  };
  switch (letter) {
    case 'D':
    case 'F':
      // Pairs with an IPv4 address order by it, and pairs sharing one tie whatever their MAC;
      // pairs without one sort first, ordered by MAC text. A host name shown in the cell plays no
      // part in the order.
      rankBy(s.Nodes.NodeStatCount(), [&](uint32_t a, uint32_t b) {
        const uint32_t ia = NodeIPv4(s, a), ib = NodeIPv4(s, b);
        if (ia != ib) return Cmp(ia, ib);
        if (ia != 0) return 0;
        return NodeMac(s, a).compare(NodeMac(s, b));
      });
      break;
    case 'H':
      rankBy(s.Descriptions.Count(), [&](uint32_t a, uint32_t b) {
        return s.Descriptions.Get(StrRef{a}).compare(s.Descriptions.Get(StrRef{b}));
      });
      break;
    case 'I':
      rankBy(s.Paths.Count(), [&](uint32_t a, uint32_t b) {
        return s.Env.Protocols.Name(s.Paths.ProtocolOf(a))
            .compare(s.Env.Protocols.Name(s.Paths.ProtocolOf(b)));
      });
      break;
    default:
      break;
  }
  // Length and port columns sort by raw value; ranked columns use the rank, with an index past it
  // counting as 0.
  auto keyOf = [&](uint32_t n) -> uint32_t {
    const FrameTabRec& f = s.FrameTable[n];
    auto ranked = [&](uint32_t v) { return v < rank.size() ? rank[v] : 0; };
    switch (letter) {
      case 'C':
        return f.CapLen;
      case 'E':
        return f.SrcPort;
      case 'G':
        return f.DstPort;
      case 'D':
        return ranked(f.SrcNode);
      case 'F':
        return ranked(f.DstNode);
      case 'H':
        return ranked(f.Description.Id);
      case 'I':
        return ranked(f.Protocol);
      default:
        return 0;
    }
  };
  auto first = s.FrameOrder.begin() + 1;
  auto last = first + s.VisibleCount;
  std::vector<uint64_t> keyed;
  keyed.reserve(s.VisibleCount);
  for (auto it = first; it != last; ++it) {
    const uint32_t k = keyOf(*it);
    // The key goes in the high 32 bits and the frame number in the low ones, so one ascending sort
    // orders by key with ties broken by frame number; descending flips only the key. Keys 10, 10,
    // 40 for frames 5, 2, 7 sort descending as 7, 2, 5.
    keyed.push_back((uint64_t{desc ? UINT32_MAX - k : k} << 32) | *it);
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size(); ++i)
    first[static_cast<std::ptrdiff_t>(i)] = static_cast<uint32_t>(keyed[i]);
}

// Linear search over the shown rows: returns the zero-based row, or -1 for frame 0 or a frame not
// shown.
int64_t RowOfFrame(const CaptureSession& s, uint32_t frame) {
  if (frame == 0) return -1;
  for (uint32_t row = 1; row <= s.VisibleCount && row < s.FrameOrder.size(); ++row)
    if (s.FrameOrder[row] == frame) return row - 1;
  return -1;
}

// Leading empty cells are dropped, but after the first text every cell is joined with " | ", empty
// or not: {"", "a", "", "b"} gives "a |  | b".
std::string JoinRowCells(const std::vector<std::string>& cells) {
  std::string out;
  bool started = false;
  for (const auto& c : cells) {
    if (!started) {
      if (c.empty()) continue;
      started = true;
    } else {
      out += " | ";
    }
    out += c;
  }
  return out;
}

std::string CopyRowText(const CaptureSession& s, uint32_t row) {
  std::vector<std::string> cells;
  for (size_t col = 0; col < s.Env.settings.ColumnSel.size(); ++col)
    cells.push_back(GetGridCell(s, row, col));
  return JoinRowCells(cells);
}

// Rows alternate background by parity. A tagged frame takes the tagged background and text colour
// 0; other shown frames keep the row background, with their protocol colour made readable against
// it. Rows outside the shown range get the plain colours.
RowColours GridRowColours(const CaptureSession& s, uint32_t row, const ViewPalette& p) {
  const uint32_t background = row % 2 == 0 ? p.EvenRow : p.OddRow;
  const RowColours plain{background, p.Text};
  if (row >= s.VisibleCount || row + 1 >= s.FrameOrder.size()) return plain;
  const uint32_t frame = s.FrameOrder[row + 1];
  if (frame >= 1 && frame <= s.FrameCount && s.FrameTable[frame].Tagged)
    return {kTaggedBackground, 0};
  return {background, ReadableTextColour(GetProtocolColour(s, frame), background, p)};
}

// Each column gets its weight times the available width divided by the weights' sum; the remainder
// goes to the first 'B' column, or is unused if there is none. "ABH" in 150 gives unit 10 and
// remainder 10, so widths 20, 30 and 100.
std::vector<int> ColumnWidths(std::string_view columnSel, int available) {
  std::vector<int> widths;
  int sum = 0;
  for (char c : columnSel) sum += ColumnWeight(c);
  if (sum == 0) return std::vector<int>(columnSel.size(), 0);
  if (available < 0) available = 0;
  const int unit = available / sum, rest = available % sum;
  bool restGiven = false;
  for (char c : columnSel) {
    int w = unit * ColumnWeight(c);
    if (c == 'B' && !restGiven) {
      w += rest;
      restGiven = true;
    }
    widths.push_back(w);
  }
  return widths;
}

// Raises each column to its least width and takes what was added from the first 'H' column, though
// not below H's own least width (or 0). "ABH" in 150 with least {30, 10, 40} gives 30, 30, 90;
// without an 'H' column the total may exceed `available`.
std::vector<int> FitColumnWidths(std::string_view columnSel, int available,
                                 const std::vector<int>& least) {
  std::vector<int> widths = ColumnWidths(columnSel, available);
  int excess = 0;
  for (size_t i = 0; i < widths.size() && i < least.size(); ++i) {
    if (widths[i] >= least[i]) continue;
    excess += least[i] - widths[i];
    widths[i] = least[i];
  }
  const size_t h = columnSel.find('H');
  if (h != std::string_view::npos && excess > 0)
    widths[h] = std::max(h < least.size() ? least[h] : 0, widths[h] - excess);
  return widths;
}

}  // namespace kestle
