// Grid and statistics benchmark: loads a capture once, then times what the
// window does after the load with the core's own functions: the first rows
// of the grid, sorting every column both ways, finding a frame's row, the
// node counters, one station's sessions, every station's sessions, and the
// graph series.
//   kestle-bench-grid FILE [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/environment.h"
#include "engine/session.h"
#include "output/grid.h"
#include "stats/graphs.h"
#include "stats/nodes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best of `runs` timings of f(), in milliseconds, each after setup().
template <class F, class S = void (*)()>
double BestMs(
    int runs, F&& f, S&& setup = [] {}) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    setup();
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

void Row(const char* what, double ms, const char* target = "") {
  std::printf("%-36s %9.1f ms  %s\n", what, ms, target);
}

}  // namespace

int main(int argc, char** argv) {
  kestle::ShareOneHeap();
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  kestle::Environment env;
  env.settings.MaxPackets = 4000000000u;
  kestle::StderrNotifier notifier;
  kestle::CaptureSession s(env, notifier);
  const auto t0 = Clock::now();
  if (!s.OpenSnifferFile(argv[1])) return 1;
  std::printf("%u frames loaded in %.3f s\n", s.FrameCount,
              std::chrono::duration<double>(Clock::now() - t0).count());

  size_t sink = 0;
  Row("first 60 rows, every column",
      BestMs(runs,
             [&] {
               for (uint32_t row = 0; row < 60 && row < s.VisibleCount; ++row)
                 for (size_t col = 0; col < env.settings.ColumnSel.size(); ++col)
                   sink += kestle::GetGridCell(s, row, col).size();
             }),
      "(target: grid usable within 1 s of the load)");
  for (char letter = 'A'; letter <= 'I'; ++letter) {
    for (const bool desc : {false, true}) {
      const int mode = letter - 'A' + 1 + (desc ? 9 : 0);
      char what[64];
      std::snprintf(what, sizeof what, "sort by column %c %s", letter,
                    desc ? "descending" : "ascending");
      // From the order of the load, as after opening the file.
      Row(what,
          BestMs(
              runs, [&] { kestle::SortFrameOrder(s, mode); },
              [&] { kestle::SortFrameOrder(s, 1); }),
          "(target 500 ms)");
    }
  }
  kestle::SortFrameOrder(s, 1);
  Row("row of the last frame", BestMs(runs, [&] { sink += kestle::RowOfFrame(s, s.FrameCount); }));
  Row("node counters", BestMs(runs, [&] { kestle::CreateNodeStats(s); }), "(target 100 ms)");
  const std::vector<uint32_t> nodes = kestle::NodesWithTraffic(s.Nodes);
  if (!nodes.empty()) {
    Row("one station's sessions",
        BestMs(
            runs,
            [&] { sink += kestle::BuildNodeSessions(s, nodes[nodes.size() / 2]).Sessions.size(); }),
        "(target 50 ms)");
  }
  Row("every station's sessions",
      BestMs(runs, [&] { sink += kestle::BuildAllNodeSessions(s).size(); }));
  for (int kind = 1; kind <= kestle::kGraphKindCount; ++kind) {
    char what[64];
    std::snprintf(what, sizeof what, "graph %s", std::string(kestle::GraphEntryName(kind)).c_str());
    Row(what, BestMs(runs, [&] { sink += kestle::ComputeGraph(s, kind).Points.size(); }),
        "(target 100 ms)");
  }
  return sink == 0xFFFFFFFF ? 1 : 0;
}
