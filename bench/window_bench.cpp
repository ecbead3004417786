// Window benchmark: opens a capture in the desktop program's main window
// (offscreen unless a platform is set) and times what its user waits for:
// the open with the grid's first rows painted, sorting by each column
// (a header click, both ways, with the repaint), paging through the grid,
// jumping to its end and selecting a row there (one frame decoded).
//   kestle-bench-window FILE
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/environment.h"
#include "config/ini.h"
#include "engine/session.h"
#include "frame_model.h"
#include "main_window.h"
#include "output/grid.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void Row(const std::string& what, double ms, const char* target = "") {
  std::printf("%-40s %9.1f ms  %s\n", what.c_str(), ms, target);
}

// Paints the grid now and lets the window handle what the change queued.
void Paint(QTableView* grid) {
  grid->viewport()->repaint();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  kestle::ShareOneHeap();
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string file = argv[1];

  kestle::Environment env;
  env.settings.MaxPackets = 4000000000u;
  env.settings.LookupHostNames = false;
  kestle::StderrNotifier notifier;

  // The load alone, as the core does it, to tell the window's own part
  // (best of two, as the open below).
  double loadMs = 1e30;
  for (int run = 0; run < 2; ++run) {
    kestle::CaptureSession s(env, notifier);
    const auto t0 = Clock::now();
    if (!s.OpenSnifferFile(file)) return 1;
    loadMs = std::min(loadMs, MsSince(t0));
  }

  kestle::IniFile ini;
  kestle::ui::MainWindow window(env, ini, QString(), notifier);
  window.resize(1280, 900);
  window.show();
  QApplication::processEvents();
  QTableView* grid = window.Grid();

  double openMs = 1e30, paintMs = 1e30;
  Clock::time_point t0;
  for (int run = 0; run < 2; ++run) {
    t0 = Clock::now();
    if (!window.OpenFile(QString::fromStdString(file))) return 1;
    openMs = std::min(openMs, MsSince(t0));
    t0 = Clock::now();
    Paint(grid);
    paintMs = std::min(paintMs, MsSince(t0));
  }
  const uint32_t frames = window.Session().FrameCount;
  std::printf("%u frames; the load alone (core, best of 2) %.0f ms\n", frames, loadMs);
  Row("open: load, grid, first frame decoded (best of 2)", openMs);
  Row("first rows painted after the open", paintMs);
  Row("grid usable after the end of the load", std::max(0.0, openMs - loadMs) + paintMs,
      "(target: within 1000 ms)");

  QHeaderView* header = grid->horizontalHeader();
  const std::string& cols = env.settings.ColumnSel;
  for (int pass = 0; pass < 2; ++pass)
    for (int section = 0; section < header->count(); ++section) {
      const std::string name(kestle::ColumnHeader(cols[static_cast<size_t>(section)]));
      // The first click sorts a column ascending, the second descending.
      for (const char* way : {"ascending", "descending"}) {
        t0 = Clock::now();
        emit header->sectionClicked(section);
        Paint(grid);
        if (pass == 1) Row("sort by " + name + " " + way + ", painted", MsSince(t0), "(target 500 ms)");
      }
    }
  // Back to capture order.
  emit header->sectionClicked(0);
  Paint(grid);

  QScrollBar* bar = grid->verticalScrollBar();
  constexpr int kPages = 200;
  t0 = Clock::now();
  for (int i = 0; i < kPages; ++i) {
    bar->setValue(bar->value() + bar->pageStep());
    Paint(grid);
  }
  Row("page down, painted (each of " + std::to_string(kPages) + ")", MsSince(t0) / kPages);
  t0 = Clock::now();
  bar->setValue(bar->maximum());
  Paint(grid);
  Row("jump to the last page, painted", MsSince(t0));
  t0 = Clock::now();
  grid->selectRow(static_cast<int>(window.Session().VisibleCount) - 1);
  Paint(grid);
  Row("select the last row: its frame decoded and shown", MsSince(t0));
  return 0;
}
