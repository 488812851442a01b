#include "text.h"

#include <gtest/gtest.h>

#include <string>

#include "text_ut.h"

namespace zanvo {
namespace {

// "\x81\x41" is one two-byte character whose second byte is the ASCII letter A.
const char* const kTrailA = "\x81\x41";

TEST(JoinText, JoinsInOrderAndSkipsMissing) {
  EXPECT_EQ(JoinText("a", "b"), Text("ab"));
  EXPECT_EQ(JoinText("a", Text(), "b"), Text("ab"));
  EXPECT_EQ(JoinText("本地图片：", "C:\\p.jpg", "|", std::string("x"), Text("y")), Text("本地图片：C:\\p.jpg|xy"));
  EXPECT_EQ(JoinText(Text(), Text()), Text());
  // A text ends at its first zero byte.
  EXPECT_EQ(JoinText(Text(std::string("a\0z", 3)), "b"), Text("ab"));
}

TEST(CompareText, ByteWiseUnsignedWithPrefixSmaller) {
  struct Case {
    Text a, b;
    int want;
  } cases[] = {
      {Text(), Text(), 0}, {Text(), "", 0},   {"", Text(), 0},    {"", "a", -1},     {"a", Text(), 1}, {"b", "abc", 1},
      {"ab", "abc", -1},   {"abc", "ab", 1},  {"abc", "abd", -1}, {"abc", "abc", 0}, {"B", "a", -1},  // no case folding
      {"\x80", "a", 1},    {"a", "\xFF", -1}, {"中", "中", 0},  // bytes are unsigned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareText(c.a, c.b), c.want) << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
  }
}

TEST(TextLength, CountsBytes) {
  EXPECT_EQ(TextLength(Text()), 0);
  EXPECT_EQ(TextLength("abc"), 3);
  EXPECT_EQ(TextLength("中文"), 4);
  EXPECT_EQ(TextLength(Text(std::string("ab\0c", 4))), 2);
}

TEST(FindText, Table) {
  struct Case {
    Text text, sought;
    int start;
    bool ignoreCase;
    int want;
  } cases[] = {
      {"abcabc", "abc", 1, false, 1},
      {"abcabc", "abc", 0, false, 1},  // start before the text: from the first byte
      {"abcabc", "abc", -5, false, 1},
      {"abcabc", "abc", 2, false, 4},  // position counts from the start of the text
      {"abcdefabc", "abc", 5, false, 7},
      {"abcabc", "abc", 5, false, -1},  // too little left
      {"abc", "c", 3, false, 3},
      {"abc", "c", 4, false, -1},  // start beyond the end
      {"abc", "c", 100, false, -1},
      {"", "a", 1, false, -1},
      {Text(), "a", 1, false, -1},
      {"abc", "", 1, false, -1},  // empty sought: never found
      {"ABC", "b", 1, false, -1},
      {"ABC", "b", 1, true, 2},
      {"abc", "BC", 1, true, 2},
      {"{", "[", 1, true, -1},        // only letters fold
      {"\xC1", "\xE1", 1, true, -1},  // bytes above ASCII never fold
      {"中文", "文", 1, false, 3},
      {"中文", "\xD0\xCE", 1, false, -1},  // would start on the second byte of 中
      {kTrailA, "A", 1, false, -1},
      {kTrailA, "a", 1, true, -1},
      {JoinText(kTrailA, "A"), "A", 1, false, 3},
      {"中文", "\xD0", 2, false, 2},    // a start inside a pair begins there
      {"ab\xD6", "\xD6", 1, false, 3},  // a lone lead byte at the end is still compared
      {"ab\xD6", "x", 1, false, -1},
      {"http://a/b.jpg", ".JPG", 1, true, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindText(c.text, c.sought, c.start, c.ignoreCase), c.want)
        << testing::PrintToString(c.text) << " / " << testing::PrintToString(c.sought) << " from " << c.start;
  }
}

TEST(FindText, DefaultsSearchWholeTextExactly) {
  EXPECT_EQ(FindText("xAa", "a"), 3);
  EXPECT_EQ(FindText("xAa", "a", 2), 3);
}

TEST(MidText, Table) {
  struct Case {
    Text text;
    int start, count;
    Text want;
  } cases[] = {
      {"abc", 2, 10, "bc"}, {"abc", 1, 3, "abc"},       {"abc", 3, 1, "c"}, {"abc", 0, 2, ""},
      {"abc", -1, 2, ""},   {"abc", 4, 1, ""},          {"abc", 1, 0, ""},  {"abc", 1, -1, ""},
      {Text(), 1, 1, ""},   {"中文", 2, 2, "\xD0\xCE"},  // plain bytes: cuts pairs
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MidText(c.text, c.start, c.count), c.want)
        << testing::PrintToString(c.text) << " " << c.start << "," << c.count;
  }
}

TEST(ReplaceText, Table) {
  struct Case {
    Text text, sought, with;
    int start, count;
    bool caseSensitive;
    Text want;
  } cases[] = {
      {"a-b-c", "-", "+", 1, kAllOccurrences, true, "a+b+c"},
      {"a-b-c", "-", "+", 1, 1, true, "a+b-c"},  // count 1: only the first
      {"a-b-c", "-", "+", 1, 0, true, "a-b-c"},  // count 0: unchanged
      {"a-b-c", "-", "+", 3, kAllOccurrences, true, "a-b+c"},
      {"a-b-c", "-", "+", -4, 1, true, "a+b-c"},
      {"a-b-c", "-", "+", 6, kAllOccurrences, true, "a-b-c"},   // start beyond the end
      {"a-b-c", "-", Text(), 1, kAllOccurrences, true, "abc"},  // missing: deleted
      {"a-b-c", "", "+", 1, kAllOccurrences, true, "a-b-c"},
      {Text(), "-", "+", 1, kAllOccurrences, true, ""},
      {"Aa", "a", "x", 1, kAllOccurrences, false, "xx"},  // not case-sensitive: folds A-Z
      {"Aa", "a", "x", 1, kAllOccurrences, true, "Ax"},
      {"aa", "a", "aa", 1, kAllOccurrences, true, "aaaa"},  // the replacement is not scanned again
      {"aaa", "aa", "b", 1, kAllOccurrences, true, "ba"},
      {"中文", "\xD0\xCE", "x", 1, kAllOccurrences, true, "中文"},  // no match inside pairs
      {"中文中", "中", "汉", 1, kAllOccurrences, true, "汉文汉"},
      {kTrailA, "A", "x", 1, kAllOccurrences, true, kTrailA},
      {"ab\xD6", "x", "y", 1, kAllOccurrences, true, "ab"},       // a lone lead byte reached is dropped
      {"ab\xD6", "xy", "z", 1, kAllOccurrences, true, "ab\xD6"},  // too short to reach: kept
      {"-ab", "a", "x", 2, 1, true, "-xb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceText(c.text, c.sought, c.with, c.start, c.count, c.caseSensitive), c.want)
        << testing::PrintToString(c.text) << " / " << testing::PrintToString(c.sought) << " from " << c.start
        << " count " << c.count;
  }
}

TEST(ReplaceText, ShortFormsUseDefaults) {
  EXPECT_EQ(ReplaceText("A-a", "a", "x", true), Text("A-x"));  // the form the programs use
  EXPECT_EQ(ReplaceText("A-a", "a", "x"), Text("x-x"));
  EXPECT_EQ(ReplaceText("A-a", "-"), Text("Aa"));
}

}  // namespace
}  // namespace zanvo
