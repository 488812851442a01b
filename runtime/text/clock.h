// The two readings of the machine's clocks this folder needs, behind a seam so that the
// library stays portable and tests can stop time.
#pragma once
#include <cstdint>

#include "datetime.h"

namespace zanvo {

struct Clock {
  uint32_t (*tickCount)();    // milliseconds since the system started, wrapping at 2^32
  DateFields (*localTime)();  // local wall-clock time in whole seconds
};

// Standard-library readings: a monotonic clock for ticks, std::time/localtime for the date.
Clock StandardClock();

// Installs a clock (for tests) and returns the one it replaces.
Clock SetClock(const Clock& clock);

const Clock& CurrentClock();

// True while the tick count is the standard one (a test clock may still fix the date).
bool StandardTicks();

// Told, on the thread that did it, whenever a clock is installed (exchanged) or a test
// clock moves. The runtime's timers follow a test clock through it; one per program.
void SetClockWatcher(void (*watcher)(bool exchanged));

// Ticks for tests: they stand still until the test moves them, so a test waits for a
// delay or a timer by moving time instead of sleeping. The date is the replaced clock's.
// Installed while it lives (one at a time), the clock it replaced put back after. It
// starts a few seconds before the count wraps, so waits across the wrap are the rule.
class TestClock {
 public:
  TestClock();
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  // Safe from any thread.
  void Advance(uint32_t milliseconds);
  uint32_t Now() const;

 private:
  Clock replaced_;
};

}  // namespace zanvo
