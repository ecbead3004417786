#include "decode/stringpool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestle {
namespace {

TEST(StringPool, EqualTextsShareOneCopyAndEveryTextReadsBack) {
  StringPool pool;
  const StrRef a = pool.Add("Ethernet II/IPV4/TCP (ACK)");
  const StrRef b = pool.Add("Ethernet II/IPV4/UDP/DNS");
  const StrRef c = pool.Add("Ethernet II/IPV4/TCP (ACK)");
  EXPECT_EQ(pool.Get(a), "Ethernet II/IPV4/TCP (ACK)");
  EXPECT_EQ(pool.Get(b), "Ethernet II/IPV4/UDP/DNS");
  EXPECT_EQ(c, a);
  // A prefix of a stored text is a text of its own.
  EXPECT_EQ(pool.Get(pool.Add("Ethernet II/IPV4")), "Ethernet II/IPV4");
  EXPECT_EQ(pool.Add(""), StrRef{});
  EXPECT_EQ(pool.Get(StrRef{}), "");
  pool.Clear();
  EXPECT_EQ(pool.Get(pool.Add("x")), "x");
}

TEST(StringPool, KeptTextsAndTextsAddedAfterTheIndexIsLetGo) {
  StringPool pool;
  const StrRef a = pool.Add("Ethernet II/ARP");
  // Kept bytes read back where they were put, and are no text of the pool.
  const std::string_view kept = pool.Keep("00:0C:29:01:02:03");
  EXPECT_EQ(kept, "00:0C:29:01:02:03");
  EXPECT_EQ(pool.Keep(""), "");
  EXPECT_EQ(pool.Count(), 1u);
  EXPECT_NE(pool.Add("00:0C:29:01:02:03"), StrRef{});
  EXPECT_EQ(pool.Count(), 2u);
  // Once the index is let go of, a text added again is stored again.
  pool.ReleaseIndex();
  const StrRef again = pool.Add("Ethernet II/ARP");
  EXPECT_NE(again, a);
  EXPECT_EQ(pool.Get(again), "Ethernet II/ARP");
  EXPECT_EQ(pool.Get(a), "Ethernet II/ARP");
  EXPECT_EQ(kept, "00:0C:29:01:02:03");
  pool.Clear();
  EXPECT_EQ(pool.Add("x"), pool.Add("x"));  // indexing again after Clear
}

TEST(StringPool, TextsReadBackWhenNearlyAllAreNewAndAcrossBlocks) {
  // Past the trial the index is given up when few texts repeat; texts
  // added before and after stay readable, and blocks fill up and follow.
  StringPool pool;
  std::vector<std::pair<StrRef, std::string>> added;
  for (int i = 0; i < 200000; ++i) {
    std::string t = "Query host" + std::to_string(i) + ".example.com" + std::string(i % 40, '.');
    added.emplace_back(pool.Add(t), t);
    if (i % 1000 == 0) added.emplace_back(pool.Add("repeated"), "repeated");
  }
  EXPECT_GT(pool.BytesUsed(), 2u << 20);
  for (const auto& [ref, text] : added) ASSERT_EQ(pool.Get(ref), text);
}

}  // namespace
}  // namespace kestle
