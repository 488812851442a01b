// The two readings of the machine's clocks this folder needs, behind a seam so that the
// library stays portable and tests can stop time.
#pragma once
#include <cstdint>

#include "datetime.h"

namespace zanvo {

struct Clock {
  uint32_t (*tickCount)();  // milliseconds since the system started, wrapping at 2^32
  DateFields (*localTime)();  // local wall-clock time in whole seconds
};

// Standard-library readings: a monotonic clock for ticks, std::time/localtime for the date.
Clock StandardClock();

// Installs a clock (for tests) and returns the one it replaces.
Clock SetClock(const Clock& clock);

const Clock& CurrentClock();

}  // namespace zanvo
