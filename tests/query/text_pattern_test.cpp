#include "query/text_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

namespace kestle {
namespace {

// Every supported pattern finds what the library's ECMAScript search (letter
// case aside) finds, in texts like the Descriptions it is run over.
TEST(TextPattern, AgreesWithTheLibrarySearch) {
  const char* const patterns[] = {
      "",
      "tcp",
      "^Ethernet",
      "HTTP$",
      "i.v4",
      "ip(v4|v6)",
      "(?:ack|syn)+",
      "a*",
      "[0-9]+",
      "[^a-z ]{3}",
      "\\d{2,3}",
      "\\bTCP\\b",
      "\\Bcp",
      "x?y?z?$",
      "[\\w/]+ \\(",
      "\\s\\S",
      "a|b|",
      "(a|ab)(c|bcd)",
      "(b|c)+d?",
      "[a-c-]",
      "\\x2F",
      "[.]",
      "\\.",
      "e{1}t{0,1}h",
      "(ACK FIN)",
      "^$",
      "[]",
      "(a*b)?c",
      "DNS.*Query",
      "[-/]IPV",
  };
  const char* const texts[] = {
      "",
      "Ethernet II/IPV4/TCP (ACK FIN)/HTTP",
      "802.3/LLC/STP",
      "Ethernet II/IPV6/UDP/DNS Query A www.example.com",
      "abcd-xyz",
      "ISL/ ethernet",
  };
  for (const char* p : patterns) {
    const std::optional<TextPattern> ours = TextPattern::Compile(p);
    ASSERT_TRUE(ours) << p;
    const std::regex theirs(p, std::regex::ECMAScript | std::regex::icase);
    for (const char* t : texts)
      EXPECT_EQ(ours->Search(t), std::regex_search(t, theirs)) << "/" << p << "/ in \"" << t << '"';
  }
}

TEST(TextPattern, RefusesWhatItCannotRunAndWhatIsNoPattern) {
  for (const char* p : {"(", ")", "a)", "[a", "*a", "a**", "a{2,1}", "a{", "(?=a)", "(?!a)",
                        "(a)\\1", "\\", "[z-a]", "a{1001}", "^*", "\\u0041"}) {
    EXPECT_FALSE(TextPattern::Compile(p)) << p;
  }
  // Nesting past the limit, and repetitions that would write out too many steps.
  EXPECT_FALSE(TextPattern::Compile(std::string(200, '(') + "a" + std::string(200, ')')));
  EXPECT_FALSE(TextPattern::Compile("((a{1000}){1000})"));
  EXPECT_TRUE(TextPattern::Compile(std::string(50, '(') + "a" + std::string(50, ')')));
}

// Patterns that make a backtracking search take exponential time (or
// overflow its stack) are answered at once.
TEST(TextPattern, NoPatternMakesTheSearchRunAway) {
  const std::string text(5000, 'a');
  const auto start = std::chrono::steady_clock::now();
  for (const char* p :
       {"(.*)*(.*)*(.*)*(.*)*(.*)*c", "(a|aa)*(a|aa)*(a|aa)*b", "((a*)*)*$b", "(a?){30}a{30}c"}) {
    const std::optional<TextPattern> pattern = TextPattern::Compile(p);
    ASSERT_TRUE(pattern) << p;
    EXPECT_FALSE(pattern->Search(text)) << p;
  }
  EXPECT_TRUE(TextPattern::Compile("(a?){30}a{30}")->Search(text));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace kestle
