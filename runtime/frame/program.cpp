/*
 * Keeps one process-wide frame (module, program folder, hidden owner window, GUI thread id and
 * three clean-up lists) and carries requests from other threads to the GUI thread as private
 * messages to the hidden owner window. InitRuntime, or LibraryEntry followed by
 * StartLibraryRuntime, fills the frame. RunOnGuiThread sends its work and waits for it, while
 * PostToGuiThread posts a heap copy that the owner's procedure frees after running it. When
 * EndProgram or FatalError is called off the GUI thread, it posts its request there and leaves the
 * calling thread, so exit processing runs once, on the GUI thread.
 */
#include "program.h"

#include <ole2.h>

#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "allocation.h"
#include "guard.h"
#include "array.h"
#include "fatal.h"
#include "files.h"
#include "gbk.h"
#include "messages.h"

namespace zanvo {
namespace {

// A zero guiThread means InitRuntime has not run yet. Until both guiThread and owner are set,
// every request runs on the calling thread.
struct Frame {
  HINSTANCE module = nullptr;
  Text folder;
  Text fileName;
  HWND owner = nullptr;
  DWORD guiThread = 0;
  std::vector<CleanupRoutine> cleanups;
  std::vector<CleanupRoutine> releases;
  std::vector<CleanupRoutine> windowData;
  bool ending = false;
  bool libraryStarted = false;
};

// A function-local static, so the frame exists before any static constructor or DllMain uses it.
Frame& frame() {
  static Frame f;
  return f;
}

struct FatalRequest {
  int code;
  Text message;
};

// For kRunOnGuiMessage the lParam points at the sender's std::function, which stays valid because
// SendMessageW blocks the sender. For kPostedWorkMessage the lParam is owned here, and the
// unique_ptr frees it even if the work throws.
LRESULT HandleOwnerMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    // EndProgram is declared [[noreturn]], so this case needs no return.
    case kEndProgramMessage: EndProgram(static_cast<int>(wp));
    case kRunOnGuiMessage: (*reinterpret_cast<const std::function<void()>*>(lp))(); return 1;
    case kPostedWorkMessage: {
      std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lp));
      (*work)();
      return 1;
    }
    case kFatalMessage: {
      auto* r = reinterpret_cast<FatalRequest*>(lp);
      // FatalError does not return either, so control never reaches DefWindowProcW.
      FatalError(r->code, r->message);
    }
  }
  return DefWindowProcW(w, m, wp, lp);
}

// Another thread has handed its request to the GUI thread and must not go on. A thread
// of StartThread unwinds, releasing what it holds; any other waits for the process to end.
[[noreturn]] void LeaveToGuiThread() {
  if (OnStartedThread()) throw EndThisThread{};
  for (;;) Sleep(INFINITE);
}

bool HandOffToGuiThread() {
  const Frame& f = frame();
  // Returns true only for a call from a thread other than the GUI thread once the runtime is
  // started.
  return f.guiThread && f.owner && GetCurrentThreadId() != f.guiThread;
}

// The host's folder and file, also for a library.
void SplitProgramPath() {
  frame().folder = ModuleFolder(nullptr);
  frame().fileName = ModuleFileName(nullptr);
  // Relative file names in the program then resolve against the host's folder.
  SetCurrentDirectoryW(ToWide(frame().folder).c_str());
}

// A zero-size popup with WS_EX_TOOLWINDOW never shows and gets no taskbar button. It exists only
// to receive the private messages.
void CreateOwnerWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = GuardedProc<HandleOwnerMessage>;
  wc.hInstance = frame().module;
  wc.lpszClassName = L"WTOwner";
  RegisterClassW(&wc);
  frame().owner = CreateWindowExW(WS_EX_TOOLWINDOW, L"WTOwner", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  frame().module, nullptr);
}

}  // namespace

void InitRuntime(HINSTANCE module) {
  Frame& f = frame();
  // A second call returns here, so the thread that called first stays the GUI thread.
  if (f.guiThread) return;
  f.module = module;
  f.guiThread = GetCurrentThreadId();
  SetFatalErrorHandler(FatalError);
  OleInitialize(nullptr);
  SplitProgramPath();
  CreateOwnerWindow();
}

namespace {

void LoadLibraryFrame(HINSTANCE module) {
  frame().module = module;
  SetFatalErrorHandler(FatalError);
  SplitProgramPath();
}

// When the process is ending, only the clean-up list runs, and ending blocks any later exit
// processing. At a plain unload the owner is destroyed only on its own thread.
void UnloadLibraryFrame(bool processEnding) {
  Frame& f = frame();
  if (f.ending) return;
  if (processEnding) {
    f.ending = true;
    for (CleanupRoutine r : f.cleanups) r();
    return;
  }
  RunExitProcessing();
  // Its procedure is about to go with the library.
  if (f.owner && GetCurrentThreadId() == f.guiThread) DestroyWindow(f.owner);
  f.owner = nullptr;
}

}  // namespace

bool StartLibraryRuntime() {
  Frame& f = frame();
  // True only on the first call. InitRuntime then uses the module that LoadLibraryFrame stored at
  // attach.
  if (f.libraryStarted) return false;
  f.libraryStarted = true;
  InitRuntime(f.module);
  return true;
}

BOOL LibraryEntry(HINSTANCE module, DWORD reason, LPVOID reserved, void (*load)()) noexcept {
  return Guarded([&] {
    if (reason == DLL_PROCESS_ATTACH) {
      LoadLibraryFrame(module);
      if (load) load();
    } else if (reason == DLL_PROCESS_DETACH) {
      // A reserved pointer at detach means the whole process is ending.
      UnloadLibraryFrame(reserved != nullptr);
    }
    return TRUE;
  });
}

const Text& ProgramFolder() { return frame().folder; }
const Text& ProgramFileName() { return frame().fileName; }
HINSTANCE RuntimeModule() { return frame().module; }
HWND HiddenOwnerWindow() { return frame().owner; }
DWORD GuiThreadId() { return frame().guiThread; }
bool OnGuiThread() { return !HandOffToGuiThread(); }

bool RunOnGuiThread(const std::function<void()>& work) {
  if (!HandOffToGuiThread()) {
    work();
    return true;
  }
  // ran stays false when the message never reaches the owner's procedure, for example once the
  // window is gone.
  bool ran = false;
  std::function<void()> call = [&] {
    ran = true;
    work();
  };
  // SendMessageW blocks until the GUI thread has run call, so the stack address stays valid.
  SendMessageW(frame().owner, kRunOnGuiMessage, 0, reinterpret_cast<LPARAM>(&call));
  return ran;
}

bool PostToGuiThread(std::function<void()> work) {
  if (!HandOffToGuiThread()) {
    work();
    return true;
  }
  // On success, ownership passes to the owner's procedure, which deletes the work after running
  // it.
  auto* posted = new (std::nothrow) std::function<void()>(std::move(work));
  if (!posted) return false;
  if (PostMessageW(frame().owner, kPostedWorkMessage, 0, reinterpret_cast<LPARAM>(posted))) return true;
  delete posted;
  return false;
}

// The check is a linear comparison of pointers. A duplicate keeps its first position, so routines
// run in order of first registration.
static void AddOnce(std::vector<CleanupRoutine>& list, CleanupRoutine r) {
  for (CleanupRoutine x : list)
    if (x == r) return;
  list.push_back(r);
}

void RegisterExitCleanup(CleanupRoutine routine) { AddOnce(frame().cleanups, routine); }
void RegisterRuntimeRelease(CleanupRoutine routine) { AddOnce(frame().releases, routine); }
void RegisterWindowDataRelease(CleanupRoutine routine) { AddOnce(frame().windowData, routine); }

void RunExitProcessing() {
  Frame& f = frame();
  if (f.ending) return;
  // ending is set before any routine runs, so a routine that reaches EndProgram does not start the
  // exit processing again.
  f.ending = true;
  for (CleanupRoutine r : f.windowData) r();
  for (CleanupRoutine r : f.cleanups) r();
  for (CleanupRoutine r : f.releases) r();
}

void EndProgram(int code) {
  Frame& f = frame();
  if (HandOffToGuiThread()) {
    PostMessageW(f.owner, kEndProgramMessage, static_cast<WPARAM>(code), 0);
    LeaveToGuiThread();
  }
  RunExitProcessing();
  ExitProcess(static_cast<UINT>(code));
}

[[noreturn]] void FatalError(int code, const Text& message) {
  // The box and the exit processing belong to the thread that owns the windows.
  if (HandOffToGuiThread()) {
    PostMessageW(frame().owner, kFatalMessage, 0, reinterpret_cast<LPARAM>(new FatalRequest{code, message}));
    LeaveToGuiThread();
  }
  // A pending quit message would close the box before anyone saw it.
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
  Text text = "运行时出错!\r\n\r\n";
  // With code 5, a line carrying the code 5 is appended after the heading.
  if (code) text = Text(text.str() + "错误代码：" + std::to_string(code) + "\r\n\r\n");
  if (!message.empty()) text = Text(text.str() + "错误信息：" + message.str() + "\r\n");
  MessageBoxW(nullptr, ToWide(text).c_str(), ToWide("错误").c_str(), MB_ICONERROR | MB_OK | MB_TASKMODAL);
  RunExitProcessing();
  ExitProcess(static_cast<UINT>(-1));
}

[[noreturn]] void FatalOutOfMemory(size_t bytes) {
  char text[64];
  // The size is cast to int for %d. The text fits the 64-byte buffer.
  wsprintfA(text, "分配 %d 字节内存失败!", static_cast<int>(bytes));
  FatalError(0, text);
}

}  // namespace zanvo
