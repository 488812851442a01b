/*
 * Runs each alternative a Value can hold through the four readers, checking every result. Then
 * checks ClampInt at the extremes of 64-bit input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "property_value.h"

namespace zanvo {
namespace {

// Every kind reads its settings through these: a write of the wrong type must give the
// kind's neutral value, never a stale or garbled one.
TEST(PropertyValue, ConvertsEachHeldType) {
  // One held value and what each reader must give for it. asColour is compared as the raw
  // 0x00BBGGRR word.
  struct Case {
    const char* what;
    Value v;
    int32_t asInt;
    bool asBool;
    const char* asText;
    // A negative number reinterprets as unsigned here: -7 becomes 0xFFFFFFF9.
    uint32_t asColour;
  } cases[] = {
      {"nothing", Value(), 0, false, "", 0},
      {"number", int32_t{-7}, -7, true, "", 0xFFFFFFF9u},
      {"zero", int32_t{0}, 0, false, "", 0},
      {"truth", true, 1, true, "", 1},
      {"falsehood", false, 0, false, "", 0},
      {"colour", Colour{0x00FF8000u}, 0x00FF8000, true, "", 0x00FF8000u},
      {"black", kBlack, 0, false, "", 0},
      {"default colour", kDefaultColour, static_cast<int32_t>(0xFF000000u), true, "", 0xFF000000u},
      {"colour as a number", int32_t{0x00336699}, 0x00336699, true, "", 0x00336699u},
      {"text that reads as a number", Text("12"), 0, false, "12", 0},
      {"bytes", Bytes(std::string("ab\0cd", 5)), 0, false, "ab", 0},
      {"font", FontRecord{}, 0, false, "", 0},
  };
  // Texts are never parsed, so "12" gives 0 from AsInt and false from AsBool. Only number, truth
  // and colour yield a nonzero AsInt.
  for (const Case& c : cases) {
    EXPECT_EQ(AsInt(c.v), c.asInt) << c.what;
    EXPECT_EQ(AsBool(c.v), c.asBool) << c.what;
    EXPECT_EQ(AsText(c.v), Text(c.asText)) << c.what;
    EXPECT_EQ(AsColour(c.v).bgr, c.asColour) << c.what;
  }
}

// std::clamp works in 64 bits, so the narrowing cast only ever sees a value already within [lo,
// hi]. For example, 1 << 40 against INT32_MAX gives INT32_MAX.
TEST(PropertyValue, ClampsWideValues) {
  struct Case {
    int64_t v, lo, hi;
    int32_t want;
  } cases[] = {
      {5, 0, 10, 5},
      {-1, 0, 10, 0},
      {11, 0, 10, 10},
      {INT64_MAX, -32627, 32627, 32627},
      {INT64_MIN, -32627, 32627, -32627},
      {int64_t{1} << 40, 0, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampInt(c.v, c.lo, c.hi), c.want) << c.v;
}

}  // namespace
}  // namespace zanvo
