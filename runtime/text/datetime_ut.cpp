/*
 * Tests the calendar conversions against known day numbers, across every day of the clamped range
 * and as ToText renders them. Each known case is checked in both directions, fields to count and
 * count to fields. A fixture installs a fixed clock for CurrentTime and passes the clock it
 * replaced back to SetClock after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "clock.h"
#include "text.h"
#include "text_ut.h"

namespace zanvo {
namespace {

// The time defaults to midnight, so most cases name only the date.
DateFields Fields(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  DateFields f;
  f.year = y;
  f.month = mo;
  f.day = d;
  f.hour = h;
  f.minute = mi;
  f.second = s;
  return f;
}

bool SameFields(const DateFields& a, const DateFields& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

// Formats fields for failure messages only.
std::string Show(const DateFields& f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d-%d-%d %d:%d:%d", f.year, f.month, f.day, f.hour, f.minute, f.second);
  return buf;
}

// 1900-03-01 being 61 shows that no 29 February 1900 is counted.
TEST(DateTime, KnownDays) {
  struct Case {
    DateFields f;
    double days;
  } cases[] = {
      {Fields(1899, 12, 30), 0},          {Fields(1899, 12, 31), 1},       {Fields(1900, 1, 1), 2},
      {Fields(1900, 3, 1), 61},  // 1900 is not a leap year
      {Fields(1970, 1, 1), 25569},        {Fields(2000, 2, 29), 36585},    {Fields(2015, 3, 27), 42090},
      {Fields(100, 1, 1), -657434},       {Fields(9999, 12, 31), 2958465}, {Fields(1899, 12, 29, 6), -1.25},
      {Fields(2015, 3, 27, 12), 42090.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(MakeDateTime(c.f).days, c.days) << Show(c.f);
    EXPECT_TRUE(SameFields(SplitDateTime(DateTime{c.days}), c.f))
        << c.days << " gave " << Show(SplitDateTime(DateTime{c.days}));
  }
}

TEST(DateTime, EveryDayOfTheRangeRoundTrips) {
  // Starting one day before the range makes the first iteration check the step from 31 December of
  // year 99 to 1 January 100.
  DateFields prev = SplitDateTime(DateTime{kFirstDateTime - 1});
  // About 3.6 million days; ASSERT stops at the first bad day rather than flooding the output.
  for (int day = static_cast<int>(kFirstDateTime); day <= static_cast<int>(kLastDateTime); ++day) {
    DateFields f = SplitDateTime(DateTime{static_cast<double>(day)});
    // Consecutive days: either the next day of the month or the first of the next month.
    bool next = (f.year == prev.year && f.month == prev.month && f.day == prev.day + 1) ||
                (f.day == 1 && ((f.year == prev.year && f.month == prev.month + 1) ||
                                (f.year == prev.year + 1 && f.month == 1 && prev.month == 12)));
    ASSERT_TRUE(next) << day << ": " << Show(prev) << " then " << Show(f);
    // Exact equality holds because whole day numbers are exact doubles.
    ASSERT_EQ(MakeDateTime(f).days, day) << Show(f);
    prev = f;
  }
  EXPECT_TRUE(SameFields(prev, Fields(9999, 12, 31)));
}

TEST(DateTime, TimeRoundsToTheNearestSecond) {
  double day = MakeDateTime(Fields(2015, 3, 27)).days;
  // 50709 seconds are 14 × 3600 + 5 × 60 + 9, hence 14:05:09.
  EXPECT_TRUE(SameFields(SplitDateTime(DateTime{day + 50709.0 / 86400}), Fields(2015, 3, 27, 14, 5, 9)));
  // 0.9999999999 of a day rounds to 86400 seconds, which rolls over to the next day's midnight.
  EXPECT_TRUE(SameFields(SplitDateTime(DateTime{day + 0.9999999999}), Fields(2015, 3, 28)));
  // On the negative side the roll goes away from zero, from -1 to -2, 28 December.
  EXPECT_TRUE(SameFields(SplitDateTime(DateTime{-1.9999999999}), Fields(1899, 12, 28)));
}

TEST(ToText, DateTimeForms) {
  struct Case {
    DateFields f;
    Text want;
  } cases[] = {
      {Fields(2015, 3, 27, 14, 5, 9), "2015年3月27日14时5分9秒"},
      {Fields(2015, 3, 27, 14, 5, 0), "2015年3月27日14时5分"},
      {Fields(2015, 3, 27, 14, 0, 0), "2015年3月27日14时"},
      {Fields(2015, 3, 27, 0, 0, 0), "2015年3月27日"},  // midnight: no time part
      {Fields(2015, 3, 27, 0, 0, 1), "2015年3月27日0时0分1秒"},
      {Fields(2015, 3, 27, 0, 0, 7), "2015年3月27日0时0分7秒"},
      {Fields(2015, 3, 27, 9, 30, 0), "2015年3月27日9时30分"},
      {Fields(2015, 3, 27, 0, 30, 0), "2015年3月27日0时30分"},
      {Fields(2015, 12, 1, 23, 59, 59), "2015年12月1日23时59分59秒"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToText(MakeDateTime(c.f)), c.want) << Show(c.f);
}

// Values are clamped before splitting; 2958465.5 clamps to 2958465 itself, midnight, so no time
// part prints.
TEST(ToText, DateTimeIsClampedFirst) {
  struct Case {
    double days;
    Text want;
  } cases[] = {
      {-1e9, "100年1月1日"},         {-657434.5, "100年1月1日"},
      {1e9, "9999年12月31日"},       {2958465.5, "9999年12月31日"},  // the last day's midnight, not its noon
      {std::nan(""), "100年1月1日"}, {-1.25, "1899年12月29日6时"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToText(DateTime{c.days}), c.want) << c.days;
}

class FixedClock : public testing::Test {
 protected:
  static DateFields Midnight() { return Fields(2015, 3, 27); }
  void TearDown() override { SetClock(saved_); }
  // saved_ holds what SetClock returns when the fixed clock goes in, and TearDown hands it back to
  // SetClock.
  Clock saved_ = SetClock(Clock{[]() -> uint32_t { return 0; }, Midnight});
};

TEST_F(FixedClock, CurrentTimeComesFromTheClock) {
  EXPECT_EQ(ToText(CurrentTime()), Text("2015年3月27日"));
  // Replacing the clock mid-test shows that CurrentTime reads it on each call.
  SetClock(Clock{[]() -> uint32_t { return 0; }, []() { return Fields(2015, 3, 27, 0, 0, 7); }});
  EXPECT_EQ(ToText(CurrentTime()), Text("2015年3月27日0时0分7秒"));
}

// Uses the real clock, so only bounds can be checked: after 2020, inside the range, and unchanged
// to within 1e-9 days by splitting and remaking.
TEST(CurrentTime, StandardClockGivesAPlausibleWholeSecond) {
  DateTime now = CurrentTime();
  EXPECT_GT(now.days, MakeDateTime(Fields(2020, 1, 1)).days);
  EXPECT_LT(now.days, kLastDateTime);
  DateTime again = MakeDateTime(SplitDateTime(now));
  EXPECT_NEAR(again.days, now.days, 1e-9);  // already whole seconds
}

}  // namespace
}  // namespace zanvo
