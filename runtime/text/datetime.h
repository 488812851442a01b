// Calendar arithmetic for DateTime, proleptic Gregorian, no time zones: a DateTime is
// whatever local time its maker meant.
#pragma once
#include "value.h"

namespace zanvo {

struct DateFields {
  int year = 1899;
  int month = 12;  // 1 … 12
  int day = 30;    // 1 … 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The range a date-time is held to before it becomes text: 1 January 100 … 31 December 9999.
constexpr double kFirstDateTime = -657434;
constexpr double kLastDateTime = 2958465;

// Clamps to the range above; a value that is not a number becomes the first day.
DateTime ClampDateTime(DateTime t);

// The fields, rounded to the nearest second (a second that rounds up to midnight moves
// to the next day). Expects a value inside the range.
DateFields SplitDateTime(DateTime t);

// Expects valid fields (a real day of a month, a time within the day).
DateTime MakeDateTime(const DateFields& f);

}  // namespace zanvo
