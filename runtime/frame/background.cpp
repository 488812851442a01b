// Transfers on a worker thread while the GUI thread keeps handling events.
#include <windows.h>

#include <atomic>
#include <memory>

#include "guard.h"
#include "window.h"

namespace zanvo {
namespace {

enum State : int { kRunning, kFinished, kAbandoned };

struct Running {
  std::shared_ptr<BackgroundWork> work;
  HMODULE module = nullptr;  // this runtime's module, held while the thread runs in it
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> state{kRunning};
  ~Running() {
    if (done) CloseHandle(done);
  }
};

DWORD WINAPI RunInBackground(void* start) noexcept {
  std::shared_ptr<Running> r = std::move(*static_cast<std::shared_ptr<Running>*>(start));
  delete static_cast<std::shared_ptr<Running>*>(start);
  Guarded([&] { r->work->Run(); });
  int expected = kRunning;
  const bool kept = r->state.compare_exchange_strong(expected, kFinished);
  SetEvent(r->done);
  HMODULE module = r->module;
  r.reset();
  // An abandoned thread keeps the module until the process ends, so a library unloaded
  // meanwhile never pulls its code from under the thread.
  if (!kept) ExitThread(0);
  FreeLibraryAndExitThread(module, 0);
}

bool QuitPending() {
  MSG quit;
  return PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

}  // namespace

bool AwaitWithEvents(std::shared_ptr<BackgroundWork> work, bool (*stop)()) {
  auto r = std::make_shared<Running>();
  r->work = std::move(work);
  HANDLE thread = nullptr;
  if (r->done && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RunInBackground),
                                    &r->module)) {
    auto* start = new std::shared_ptr<Running>(r);
    thread = CreateThread(nullptr, 0, RunInBackground, start, 0, nullptr);
    if (!thread) {
      delete start;
      FreeLibrary(r->module);
    }
  }
  if (!thread) {  // no thread to be had: the work runs here, as it always could
    r->work->Run();
    return true;
  }
  for (;;) {
    ProcessEvents();
    if (WaitForSingleObject(r->done, 0) == WAIT_OBJECT_0) break;
    if (QuitPending() || (stop && stop())) {
      int expected = kRunning;
      if (r->state.compare_exchange_strong(expected, kAbandoned)) {
        CloseHandle(thread);
        return false;
      }
      break;  // it finished just now
    }
    MsgWaitForMultipleObjectsEx(1, &r->done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  // Ending by now: only the module's release is left, and it must be done before the
  // caller may go on to unload that module.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

}  // namespace zanvo
