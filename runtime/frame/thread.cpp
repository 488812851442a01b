/*
 * Runs each started thread through one entry that takes ownership of a heap-allocated start
 * record, runs its work under the guard and ends the thread by dropping a module reference taken
 * by the starter. StartGuardedThread takes that reference on the module holding the entry before
 * CreateThread, and undoes the reference and the record on each failure. StartThread wraps a plain
 * routine in it and closes or hands back the handle. Two thread-local flags mark threads started
 * this way and threads that keep their reference.
 */
#include "thread.h"

#include <memory>
#include <new>

#include "guard.h"

namespace zanvo {
namespace {

struct ThreadStart {
  std::function<void()> work;
  HMODULE module = nullptr;
};

thread_local bool t_started = false;
thread_local bool t_keepModule = false;

DWORD WINAPI GuardedThreadEntry(void* start) noexcept {
  HMODULE module = nullptr;
  {
    // Freed inside this block, with the module copied out first, since ExitThread and
    // FreeLibraryAndExitThread never return and would skip its destructor.
    std::unique_ptr<ThreadStart> s(static_cast<ThreadStart*>(start));
    module = s->module;
    t_started = true;
    try {
      Guarded(s->work);
    } catch (const EndThisThread&) {}
  }
  if (t_keepModule) ExitThread(0);
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

bool OnStartedThread() { return t_started; }

void KeepModuleAfterThisThread() { t_keepModule = true; }

HANDLE StartGuardedThread(std::function<void()> work, SIZE_T stackReserve) {
  if (!work) return nullptr;
  auto* start = new (std::nothrow) ThreadStart{std::move(work), nullptr};
  if (!start) return nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&GuardedThreadEntry),
                          &start->module)) {
    delete start;
    return nullptr;
  }
  HANDLE thread = CreateThread(nullptr, stackReserve, GuardedThreadEntry, start,
                               stackReserve ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
  if (!thread) {
    FreeLibrary(start->module);
    delete start;
  }
  return thread;
}

bool StartThread(ThreadRoutine routine, void* argument, void** handlePlace) {
  if (!routine) return false;
  HANDLE thread = StartGuardedThread([routine, argument] { routine(argument); });
  if (!thread) return false;
  if (handlePlace) {
    *handlePlace = thread;
  } else {
    CloseHandle(thread);
  }
  return true;
}

}  // namespace zanvo
