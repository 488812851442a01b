/*
 * Converts between DateTime day counts, where 0 is 30 December 1899 and the fraction is the time
 * of day, and calendar fields. Whole days go through a proleptic Gregorian conversion counted from
 * 1 January 1970, shifted by kEpochOffset; the fraction becomes seconds. For negative counts the
 * fraction's magnitude is the time, so -1.25 is 6:00 on 29 December 1899.
 */
#include "datetime.h"

#include <cmath>
#include <cstdint>

namespace zanvo {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Days from 1 January 1970 back to 30 December 1899.
constexpr int64_t kEpochOffset = 25569;

// Days since 1 January 1970 of a proleptic Gregorian date; counts years from March so
// that the leap day is the last day of its year.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February move into the previous year; 1 January 1970 gives y 1969, doy 306, doe
  // 135080, era 4, and 4 × 146097 + 135080 − 719468 = 0.
  y -= m <= 2;
  // Floor division for negative years, so era counts whole 400-year cycles of 146097 days.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;                                    // 0 … 399
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // 0 … 365
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // 0 … 146096
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, DateFields& f) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  f.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  f.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the previous March-based year, so one is added back.
  f.year = static_cast<int>(yoe + era * 400 + (f.month <= 2));
}

}  // namespace

DateTime ClampDateTime(DateTime t) {
  if (!(t.days >= kFirstDateTime)) return DateTime{kFirstDateTime};  // also not-a-number
  if (t.days > kLastDateTime) return DateTime{kLastDateTime};
  return t;
}

DateFields SplitDateTime(DateTime t) {
  double whole = std::trunc(t.days);
  int64_t day = static_cast<int64_t>(whole);
  // Example: -1.9999999999 has whole -1 and rounds to 86400 seconds, so the day moves away from
  // zero to -2, 28 December 1899.
  int64_t seconds = std::llround(std::fabs(t.days - whole) * kSecondsPerDay);
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    day += t.days < 0 ? -1 : 1;
  }
  DateFields f;
  CivilFromDays(day - kEpochOffset, f);
  f.hour = static_cast<int>(seconds / 3600);
  f.minute = static_cast<int>(seconds / 60 % 60);
  f.second = static_cast<int>(seconds % 60);
  return f;
}

DateTime MakeDateTime(const DateFields& f) {
  int64_t day = DaysFromCivil(f.year, f.month, f.day) + kEpochOffset;
  double time = (f.hour * 3600.0 + f.minute * 60.0 + f.second) / kSecondsPerDay;
  // The time is subtracted from negative days, matching SplitDateTime: 29 December 1899 at 6:00 is
  // -1 − 0.25 = -1.25.
  return DateTime{day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time};
}

}  // namespace zanvo
