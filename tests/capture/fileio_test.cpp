#include "capture/fileio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/builders.h"

namespace kestle {
namespace {

TEST(ZLib, VersionRule) {
  struct Case {
    const char* v;
    bool ok;
  } cases[] = {{"1.2.13", true}, {"1.3", true},    {"1.3.1.1-motley", true},
               {"2.0.0", true},  {"1.1.4", false}, {"1.0.9", false},
               {"", false},      {"abc", false},   {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(ZLibVersionAcceptable(c.v), c.ok) << (c.v ? c.v : "null");
  EXPECT_TRUE(ZLibUsable());
}

TEST(CaptureFile, PlainAndGzipReadAlike) {
  test::Bytes data;
  for (int i = 0; i < 600000; ++i) data.push_back(static_cast<uint8_t>(i * 7));
  test::TempFile plain(data, ".bin");
  test::TempFile gz(test::Gzip(data), ".bin.GZ");
  for (const auto& [path, useZLib] :
       {std::pair{plain.path(), false}, std::pair{plain.path(), true}, std::pair{gz.path(), true}})
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(path + (useZLib ? " with zlib" : "") + (ahead ? ", read ahead" : ""));
      CaptureFile f;
      ASSERT_TRUE(f.Open(path, useZLib));
      if (ahead) f.StartReadAhead();
      uint8_t buf[16];
      ASSERT_TRUE(f.ReadExact(buf, 16));
      EXPECT_EQ(buf[15], data[15]);
      // Backwards and forwards seeks, inside and outside the buffered block.
      for (uint64_t pos : {599990ull, 10ull, 300000ull, 262143ull, 262144ull, 5ull}) {
        ASSERT_TRUE(f.Seek(pos)) << pos;
        EXPECT_EQ(f.Tell(), pos);
        ASSERT_TRUE(f.ReadExact(buf, 4)) << pos;
        EXPECT_EQ(buf[0], data[pos]) << pos;
        EXPECT_EQ(buf[3], data[pos + 3]) << pos;
      }
      // A large read straight into the caller's buffer.
      std::vector<uint8_t> big(400000);
      ASSERT_TRUE(f.Seek(1000));
      ASSERT_TRUE(f.ReadExact(big.data(), big.size()));
      EXPECT_EQ(big[399999], data[400999]);
      // Reading past the end delivers what is there and reports the end.
      ASSERT_TRUE(f.Seek(data.size() - 3));
      EXPECT_FALSE(f.Eof());
      EXPECT_EQ(f.Read(buf, 16), 3u);
      EXPECT_TRUE(f.Eof());
      EXPECT_EQ(f.Read(buf, 1), 0u);
      EXPECT_FALSE(f.Failed());
      // Skipping forward, inside and outside the buffered block, to the very
      // end, and past it.
      ASSERT_TRUE(f.Seek(100));
      ASSERT_TRUE(f.Skip(20));
      EXPECT_EQ(f.Tell(), 120u);
      ASSERT_TRUE(f.Skip(400000));
      ASSERT_TRUE(f.ReadExact(buf, 1));
      EXPECT_EQ(buf[0], data[400120]);
      ASSERT_TRUE(f.Skip(data.size() - 400121));
      EXPECT_TRUE(f.Eof());
      ASSERT_TRUE(f.Seek(data.size() - 10));
      EXPECT_FALSE(f.Skip(11));
      EXPECT_TRUE(f.Eof());
      EXPECT_FALSE(f.CutShort());
    }
  CaptureFile est;
  ASSERT_TRUE(est.Open(gz.path(), true));
  EXPECT_EQ(est.Size(), test::ReadFile(gz.path()).size() * 4);
  CaptureFile missing;
  EXPECT_FALSE(missing.Open("/nonexistent/file", true));
  EXPECT_FALSE(missing.Open("/tmp", true));
}

// zlib ends a stream cut short like a whole one; the file tells them apart.
TEST(CaptureFile, CompressedStreamCutShort) {
  test::Bytes data(300000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 / 7);
  const test::Bytes gz = test::Gzip(data);
  struct Case {
    const char* name;
    size_t keep;  // bytes of the compressed file kept
    bool cutShort;
  } cases[] = {
      {"whole", gz.size(), false},
      {"without its end mark", gz.size() - 8, true},
      {"cut in the middle", gz.size() / 2, true},
  };
  for (const Case& c : cases)
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ahead ? ", read ahead" : ""));
      test::TempFile file(test::Bytes(gz.begin(), gz.begin() + static_cast<long>(c.keep)), ".gz");
      CaptureFile f;
      ASSERT_TRUE(f.Open(file.path(), true));
      if (ahead) f.StartReadAhead();
      std::vector<uint8_t> all(data.size() + 1);
      const size_t got = f.Read(all.data(), all.size());
      EXPECT_TRUE(f.Eof());
      EXPECT_EQ(f.CutShort(), c.cutShort);
      EXPECT_EQ(got == data.size(), c.keep >= gz.size() - 8);
      EXPECT_TRUE(std::equal(all.begin(), all.begin() + static_cast<long>(got), data.begin()));
    }
  // A plain file is never cut short: its end is its end.
  test::TempFile plain(test::Bytes(data.begin(), data.begin() + 1000), ".bin");
  CaptureFile f;
  ASSERT_TRUE(f.Open(plain.path(), true));
  EXPECT_FALSE(f.Skip(1001));
  EXPECT_FALSE(f.CutShort());
}

// Reads, seeks and skips in a random order, with the read-ahead started and
// stopped on the way, deliver the bytes at the positions asked for, from a
// plain file as from a compressed one; so do reads in place, whose bytes
// stay as they were through everything that follows until the next one or
// the read-ahead's stop (which lets go of its blocks).
TEST(CaptureFile, ReadAheadDeliversTheBytesOfPlainReading) {
  test::Bytes data(3500000);
  uint32_t x = 12345;
  for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  test::TempFile plain(data, ".bin");
  test::TempFile gz(test::Gzip(data), ".gz");
  for (const std::string& path : {plain.path(), gz.path()}) {
    SCOPED_TRACE(path);
    CaptureFile f;
    ASSERT_TRUE(f.Open(path, true));
    f.StartReadAhead();
    uint64_t pos = 0;
    uint32_t r = 99;
    auto next = [&](uint32_t n) { return (r = r * 1664525 + 1013904223) >> 8 & (n - 1); };
    std::vector<uint8_t> buf(1 << 19);
    const uint8_t* view = nullptr;
    size_t viewLen = 0, viewPos = 0, inPlace = 0;
    for (int step = 0; step < 800; ++step) {
      const uint32_t op = next(32);
      if (op >= 16) {
        const size_t n = op < 30 ? next(2048) : next(1 << 17);
        const uint8_t* p = f.ReadInPlace(n);
        if (p) {
          ASSERT_LE(pos + n, data.size()) << step;
          view = p;
          viewLen = n;
          viewPos = pos;
          pos += n;
          ++inPlace;
        }  // else not all there: nothing moved (checked below)
      } else if (op < 10) {
        const size_t n = op < 8 ? next(4096) : next(1 << 19);
        const size_t want = std::min<uint64_t>(n, data.size() - pos);
        ASSERT_EQ(f.Read(buf.data(), n), want) << step;
        ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + static_cast<long>(want),
                               data.begin() + static_cast<long>(pos)))
            << step;
        pos += want;
      } else if (op < 12) {
        pos = next(1 << 22) % data.size();
        ASSERT_TRUE(f.Seek(pos)) << step;
      } else if (op < 14) {
        const uint64_t n = next(1 << 16);
        EXPECT_EQ(f.Skip(n), pos + n <= data.size()) << step;
        pos = std::min<uint64_t>(pos + n, data.size());
      } else if (op == 14) {
        f.StopReadAhead();
        view = nullptr;
      } else {
        f.StartReadAhead();
      }
      ASSERT_EQ(f.Tell(), pos) << step;
      ASSERT_EQ(f.Eof(), pos == data.size()) << step;
      if (view) {
        ASSERT_TRUE(std::equal(view, view + viewLen, data.begin() + static_cast<long>(viewPos)))
            << step;
      }
    }
    EXPECT_GT(inPlace, 100u);
    EXPECT_FALSE(f.Failed());
    EXPECT_FALSE(f.CutShort());
  }
}

}  // namespace
}  // namespace kestle
