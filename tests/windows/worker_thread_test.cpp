// Windows belong to the GUI thread: a worker's property accesses and status texts are
// carried out there, when the GUI thread handles messages, and the worker waits for them;
// work it posts runs there too, without the worker waiting.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "controls.h"
#include "files.h"
#include "program.h"
#include "window.h"
#include "window_runtime.h"

using namespace zanvo;

namespace {

enum { kForm = 30 };
enum FormUnit { 窗口, 标签, 时钟, 状态条 };

std::vector<DWORD> tickThreads;

Reply Tick(const Event&) {
  tickThreads.push_back(GetCurrentThreadId());
  WriteProperty(kForm, 时钟, Prop::Period, 0);
  return Reply::None;
}

constexpr TimerSettings kStopped{.period = 0};
// clang-format off
constexpr UnitDef kUnits[] = {
    {0, Kind::Window, "", "", 100, 100, 260, 160, "线程", kShown, {}},
    {1, Kind::Label, "标签", "", 10, 10, 80, 20, "标签", kShown, {}},
    {2, Kind::Timer, "时钟", "", 0, 0, 0, 0, "", 0, kStopped, {{EventId::Periodic, Tick}}},
    {3, Kind::StatusBar, "状态条", "", 0, 0, 0, 0, "", kShown, {}},
};
// clang-format on
static_assert(RowsInOrder(kUnits));
static_assert(SettingsMatchKinds(kUnits));
const WindowDef kDef{kForm, kUnits, 4};

struct Work {
  void (*what)();
  std::atomic<bool> done{false};
};
Work* current = nullptr;
Text readBack;

void RunWork(void*) {
  current->what();
  current->done = true;
}

// Runs `what` on a worker while this thread does not handle messages for a while, then
// handles them until the worker is done (bounded).
bool FinishedBeforeMessagesWereHandled(void (*what)()) {
  Work work;
  work.what = what;
  current = &work;
  void* handle = nullptr;
  if (!StartThread(RunWork, nullptr, &handle)) return true;
  WaitForSingleObject(handle, 500);
  bool early = work.done;
  for (int i = 0; i < 1000 && !work.done; ++i) DelayWithEvents(10);
  EXPECT_TRUE(work.done) << "the worker was never served";
  WaitForSingleObject(handle, 10000);
  CloseHandle(handle);
  return early;
}

class WorkerThread : public testing::Test {
 protected:
  static void SetUpTestSuite() { test_windows::StartWindowRuntime({&kDef}); }
  void SetUp() override {
    ASSERT_TRUE(LoadWindow(kForm));
    tickThreads.clear();
  }
  void TearDown() override {
    if (IsWindowLoaded(kForm)) UnloadWindow(kForm, true);
  }
};

TEST_F(WorkerThread, PropertyAccessRunsOnTheGuiThread) {
  struct Case {
    const char* what;
    void (*work)();
  } cases[] = {
      {"write", [] { WriteProperty(kForm, 标签, Prop::Tag, Text("来自线程")); }},
      {"read", [] { readBack = ReadText(kForm, 标签, Prop::Tag); }},
      {"font field", [] { WriteFontField(kForm, 标签, FontField::Size, 20); }},
      {"status text",
       [] {
         StatusAddPane(kForm, 状态条, "", -1);
         StatusSetText(kForm, 状态条, 0, "线程");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(FinishedBeforeMessagesWereHandled(c.work)) << "ran on the worker, beside the GUI thread";
  }
  EXPECT_EQ(Text("来自线程"), ReadText(kForm, 标签, Prop::Tag));
  EXPECT_EQ(Text("来自线程"), readBack);
  Value font = ReadProperty(kForm, 标签, Prop::Font);
  ASSERT_TRUE(std::holds_alternative<FontRecord>(font));
  EXPECT_EQ(20, std::get<FontRecord>(font).size);
}

TEST_F(WorkerThread, ATimerStartedByAWorkerTicksOnTheGuiThread) {
  FinishedBeforeMessagesWereHandled([] { WriteProperty(kForm, 时钟, Prop::Period, 10); });
  for (int i = 0; i < 500 && tickThreads.empty(); ++i) DelayWithEvents(10);
  ASSERT_FALSE(tickThreads.empty());
  EXPECT_EQ(GetCurrentThreadId(), tickThreads[0]);
}

// A posted request does not hold the worker up; it runs on the GUI thread once that
// handles messages.
TEST_F(WorkerThread, PostedWorkRunsOnTheGuiThreadWithoutTheWorkerWaiting) {
  static std::atomic<DWORD> ranOn{0};
  ranOn = 0;
  EXPECT_TRUE(FinishedBeforeMessagesWereHandled([] { PostToGuiThread([] { ranOn = GetCurrentThreadId(); }); }));
  EXPECT_EQ(0u, ranOn.load()) << "ran before the GUI thread handled messages";
  for (int i = 0; i < 500 && !ranOn; ++i) DelayWithEvents(10);
  EXPECT_EQ(GetCurrentThreadId(), ranOn.load());
}

// A transfer handed to a worker by RunWithEvents: the GUI thread handles events until it
// ends and gets its result; a window closed, or the program ending, meanwhile abandons it:
// the handler goes on at once, and the work still ends by itself later.
struct Transfer {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> ended{false};
  ~Transfer() { CloseHandle(release); }
};

TEST_F(WorkerThread, ATransferRunsOnAWorkerWhileTheGuiThreadHandlesEvents) {
  auto t = std::make_shared<Transfer>();
  // Released by work that only the GUI thread runs, and only when it handles messages.
  std::optional<DWORD> ranOn = RunWithEvents<DWORD>([t] {
    HANDLE release = t->release;
    PostToGuiThread([release] { SetEvent(release); });
    bool released = WaitForSingleObject(t->release, 30000) == WAIT_OBJECT_0;
    return released ? GetCurrentThreadId() : 0;
  });
  ASSERT_TRUE(ranOn.has_value());
  EXPECT_NE(0u, *ranOn) << "the GUI thread handled no events meanwhile";
  EXPECT_NE(GetCurrentThreadId(), *ranOn);
}

TEST_F(WorkerThread, ATransferIsAbandonedWhenItsWindowClosesOrTheProgramEnds) {
  static bool (*const windowClosed)() = [] { return !IsWindowLoaded(kForm); };
  enum class Ending { WindowClosed, QuitPosted };
  for (Ending ending : {Ending::WindowClosed, Ending::QuitPosted}) {
    SCOPED_TRACE(ending == Ending::WindowClosed ? "window closed" : "quit posted");
    if (!IsWindowLoaded(kForm)) { ASSERT_TRUE(LoadWindow(kForm)); }
    auto t = std::make_shared<Transfer>();
    if (ending == Ending::WindowClosed)
      PostMessageW(WindowHandle(kForm), WM_CLOSE, 0, 0);
    else
      PostQuitMessage(0);
    // The work waits for as long as the test likes: only abandoning it lets the wait end.
    std::optional<int> result = RunWithEvents<int>(
        [t] {
          WaitForSingleObject(t->release, 30000);
          t->ended = true;
          return 1;
        },
        windowClosed);
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(t->ended.load());
    // The quit stays for the loop that ends the program: taken here, it would never end.
    MSG quit;
    const bool quitWaits = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    if (ending == Ending::QuitPosted) { EXPECT_TRUE(quitWaits) << "the quit message is still in the queue"; }
    SetEvent(t->release);
    for (int i = 0; i < 1000 && !t->ended; ++i) Sleep(10);
    EXPECT_TRUE(t->ended.load()) << "the abandoned work never ended";
  }
}

}  // namespace
