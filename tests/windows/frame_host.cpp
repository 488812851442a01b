// A program on the window runtime whose start-up window does one thing named on the
// command line, for the ways a program ends that a test cannot survive in its own process.
//   frame_host alloc         a handler's allocation fails
//   frame_host worker-fatal  a worker thread raises the fatal run-time error
//   frame_host worker-end    a worker thread holding a lock ends the program with 7
//   frame_host no-window     the start-up window cannot be created
//   frame_host after-quit    a fatal error while the quit message is pending
//   frame_host throw-handler a handler throws
//   frame_host throw-posted  work a worker hands to the GUI thread throws
//   frame_host throw-start   the program's start-up routine throws
//   frame_host throw-thread  a thread of StartThread throws
//   frame_host player-alloc  the picture box's drawing thread cannot allocate its next frame
// The clean-up routine ends the process with 8 when it runs off the GUI thread and with
// 9 when a lock the worker held was never released.
#include <windows.h>
#include <shellapi.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "allocation.h"
#include "controls.h"
#include "decode_fixtures.h"
#include "fatal.h"
#include "files.h"
#include "program.h"
#include "window.h"

using namespace zanvo;

namespace {

enum { kStart = 1 };
std::wstring scenario;
std::mutex held;

void CleanUp() {
  if (GetCurrentThreadId() != GuiThreadId()) ExitProcess(8);
  for (int i = 0; i < 100; ++i, Sleep(50))
    if (held.try_lock()) {
      held.unlock();
      return;
    }
  ExitProcess(9);
}

void RaiseFatal(void*) {
  std::lock_guard<std::mutex> lock(held);
  FatalError(1, "数组成员引用下标超出定义范围");
}

void EndFromWorker(void*) {
  std::lock_guard<std::mutex> lock(held);
  EndProgram(7);
}

void PostThrowingWork(void*) {
  PostToGuiThread([] { throw std::runtime_error("posted"); });
}

void ThrowInThread(void*) { throw std::runtime_error("thread"); }

enum { 画框 = 1 };

// A 2048 x 2048 animation whose tenth frame keeps the canvas before it (disposal 3): the
// drawing thread copies the whole canvas, 16 MiB, to compose that frame, a second after
// the animation started.
Bytes KeepingAnimation() {
  fixtures::GifFrame f;
  f.image = fixtures::Indexed{1, 1, {1}, {}};
  f.delay_cs = 10;
  std::vector<fixtures::GifFrame> frames(10, f);
  frames[9].disposal = 3;
  const std::vector<uint8_t> gif = fixtures::MakeGif(2048, 2048, {{0, 0, 0, 255}, {255, 0, 0, 255}}, frames);
  return Bytes(gif.data(), gif.size());
}

// Once the animation plays, where only its drawing thread allocates a canvas.
void CALLBACK LimitAllocations(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  SetAllocationLimit(8 << 20);
}

void StartThrowing() {
  UseControlKinds();
  throw std::runtime_error("start-up");
}

Reply Started(const Event&) {
  if (scenario == L"alloc") {
    SetAllocationLimit(32 << 20);
    std::vector<char> big(64 << 20, 'x');
    WriteProperty(kStart, 0, Prop::Caption, Text(big.data(), 4));
  } else if (scenario == L"worker-fatal") {
    StartThread(RaiseFatal);
  } else if (scenario == L"worker-end") {
    StartThread(EndFromWorker);
  } else if (scenario == L"after-quit") {
    // The last window has just closed, and then a handler reads a window nobody knows.
    PostQuitMessage(0);
    ReadProperty(kStart + 1, 0, Prop::Tag);
  } else if (scenario == L"throw-handler") {
    throw std::runtime_error("handler");
  } else if (scenario == L"throw-posted") {
    StartThread(PostThrowingWork);
  } else if (scenario == L"throw-thread") {
    StartThread(ThrowInThread);
  } else if (scenario == L"player-alloc") {
    // The first frame is composed and shown here; the drawing thread composes the next.
    WriteProperty(kStart, 画框, Prop::Picture, KeepingAnimation());
    SetTimer(nullptr, 0, 300, LimitAllocations);
  }
  return Reply::None;
}

// clang-format off
constexpr UnitDef kStartUnits[] = {
    {0, Kind::Window, "", "", 100, 100, 200, 100, "frame_host", kShown, {}, {{EventId::Created, Started}}},
    {1, Kind::PictureBox, "画框", "", 0, 0, 64, 64, "", kShown, {}},
};
// clang-format on
static_assert(RowsInOrder(kStartUnits));
static_assert(SettingsMatchKinds(kStartUnits));
const WindowDef kStartDef{kStart, kStartUnits, 2};
const WindowDef* const kDefs[] = {&kStartDef};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  scenario = argc > 1 ? argv[1] : L"";
  int start = scenario == L"no-window" ? 999 : kStart;
  return RunProgram(instance, kDefs, 1, start, scenario == L"throw-start" ? StartThrowing : UseControlKinds, CleanUp);
}
