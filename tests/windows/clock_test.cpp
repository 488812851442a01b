// Delays and timers on a test's clock: they end and tick when the clock passes their
// time, however fast or slow the machine runs, and follow the machine's clock again after.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "clock.h"
#include "clock_steps.h"
#include "controls.h"
#include "event_sequence.h"
#include "program.h"
#include "window.h"
#include "window_runtime.h"

using namespace zanvo;
using zanvo::test::ClockSteps;

namespace {

enum { kForm = 20 };
enum FormUnit { 窗口, 按钮, 时钟 };

// What the handlers saw, in order: (unit, event), and the thread each ran on.
event_sequence::Sequence& seen = event_sequence::Seen();
std::vector<DWORD> threads;

Reply Record(const Event& e) {
  threads.push_back(GetCurrentThreadId());
  return event_sequence::Record(e);
}

constexpr TimerSettings kTwoSeconds{.period = 2000};

// clang-format off
constexpr UnitDef kFormUnits[] = {
    {窗口, Kind::Window, "", "", 100, 100, 240, 120, "时间", kShown, {}},
    {按钮, Kind::Button, "按钮", "", 10, 10, 80, 24, "按钮", kShownTab, {}, {{EventId::Clicked, Record}}},
    {时钟, Kind::Timer, "时钟", "", 0, 0, 0, 0, "", 0, kTwoSeconds, {{EventId::Periodic, Record}}},
};
// clang-format on
static_assert(RowsInOrder(kFormUnits));
static_assert(SettingsMatchKinds(kFormUnits));
const WindowDef kFormDef{kForm, kFormUnits, sizeof kFormUnits / sizeof kFormUnits[0]};

HWND H(int unit) { return WindowHandle(kForm, unit); }

int Count(EventId id) {
  return static_cast<int>(std::count_if(seen.begin(), seen.end(), [id](auto& s) { return s.second == id; }));
}

void PostClick() {
  PostMessageW(H(窗口), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(H(按钮)), BN_CLICKED), reinterpret_cast<LPARAM>(H(按钮)));
}

// Handles events until `done` holds, within a generous bound of real time.
template <class F>
bool Poll(F done, DWORD ms = 30000) {
  for (DWORD start = GetTickCount(); !done() && GetTickCount() - start < ms;)
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT), ProcessEvents();
  return done();
}

class Clocked : public testing::Test {
 protected:
  static void SetUpTestSuite() { test_windows::StartWindowRuntime({&kFormDef}); }
  // The window is loaded before the test's clock comes, so its timer starts native.
  void SetUp() override {
    ASSERT_TRUE(LoadWindow(kForm));
    ProcessEvents();
    seen.clear();
    threads.clear();
  }
  void TearDown() override {
    if (IsWindowLoaded(kForm)) UnloadWindow(kForm, true);
  }
};

// A clock that moves on by a step each time it is read, from just before its count wraps.
std::atomic<int> readings;
uint32_t readStep;
uint32_t MovingTicks() { return 0xFFFFF000u + static_cast<uint32_t>(readings++) * readStep; }

TEST_F(Clocked, DelayChecksTheClockUntilMoreThanItsTimeHasPassedHandlingEventsMeanwhile) {
  WriteProperty(kForm, 时钟, Prop::Period, 0);  // its ticks would read the clock too
  struct Case {
    int ms;
    uint32_t step;
    int readings;
  };
  // The start, then one reading per check: the check that lands exactly on the time waits on.
  const Case cases[] = {{5000, 1000, 7}, {5000, 2500, 4}, {2000, 2001, 2}, {1, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    seen.clear();
    Clock replaced = SetClock(Clock{MovingTicks, StandardClock().localTime});
    readings = 0;
    readStep = c.step;
    PostClick();
    DelayWithEvents(c.ms);
    int read = readings;
    SetClock(replaced);
    EXPECT_EQ(c.readings, read);
    EXPECT_EQ(1, Count(EventId::Clicked)) << "events ran meanwhile";
  }
}

TEST_F(Clocked, DelayOfNothingOrLessReturnsAtOnce) {
  for (int ms : {0, -5}) {
    SCOPED_TRACE(ms);
    seen.clear();
    TestClock clock;
    ClockSteps steps(clock, 1000);
    PostClick();
    DelayWithEvents(ms);
    EXPECT_EQ(0, ClockSteps::Steps()) << "no time passed";
    EXPECT_TRUE(seen.empty()) << "no event handled";
    ProcessEvents();
    EXPECT_EQ(1u, seen.size()) << "the click was still waiting";
  }
}

DWORD WINAPI MoveOnUntilStopped(void* stop) {
  TestClock* clock = *static_cast<TestClock**>(stop);
  while (*static_cast<TestClock* volatile*>(stop)) {
    clock->Advance(5000);
    Sleep(1);
  }
  return 0;
}

// A minute on the test clock passes in a dozen moves, a millisecond or so apart; a delay
// that waited on the machine's clock, or looked at the test's only now and then, would
// take seconds.
TEST_F(Clocked, DelayNoticesAClockMovedByAnotherThread) {
  const uint32_t kDelay = 60000;
  TestClock clock;
  uint32_t before = clock.Now();
  TestClock* mover = &clock;
  HANDLE t = CreateThread(nullptr, 0, MoveOnUntilStopped, &mover, 0, nullptr);
  ASSERT_TRUE(t);
  const ULONGLONG realStart = GetTickCount64();
  DelayWithEvents(kDelay);
  const ULONGLONG real = GetTickCount64() - realStart;
  uint32_t passed = clock.Now() - before;
  mover = nullptr;
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_GT(passed, kDelay);
  // Generous for a loaded machine, and far below the minute.
  const ULONGLONG kPromptly = 5000;
  EXPECT_LT(real, kPromptly) << "the delay ended on the test clock, soon after it passed";
}

TEST_F(Clocked, TimerTicksWhenTheClockPassesItsPeriod) {
  TestClock clock;
  struct Step {
    uint32_t advance;
    int ticks;
  };
  // Ticks missed while no events ran collapse into one, as the machine's timers do.
  const Step steps[] = {{1999, 0}, {1, 1}, {1500, 1}, {499, 1}, {1, 2}, {10000, 3}, {1999, 3}, {1, 4}};
  uint32_t moved = 0;
  for (const Step& s : steps) {
    moved += s.advance;
    SCOPED_TRACE(moved);
    clock.Advance(s.advance);
    ProcessEvents();
    EXPECT_EQ(s.ticks, Count(EventId::Periodic));
  }
}

TEST_F(Clocked, PeriodWritesRestartOrStopTheTimer) {
  TestClock clock;
  clock.Advance(1500);
  WriteProperty(kForm, 时钟, Prop::Period, 1000);
  clock.Advance(999);
  ProcessEvents();
  EXPECT_EQ(0, Count(EventId::Periodic)) << "the new period counts from the write";
  clock.Advance(1);
  ProcessEvents();
  EXPECT_EQ(1, Count(EventId::Periodic));

  for (int stopped : {0, -1}) {
    WriteProperty(kForm, 时钟, Prop::Period, stopped);
    clock.Advance(60000);
    ProcessEvents();
    EXPECT_EQ(1, Count(EventId::Periodic)) << "period " << stopped << " stops it";
    WriteProperty(kForm, 时钟, Prop::Period, 1000);
  }
}

DWORD WINAPI AdvanceTwoSeconds(void* clock) {
  static_cast<TestClock*>(clock)->Advance(2000);
  return 0;
}

TEST_F(Clocked, ClockMovedByAnotherThreadTicksOnTheGuiThread) {
  TestClock clock;
  HANDLE t = CreateThread(nullptr, 0, AdvanceTwoSeconds, &clock, 0, nullptr);
  ASSERT_TRUE(t);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  ASSERT_TRUE(Poll([] { return Count(EventId::Periodic) > 0; }));
  EXPECT_EQ(1, Count(EventId::Periodic));
  EXPECT_EQ(GetCurrentThreadId(), threads[0]);
}

TEST_F(Clocked, RealTimeBringsNoTickUnderATestClockAndTheMachinesTimerAfter) {
  {
    TestClock clock;
    WriteProperty(kForm, 时钟, Prop::Period, 20);
    // Ten periods of real time: a native timer left running would have ticked.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 200;) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      ProcessEvents();
    }
    EXPECT_EQ(0, Count(EventId::Periodic));
  }
  EXPECT_TRUE(Poll([] { return Count(EventId::Periodic) > 0; })) << "native again once the test's clock is gone";
}

TEST_F(Clocked, ATimerLoadedUnderATestClockFollowsIt) {
  UnloadWindow(kForm, true);
  TestClock clock;
  ASSERT_TRUE(LoadWindow(kForm));
  ProcessEvents();
  seen.clear();
  clock.Advance(1999);
  ProcessEvents();
  EXPECT_EQ(0, Count(EventId::Periodic));
  clock.Advance(1);
  ProcessEvents();
  EXPECT_EQ(1, Count(EventId::Periodic));
}

}  // namespace
