// Threads: every thread the runtime, a program or a companion starts enters through one
// guarded entry, as every call from the platform does (guard.h).
#pragma once
#include <windows.h>

#include <functional>

namespace zanvo {

// Thrown to end a thread of the entry below: the thread unwinds, so the locks and
// objects its work holds are released before it ends.
struct EndThisThread {};
// Whether the calling thread came through the entry below.
bool OnStartedThread();

// Starts a thread that runs `work` through the guard: an exception escaping it ends the
// program with the fatal error (a failed allocation with its size), EndThisThread ends
// only the thread. The thread holds the module of this runtime copy until its last
// instruction, so a library released meanwhile never unmaps code that still runs.
// `stackReserve` 0 takes the default stack. The thread's handle, which the caller
// closes, or null when no thread could start.
HANDLE StartGuardedThread(std::function<void()> work, SIZE_T stackReserve = 0);

// The calling thread of the entry keeps its module reference past its end: a thread
// abandoned while the program or library ends must not run the library's unloading.
void KeepModuleAfterThisThread();

// Runs `routine(argument)` on a new thread through the entry above, with the default
// stack. Without a handle place the handle is closed at once; otherwise the caller owns
// the handle stored there.
using ThreadRoutine = void (*)(void* argument);
bool StartThread(ThreadRoutine routine, void* argument = nullptr, void** handlePlace = nullptr);

}  // namespace zanvo
