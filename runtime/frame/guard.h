// The one way from the platform into the program's code and back.
#pragma once
#include <windows.h>

#include <exception>
#include <new>

#include "allocation.h"
#include "fatal.h"
#include "thread.h"

namespace zanvo {

// Runs `work` for a caller that is the platform (a window procedure, posted work, a
// library export, a thread's entry, the program's entry), each of them noexcept: an
// exception that would cross into the platform ends the program with the fatal run-time
// error instead, a failed allocation with the size it asked for. A thread being ended
// (EndThisThread) passes, for its entry to end it.
template <class F>
auto Guarded(F&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const std::bad_alloc&) { FailAllocation(); } catch (const EndThisThread&) {
    throw;
  } catch (...) { FatalError(0, Text()); }
}

// A window procedure whose exceptions take the way above.
template <LRESULT (*Handle)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK GuardedProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) noexcept {
  return Guarded([&] { return Handle(hwnd, m, wp, lp); });
}

}  // namespace zanvo
