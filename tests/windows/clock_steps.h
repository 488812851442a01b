// Time for tests that wait on the runtime's delays and timers: a test clock that moves on
// by itself in steps, each time events run, while a handler waits inside a delay.
#pragma once
#include <windows.h>

#include <cstdint>

#include "clock.h"

namespace zanvo::test {

// While it lives, each round of events (a native timer of the thread) first calls
// `look` with the milliseconds passed so far, then moves `clock` on by `step`. Look at
// what a handler shows during its delay, and the delay ends once enough steps passed.
class ClockSteps {
 public:
  using Look = void (*)(uint32_t passed);

  ClockSteps(TestClock& clock, uint32_t step, Look look = nullptr) {
    current() = {&clock, step, look, clock.Now(), 0};
    timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, Step);
  }
  ~ClockSteps() {
    KillTimer(nullptr, timer_);
    current() = {};
  }
  ClockSteps(const ClockSteps&) = delete;
  ClockSteps& operator=(const ClockSteps&) = delete;

  // Moves taken so far.
  static int Steps() { return current().steps; }

 private:
  struct State {
    TestClock* clock;
    uint32_t step;
    Look look;
    uint32_t start;
    int steps;
  };
  static State& current() {
    static State s{};
    return s;
  }
  static void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD) {
    State& s = current();
    if (!s.clock) return;
    if (s.look) s.look(s.clock->Now() - s.start);
    s.clock->Advance(s.step);
    ++s.steps;
  }

  UINT_PTR timer_ = 0;
};

// Runs `call` while a test clock steps on by `step` at each round of events: the delays
// inside it (the editor's welcome, for one) pass in a few rounds instead of in real time.
template <class F>
auto WithTimePassing(F call, uint32_t step = 500) {
  TestClock clock;
  ClockSteps steps(clock, step);
  return call();
}

}  // namespace zanvo::test
