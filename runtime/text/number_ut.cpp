/*
 * Checks RoundNumber against a table of halves, negative decimals, zero and huge values, then its
 * default of zero decimals and how a rounded value prints. Also checks ShiftLeft, ShiftRight and
 * BitAnd against worked results, including counts outside 0..31 and picking channels out of a
 * colour word.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "text.h"

namespace zanvo {
namespace {

TEST(RoundNumber, HalvesAwayFromZeroWithNudge) {
  struct Case {
    double x;
    int decimals;
    double want;
  } cases[] = {
      {2.5, 0, 3},        {-2.5, 0, -3},      {2.4999, 0, 2},   {0.5, 0, 1},
      {1.005, 2, 1.01},  // 100.49999999999999 before the nudge
      {-1.005, 2, -1.01}, {1.004, 2, 1.0},    {0.125, 2, 0.13}, {1250, -2, 1300},
      {1249, -2, 1200},   {-1250, -2, -1300}, {0, 3, 0},        {123456789.5, 0, 123456790},
      {1e300, 0, 1e300},  // no integer overflow on the way
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place, and the streamed tail names the failing
  // input and decimals.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundNumber(c.x, c.decimals), c.want) << c.x << " to " << c.decimals;
  EXPECT_DOUBLE_EQ(RoundNumber(7.5), 8);
  EXPECT_EQ(ToText(RoundNumber(1.005, 2)), Text("1.01"));
}

// First case: ShiftLeft(0x8001, 16) is 0x80010000, which is negative, so ShiftRight by 16 copies
// the sign in and gives 0xFFFF8001, which is -32767.
TEST(Bits, ShiftsAndMask) {
  struct Case {
    int32_t got, want;
  } cases[] = {
      {ShiftRight(ShiftLeft(0x8001, 16), 16), -32767},  // the sign is copied in
      {ShiftLeft(1, 31), INT32_MIN},
      {ShiftLeft(1, 33), 2},          // count mod 32
      {ShiftLeft(1, -1), INT32_MIN},  // -1 mod 32 is 31
      {ShiftLeft(5, 32), 5},
      {ShiftRight(-8, 1), -4},
      {ShiftRight(-1, 31), -1},
      {ShiftRight(0x7FFFFFFF, 30), 1},
      {ShiftRight(0x12345678, 8), 0x123456},
      {ShiftRight(0x12345678, 40), 0x123456},
      {BitAnd(0x123456, 255), 0x56},
      {BitAnd(0x123456, 65280), 0x3400},
      {BitAnd(ShiftRight(0x00336699, 8), 255), 0x66},  // green of a colour
      {BitAnd(ShiftRight(0x00336699, 16), 255), 0x33},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace zanvo
