/*
 * Holds the process-wide clock: the standard readings, or for tests a tick counter that only moves
 * when told. SetClock swaps the installed pair and tells the watcher. TestClock installs its
 * counter, reset to the start value, when constructed, and puts the previous clock back when
 * destroyed.
 */
#include "clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include "text.h"

namespace zanvo {
namespace {

uint32_t StandardTickCount() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  // Truncating to 32 bits makes the count wrap every 2^32 milliseconds.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

DateFields StandardLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  DateFields f;
  f.year = tm.tm_year + 1900;
  f.month = tm.tm_mon + 1;
  f.day = tm.tm_mday;
  f.hour = tm.tm_hour;
  f.minute = tm.tm_min;
  // A leap second is shown as the last ordinary one.
  f.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return f;
}

// Constant-initialised, so it is ready before any other static initialiser runs.
Clock g_clock{StandardTickCount, StandardLocalTime};

std::atomic<void (*)(bool)> g_watcher{nullptr};

// 4096 ms before 2^32, so a test crosses the wrap within seconds.
constexpr uint32_t kTestClockStart = 0xFFFFF000u;
std::atomic<uint32_t> g_testTicks{kTestClockStart};

uint32_t TestTickCount() { return g_testTicks.load(); }

void TellWatcher(bool exchanged) {
  if (auto watcher = g_watcher.load()) watcher(exchanged);
}

}  // namespace

Clock StandardClock() { return Clock{StandardTickCount, StandardLocalTime}; }

Clock SetClock(const Clock& clock) {
  Clock old = g_clock;
  g_clock = clock;
  TellWatcher(true);
  return old;
}

const Clock& CurrentClock() { return g_clock; }

// Compares function pointers, so only the standard tick function counts.
bool StandardTicks() { return g_clock.tickCount == StandardTickCount; }

void SetClockWatcher(void (*watcher)(bool)) { g_watcher.store(watcher); }

TestClock::TestClock() {
  g_testTicks.store(kTestClockStart);
  replaced_ = g_clock;
  SetClock(Clock{TestTickCount, replaced_.localTime});
}

TestClock::~TestClock() { SetClock(replaced_); }

void TestClock::Advance(uint32_t milliseconds) {
  g_testTicks.fetch_add(milliseconds);
  // false: the test clock moved, and no clock was exchanged.
  TellWatcher(false);
}

uint32_t TestClock::Now() const { return g_testTicks.load(); }

DateTime CurrentTime() { return MakeDateTime(g_clock.localTime()); }

}  // namespace zanvo
