/*
 * Table tests for the rules of release_rules.h: system codes and names from version values, the
 * report's bytes, progress percentages, signature decoding, allowed program names, manifest text
 * and release order. Each test loops over its cases and prints the input on failure, so the
 * failing row names the rule it checks.
 */
#include "release_rules.h"

#include <gtest/gtest.h>

#include "datetime.h"
#include "text.h"

namespace zanvo {
namespace {

// A version value as GetVersion gives it: build number high, minor, major low.
int32_t Version(int major, int minor, int build = 7601) { return (build << 16) | (minor << 8) | major; }

// Versions 10.0, 6.3 and 4.0 fall outside the table and get -1 with its name; the last case sets
// the high bit and another build number to show that only the two low bytes count.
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
    // Checks the name the report would carry, reached through ToText just as
    // SystemNameOfThisMachine reaches it.
    EXPECT_EQ(SystemName(ToText(OsVersionCode(c.version))), Text(c.name)) << std::hex << c.version;
  }
  EXPECT_EQ(SystemName("0"), Text());
  EXPECT_EQ(SystemName("05"), Text());  // codes compare as texts
}

TEST(ReportBytes, JoinsTimeVersionAndSystemWithNothingBetween) {
  // At midnight ToText writes the date alone, and an empty version adds nothing between the time
  // and the system.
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

// Covers the missing-file value -1, a local file larger than the listed size (150, not capped),
// every listed size that is not positive, and sizes past 32 bits that the double division handles.
TEST(ProgressPercent, RoundsHalvesUpAndHasNoPercentageWithoutAListedSize) {
  struct Case {
    int64_t local, listed;
    int32_t want;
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
      {int64_t{3} << 31, int64_t{6} << 31, 50},  // sizes past 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.local, c.listed), c.want) << c.local << " of " << c.listed;
}

TEST(SignatureBytes, TakesExactly128HexDigits) {
  std::string digits;
  // The digits alternate "09" and "aF", so the first bytes are 0x09 and 0xAF and both letter cases
  // are read.
  for (int i = 0; i < 64; ++i) digits += (i % 2) ? "aF" : "09";
  Bytes bytes = SignatureBytes(digits);
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes.data()[0], 0x09);
  EXPECT_EQ(bytes.data()[1], 0xAF);

  // Too short, too long, a letter that is not hex, a blank and an "x" each reject the whole text.
  const std::string bad[] = {
      "", digits.substr(1), digits + "0", digits.substr(2) + "g0", digits.substr(2) + " 0", digits.substr(2) + "0x"};
  for (const std::string& text : bad) EXPECT_TRUE(SignatureBytes(text).empty()) << text;
}

// Rows go by rule: characters, length, device names and the installation's own files; "CONSOLE",
// "COM10" and "LPTX" pass because only the exact device forms are refused.
TEST(ProgramNameAllowed, KeepsTheNewProgramInTheRunDirectory) {
  struct Case {
    std::string name;
    bool allowed;
  } cases[] = {
      {"zanvo", true},
      {"zanvo2", true},
      {"Zanvo_Desktop-2", true},
      {std::string(32, 'a'), true},
      {"", false},
      {std::string(33, 'a'), false},
      {std::string(300, 'a'), false},
      {"zanvo2.1", false},  // a dot would let "x.exe" + ".exe" name another kind of file
      {"表情", false},
      {"\x95\x5C", false},  // a two-byte character whose second byte is 0x5C
      {"\x80\\x", false},
      {"zanvo\x95", false},
      {"zan*", false},
      {"a:b", false},
      {"zanvo ", false},
      {"..\\evil", false},
      {"..", false},
      {"sub\\zanvo", false},
      {"sub/zanvo", false},
      {"C:zanvo", false},
      {"zanvo:stream", false},
      {"\\\\server\\share\\zanvo", false},
      {std::string("zan\0vo", 6), false},
      // Device names pass the characters but open a device.
      {"CON", false},
      {"con", false},
      {"NUL", false},
      {"COM1", false},
      {"LPT1", false},
      {"AUX", false},
      {"PRN", false},
      {"CONSOLE", true},
      {"COM10", true},
      {"LPTX", true},
      // The installation's other files, in any letter case.
      {"update", false},
      {"UPDATE", false},
      {"Update", false},
      {"herald", false},
      {"report", false},
      {"gif", false},
      {"config", false},
      {"uninstall", false},
      {"updater", true},
  };
  // The name is built with its size, so the case with an embedded NUL reaches ProgramNameAllowed
  // whole.
  for (const Case& c : cases) EXPECT_EQ(ProgramNameAllowed(Text(c.name.data(), c.name.size())), c.allowed) << c.name;
}

// A 32-byte digest of 0x11 bytes with a chosen first and last byte, so the expected hex is "ab",
// sixty ones and "0f".
Bytes Digest(unsigned char first, unsigned char last) {
  std::string d(32, '\x11');
  d.front() = static_cast<char>(first);
  d.back() = static_cast<char>(last);
  return Bytes(std::move(d));
}

// The sizes include 0 and 5000000000 to show that the size is written in full decimal, past 32
// bits.
TEST(ReleaseManifest, SpellsTheFieldsAsTheyStandAndTheHashInLowerCase) {
  const std::string hash = "ab" + std::string(60, '1') + "0f";  // a leading zero nibble kept
  struct Case {
    const char* id;
    const char* version;
    const char* name;
    uint64_t size;
    Bytes sha256;
    std::string want;
  } cases[] = {
      {"7", "2.0", "zanvo", 34567, Digest(0xAB, 0x0F),
       "zanvo-release-1\nid=7\nversion=2.0\nname=zanvo\nsize=34567\nsha256=" + hash + "\n"},
      // No field is trimmed or read as a number: "07" stays "07", a space stays.
      {"07", " 2.0", "Zanvo", 0, Digest(0xAB, 0x0F),
       "zanvo-release-1\nid=07\nversion= 2.0\nname=Zanvo\nsize=0\nsha256=" + hash + "\n"},
      {"", "", "", 5000000000ull, Digest(0xAB, 0x0F),
       "zanvo-release-1\nid=\nversion=\nname=\nsize=5000000000\nsha256=" + hash + "\n"},
      {"7", "版本二", "zanvo", 1, Digest(0xAB, 0x0F),
       "zanvo-release-1\nid=7\nversion=版本二\nname=zanvo\nsize=1\nsha256=" + hash + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReleaseManifest(c.id, c.version, c.name, c.size, c.sha256).str(), c.want);
}

// Cases cover equal numbers written differently, numeric rather than text order, installed and
// signed ids that are empty, signed or padded with spaces, and both sides of the 64-bit limit.
TEST(ReleaseOrder, OnlyAGreaterSignedNumberMovesForward) {
  struct Case {
    const char* signedId;
    const char* installed;
    bool newer;
  } cases[] = {
      {"7", "6", true},
      {"7", "7", false},
      {"6", "7", false},
      {"07", "7", false},  // the same number
      {"7", "07", false},
      {"10", "9", true},  // numbers, not texts
      {"9", "10", false},
      {"1", "", false},  // nothing installed to go forward from
      {"0", "", false},
      {"1", "abc", false},  // an unreadable installed id neither
      {"1", " 5", false},
      {"1", "5 ", false},
      {"1", "-5", false},
      {"1", "99999999999999999999", false},  // past 64 bits: no number
      {"", "0", false},                      // a signed id must be a number
      {"", "", false},
      {"abc", "", false},
      {"7a", "6", false},
      {"+7", "6", false},
      {" 7", "6", false},
      {"-7", "", false},
      {"99999999999999999999", "6", false},
      {"18446744073709551615", "18446744073709551614", true},  // the largest number
      {"18446744073709551616", "6", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReleaseIsNewer(c.signedId, c.installed), c.newer) << c.signedId << " over " << c.installed;
}

}  // namespace
}  // namespace zanvo
