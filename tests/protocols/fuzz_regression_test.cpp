// Replays the saved fuzz inputs (fuzz/regression/<target>/: the inputs that
// once crashed, hung or leaked, and a small set of seeds that reach every
// decoder) through the fuzz targets' entry points. Under the sanitizer build
// any read past a frame, leak or undefined behaviour fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using Entry = void (*)(const uint8_t*, size_t);

struct Target {
  const char* Name;
  Entry Run;
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.Name; }

std::vector<std::filesystem::path> Inputs(const char* target) {
  const std::filesystem::path dir =
      std::filesystem::path(KESTLE_SOURCE_DIR) / "fuzz" / "regression" / target;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzRegression : public testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, EverySavedInputRunsClean) {
  const std::vector<std::filesystem::path> files = Inputs(GetParam().Name);
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    GetParam().Run(bytes.data(), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression,
                         testing::Values(Target{"capture", kestle::fuzz::Capture},
                                         Target{"frames", kestle::fuzz::Frames},
                                         Target{"config", kestle::fuzz::Config},
                                         Target{"query", kestle::fuzz::Query}),
                         [](const testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
