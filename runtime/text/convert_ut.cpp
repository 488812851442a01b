/*
 * Tests the conversions by tables: each case pairs an input with the expected text, integer or
 * bytes, and a failure prints the input. The cases cover rounding to significant digits, the zero
 * cutoff of byte blocks, full-width input, 32-bit wraparound, out-of-range reals and the byte
 * order of numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "text.h"
#include "text_ut.h"

namespace zanvo {
namespace {

// 1205.6318359375 has 14 significant digits, so %.13g rounds away its last one, giving
// 1205.631835938.
TEST(ToText, Reals) {
  struct Case {
    double value;
    Text want;
  } cases[] = {
      {1024.0 / 1024, "1"}, {0.1, "0.1"},       {1205.6318359375, "1205.631835938"},  // 13 significant digits
      {512.0, "512"},       {0.5, "0.5"},       {-2.25, "-2.25"},
      {0.0, "0"},           {1e13, "1e+13"},    {9999999999999.0, "9999999999999"},
      {1e-5, "1e-05"},      {0.0001, "0.0001"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToText(c.value), c.want) << c.value;
  EXPECT_EQ(ToText(0.1f), Text("0.1"));  // single precision: 6 digits
  // 1234567 has seven digits, one more than %.6g keeps, so it switches to exponent form.
  EXPECT_EQ(ToText(1234567.0f), Text("1.23457e+06"));
}

TEST(ToText, IntegersBytesBooleansAndTexts) {
  EXPECT_EQ(ToText(0), Text("0"));
  EXPECT_EQ(ToText(-42), Text("-42"));
  EXPECT_EQ(ToText(std::numeric_limits<int32_t>::min()), Text("-2147483648"));
  EXPECT_EQ(ToText(static_cast<uint8_t>(255)), Text("255"));
  EXPECT_EQ(ToText(static_cast<int64_t>(-1234567890123456789LL)), Text("-1234567890123456789"));

  // The block holds five bytes with a zero in the middle; the text ends at that zero.
  EXPECT_EQ(ToText(Bytes(std::string("ab\0cd", 5))), Text("ab"));  // up to the first zero
  EXPECT_EQ(ToText(Bytes(std::string("xyz"))), Text("xyz"));
  EXPECT_EQ(ToText(Bytes()), Text());

  EXPECT_EQ(ToText(true), Text("真"));
  EXPECT_EQ(ToText(false), Text("假"));
  EXPECT_EQ(ToText("字面"), Text("字面"));  // not taken for a boolean
  EXPECT_EQ(ToText(Text("abc")), Text("abc"));
}

// Each text is narrowed, then read as leading white space, one optional sign and ASCII digits; any
// other character ends the number, and no digits give 0.
TEST(ToInt, Texts) {
  struct Case {
    Text text;
    int32_t want;
  } cases[] = {
      {"250", 250},
      {"２５０", 250},  // full-width digits
      {"－５", -5},     // full-width sign
      {"＋７", 7},
      {"　12", 12},  // ideographic space is white space
      {" 12ab", 12},
      {"\t\n\v\f\r 42", 42},
      {"-12", -12},
      {"+7", 7},
      {"ab", 0},
      {"", 0},
      {Text(), 0},
      {"-", 0},
      {"- 5", 0},
      {"--5", 0},
      {"12 34", 12},
      {"中12", 0},       // other two-byte characters stay and stop the number
      {"１２\xD6", 12},  // a lone lead byte at the end
      {"2147483647", 2147483647},
      {"2147483648", -2147483648LL},  // wraps in 32 bits
      {"-2147483648", -2147483648LL},
      {"4294967297", 1},
      {"\xA3\xB1\xA1\xAB", 1},  // 1 then the full-width tilde
      {"\xA1\xEE"
       "5",
       0},  // full-width star is not a sign
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt(c.text), c.want) << testing::PrintToString(c.text);
}

// 2147483648.0 keeps its low 32 bits as a signed value, -2147483648, and ±(2^32 + n) gives ±n,
// while values beyond ±2^63 and NaN give 0.
TEST(ToInt, RealsTruncateTowardZeroAndKeepLow32Bits) {
  struct Case {
    double value;
    int32_t want;
  } cases[] = {
      {-3.9, -3},
      {3.9, 3},
      {-0.5, 0},
      {2147483648.0, -2147483648LL},
      {4294967296.0 + 5, 5},
      {-4294967296.0 - 7, -7},
      {1e30, 0},  // beyond 64 bits
      {-1e30, 0},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt(c.value), c.want) << c.value;
  // The float 2.5f converts to double and truncates toward zero to 2.
  EXPECT_EQ(ToInt(2.5f), 2);
}

// Each width takes its own overload: bytes zero-extend, int16_t sign-extends, and 32- and 64-bit
// values keep their low 32 bits, so 0xFFFFFFFF80000000 gives -2147483648.
TEST(ToInt, OtherIntegers) {
  EXPECT_EQ(ToInt(static_cast<uint8_t>(200)), 200);  // a byte is unsigned
  EXPECT_EQ(ToInt(static_cast<int16_t>(-5)), -5);    // a 16-bit value keeps its sign
  EXPECT_EQ(ToInt(static_cast<uint32_t>(0xFFFFFFFFu)), -1);
  EXPECT_EQ(ToInt(static_cast<int64_t>(0x100000005LL)), 5);
  EXPECT_EQ(ToInt(static_cast<uint64_t>(0xFFFFFFFF80000000ULL)), -2147483648LL);
}

TEST(ToBytes, TextsBlocksAndNumbers) {
  EXPECT_EQ(ToBytes(Text("ab")), Bytes(std::string("ab")));
  EXPECT_EQ(ToBytes(Text("中")).size(), 2u);
  EXPECT_TRUE(ToBytes(Text()).empty());
  // Copying a block keeps its zero bytes, unlike converting a text, which stops at the first.
  EXPECT_EQ(ToBytes(Bytes(std::string("a\0b", 3))), Bytes(std::string("a\0b", 3)));

  // Numbers become their raw bytes, lowest first: 0x01020304 gives 04 03 02 01, and the reals give
  // their IEEE 754 bit patterns in the same order.
  struct Case {
    Bytes got;
    std::string want;
  } cases[] = {
      {ToBytes(static_cast<uint8_t>(0xAB)), "\xAB"},
      {ToBytes(static_cast<int16_t>(0x0102)), std::string("\x02\x01", 2)},
      {ToBytes(static_cast<int32_t>(0x01020304)), "\x04\x03\x02\x01"},
      {ToBytes(-1), "\xFF\xFF\xFF\xFF"},
      {ToBytes(static_cast<int64_t>(0x0102030405060708LL)), "\x08\x07\x06\x05\x04\x03\x02\x01"},
      {ToBytes(1.0), std::string("\0\0\0\0\0\0\xF0\x3F", 8)},
      {ToBytes(1.0f), std::string("\0\0\x80\x3F", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, Bytes(c.want));
}

// Empty parts add nothing, and zero bytes from any part survive, including one made by converting
// a zero byte.
TEST(JoinBytes, ConcatenatesAndKeepsZeros) {
  EXPECT_TRUE(JoinBytes(Bytes(), Bytes(), Bytes()).empty());
  EXPECT_EQ(JoinBytes(Bytes(std::string("a")), Bytes(), Bytes(std::string("\0b", 2))), Bytes(std::string("a\0b", 3)));
  EXPECT_EQ(JoinBytes(ToBytes(Text("x")), ToBytes(static_cast<uint8_t>(0))), Bytes(std::string("x\0", 2)));
}

}  // namespace
}  // namespace zanvo
