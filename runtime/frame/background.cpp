// Transfers on a worker thread while the GUI thread keeps handling events.
#include <windows.h>

#include <atomic>
#include <memory>

#include "thread.h"
#include "window.h"

namespace zanvo {
namespace {

enum State : int { kRunning, kFinished, kAbandoned };

struct Running {
  std::shared_ptr<BackgroundWork> work;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> state{kRunning};
  ~Running() {
    if (done) CloseHandle(done);
  }
};

void RunInBackground(const std::shared_ptr<Running>& r) {
  r->work->Run();
  int expected = kRunning;
  const bool kept = r->state.compare_exchange_strong(expected, kFinished);
  // An abandoned thread keeps the module until the process ends, so a library unloaded
  // meanwhile never pulls its code from under the thread.
  if (!kept) KeepModuleAfterThisThread();
  SetEvent(r->done);
}

bool QuitPending() {
  MSG quit;
  return PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

}  // namespace

bool AwaitWithEvents(std::shared_ptr<BackgroundWork> work, bool (*stop)()) {
  auto r = std::make_shared<Running>();
  r->work = std::move(work);
  HANDLE thread = r->done ? StartGuardedThread([r] { RunInBackground(r); }) : nullptr;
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
