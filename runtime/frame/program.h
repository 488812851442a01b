// The program frame: start-up, the exit clean-up list, the exit processing and the end.
#pragma once
#include <windows.h>

#include <functional>

#include "thread.h"
#include "value.h"

namespace zanvo {

using CleanupRoutine = void (*)();

// Step 1 of start-up: OLE, the program folder (also the current folder), the hidden
// owner window. A library passes its own module; the folder is still the host's.
void InitRuntime(HINSTANCE module);

// The frame of a library with its own runtime (update.dll), as its DllMain in one call. At
// load only what the loader allows: the module, the program folder (the host's, made the
// current folder) and the fatal-error handler, then `load` (the library's own state and
// clean-up routines, nothing the loader forbids). At unload the library's exit
// processing; when the process is ending the loader allows no more than the clean-up
// routines, and the end of the process takes the windows, handles and libraries with it.
BOOL LibraryEntry(HINSTANCE module, DWORD reason, LPVOID reserved, void (*load)() = nullptr) noexcept;

// The rest of start-up step 1 (OLE, the hidden owner window) on the first call into the
// library; the calling thread becomes its GUI thread. False on later calls, when all was
// done.
bool StartLibraryRuntime();

// Folder of the running program's file, without a trailing backslash, and its name.
const Text& ProgramFolder();
const Text& ProgramFileName();
HINSTANCE RuntimeModule();
HWND HiddenOwnerWindow();
DWORD GuiThreadId();
bool OnGuiThread();

// Runs `work` on the GUI thread and waits for it (at once when called there). False when
// the GUI thread could not take it (the program is ending).
bool RunOnGuiThread(const std::function<void()>& work);

// Hands `work` to the GUI thread without waiting for it: it runs when the GUI thread next
// handles messages (at once when called there). False when the GUI thread cannot take it.
bool PostToGuiThread(std::function<void()> work);

// Appends a routine to the exit clean-up list, unless it is there already.
void RegisterExitCleanup(CleanupRoutine routine);

// Parts of the runtime that hold something until the end (internet handles, bound
// libraries) register here; they run after the program's own clean-up routines.
void RegisterRuntimeRelease(CleanupRoutine routine);

// The window runtime releases its window data first of all at exit.
void RegisterWindowDataRelease(CleanupRoutine routine);

// Runs the exit processing once: window data, clean-up list, runtime releases.
void RunExitProcessing();

// Exit processing, then the process ends with `code`. From another thread the request
// goes to the GUI thread and the calling thread ends (a thread of StartThread unwinds).
[[noreturn]] void EndProgram(int code);

}  // namespace zanvo
