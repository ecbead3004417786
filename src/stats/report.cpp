/*
 * Writes tab-separated text reports from a capture session: a node grid with one row per station,
 * a session grid with one row per session of each station, and the points of one graph. Each
 * writer prints a header line first, then rows whose cells pass through Field, so a tab or line
 * break inside a cell cannot split a field or a row. The node and session writers both build a
 * NodeView and call Show before reading rows, so their row order follows that view.
 */
#include "stats/report.h"

#include <ostream>
#include <string>

#include "config/environment.h"
#include "engine/session.h"
#include "stats/graphs.h"
#include "stats/nodes.h"

namespace kestle {

namespace {

// Cell texts come from the frames and the resolver: keep them on one field.
std::string Field(std::string s) {
  // Each tab, newline and carriage return becomes a space, so the length is unchanged; for example
  // "a\tb\n" becomes "a b ".
  for (char& ch : s)
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  return s;
}

}  // namespace

void WriteNodeGrid(std::ostream& out, const CaptureSession& s) {
  // Columns run from 1 to kStatColumns, with a tab before every column except the first, so each
  // line holds exactly kStatColumns fields.
  for (int c = 1; c <= kStatColumns; ++c) out << (c > 1 ? "\t" : "") << NodeColumnHeader(c);
  out << "\n";
  NodeView view(s);
  view.Show();
  for (size_t row = 0; row < view.NodeRows(); ++row) {
    for (int c = 1; c <= kStatColumns; ++c)
      out << (c > 1 ? "\t" : "") << Field(view.NodeCell(row, c));
    out << "\n";
  }
}

void WriteSessionGrids(std::ostream& out, const CaptureSession& s) {
  out << "Station MAC\tStation IP";
  for (int c = 1; c <= kStatColumns; ++c) out << "\t" << SessionColumnHeader(c);
  out << "\n";
  NodeView view(s);
  view.Show();
  // Every station's sessions from one pass over the frames, each sorted as
  // the page sorts the selected station's.
  std::vector<std::vector<NodeSessionRec>> all = BuildAllNodeSessions(s);
  for (size_t row = 0; row < view.NodeRows(); ++row) {
    // PairAt maps the view row to an index into the vectors from BuildAllNodeSessions; taking a
    // reference lets SortSessions reorder that station's sessions in place.
    std::vector<NodeSessionRec>& sessions = all[view.PairAt(row)];
    SortSessions(s, sessions, view.SessionSortMode());
    // The station's first two node cells fill the Station MAC and Station IP fields and are
    // repeated at the start of each of its session rows; a station with no sessions writes no row.
    const std::string station = Field(view.NodeCell(row, 1)) + "\t" + Field(view.NodeCell(row, 2));
    for (const NodeSessionRec& r : sessions) {
      out << station;
      for (int c = 1; c <= kStatColumns; ++c) out << "\t" << Field(SessionCellText(s, r, c));
      out << "\n";
    }
  }
}

void WriteGraph(std::ostream& out, const CaptureSession& s, int kind) {
  const GraphSeries g = ComputeGraph(s, kind);
  out << g.Title << "\n"
      << g.BottomTitle << "\t" << g.LeftTitle << (g.Line ? "" : "\tPercent") << "\n";
  // The total is taken once, and each point's percent is its value over that total, written with
  // the locale's decimal separator.
  const uint64_t total = g.Total();
  for (const ChartPoint& p : g.Points) {
    out << Field(p.Label) << "\t" << p.Value;
    if (!g.Line) out << "\t" << PercentText(p.Value, total, s.Env.Locale.DecimalSep);
    out << "\n";
  }
}

}  // namespace kestle
