#include "release_rules.h"

#include <gtest/gtest.h>

#include "datetime.h"
#include "text.h"

namespace zanvo {
namespace {

// A version value as GetVersion gives it: build number high, minor, major low.
int32_t Version(int major, int minor, int build = 7601) { return (build << 16) | (minor << 8) | major; }

TEST(OsVersionCode, NamesTheSystemsOfTheTable) {
  struct Case {
    int32_t version;
    int32_t code;
    const char* name;
  } cases[] = {
      {Version(5, 0), 1, "Win2000"},
      {Version(5, 1), 2, "WinXP"},
      {Version(5, 2), 3, "Win2003"},
      {Version(6, 0), 4, "Win Vista"},
      {Version(6, 1), 5, "Win7"},
      {Version(6, 2), 6, "Win8"},
      {Version(10, 0), -1, "未知或 Win10"},
      {Version(6, 3), -1, "未知或 Win10"},
      {Version(4, 0), -1, "未知或 Win10"},
      // The build number and the high bit of a 9x system do not change the result.
      {static_cast<int32_t>(0x80000000u | (2222u << 16) | 0x0106u), 5, "Win7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OsVersionCode(c.version), c.code) << std::hex << c.version;
    EXPECT_EQ(SystemName(ToText(OsVersionCode(c.version))), Text(c.name)) << std::hex << c.version;
  }
  EXPECT_EQ(SystemName("0"), Text());
  EXPECT_EQ(SystemName("05"), Text());  // codes compare as texts
}

TEST(ReportBytes, JoinsTimeVersionAndSystemWithNothingBetween) {
  DateTime time = MakeDateTime({2016, 7, 9, 6, 45, 16});
  struct Case {
    DateTime time;
    const char* version;
    const char* system;
    const char* want;
  } cases[] = {
      {time, "1.3.7.9", "Win7", "2016年7月9日6时45分16秒1.3.7.9Win7"},
      {time, "", "Win8", "2016年7月9日6时45分16秒Win8"},
      {MakeDateTime({2016, 7, 9, 0, 0, 0}), "2.0", "未知或 Win10", "2016年7月9日2.0未知或 Win10"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportBytes(c.time, c.version, c.system), ToBytes(Text(c.want))) << c.want;
}

TEST(ProgressPercent, RoundsHalvesUpAndHasNoPercentageWithoutAListedSize) {
  struct Case {
    int32_t local, listed, want;
  } cases[] = {
      {1989000, 2000000, 99},   // 99.45
      {1990000, 2000000, 100},  // 99.5
      {2000000, 2000000, 100},
      {-1, 2000000, 0},
      {0, 2000000, 0},
      {3000000, 2000000, 150},
      {5, 0, 0},
      {-1, 0, 0},
      {0, 0, 0},
      {5, -3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.local, c.listed), c.want) << c.local << " of " << c.listed;
}

TEST(SignatureBytes, TakesExactly128HexDigits) {
  std::string digits;
  for (int i = 0; i < 64; ++i) digits += (i % 2) ? "aF" : "09";
  Bytes bytes = SignatureBytes(digits);
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes.data()[0], 0x09);
  EXPECT_EQ(bytes.data()[1], 0xAF);

  const std::string bad[] = {
      "", digits.substr(1), digits + "0", digits.substr(2) + "g0", digits.substr(2) + " 0", digits.substr(2) + "0x"};
  for (const std::string& text : bad) EXPECT_TRUE(SignatureBytes(text).empty()) << text;
}

TEST(ProgramNameAllowed, KeepsTheNewProgramInTheRunDirectory) {
  struct Case {
    const char* name;
    bool allowed;
  } cases[] = {
      {"zanvo", true},    {"zanvo2.1", true},      {"表情", true},
      {"\x95\x5C", true},  // a two-byte character whose second byte is 0x5C, not a backslash
      {"", false},        {"..\\evil", false},     {"..", false},
      {"a..b", false},    {"sub\\zanvo", false},   {"sub/zanvo", false},
      {"C:zanvo", false}, {"zanvo:stream", false}, {"\\\\server\\share\\zanvo", false},
      {"CON", false},     {"con", false},          {"NUL", false},
      {"nul.txt", false}, {"COM1", false},         {"com9.tar", false},
      {"LPT1", false},    {"Lpt3.x", false},       {"AUX", false},
      {"PRN", false},     {"CON .txt", false},     {"CONSOLE", true},
      {"COM10", true},    {"LPTX", true},          {"zanvo\x95", true},  // a lone lead byte at the end hides nothing
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramNameAllowed(c.name), c.allowed) << c.name;
}

}  // namespace
}  // namespace zanvo
