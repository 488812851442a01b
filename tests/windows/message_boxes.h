// Message boxes of a program the test starts: found, read and answered with OK as a user
// would, until the program ends (bounded).
#pragma once
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace message_boxes {

inline std::wstring WindowText(HWND w) {
  wchar_t buf[1024] = {};
  GetWindowTextW(w, buf, 1024);
  return buf;
}

inline std::wstring ClassOf(HWND w) {
  wchar_t buf[64] = {};
  GetClassNameW(w, buf, 64);
  return buf;
}

struct DialogSearch {
  DWORD processId;
  HWND found;
};

inline BOOL CALLBACK FindDialog(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<DialogSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s->processId && IsWindowVisible(w) && ClassOf(w) == L"#32770") {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

// The first visible message box of a process, or null.
inline HWND BoxOf(DWORD processId) {
  DialogSearch s = {processId, nullptr};
  EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Whether the shell gives a top-level window a taskbar button: shown, no tool window,
// and either without an owner or asking for one with WS_EX_APPWINDOW.
inline bool HasTaskbarButton(HWND w) {
  const LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
  if (!IsWindowVisible(w) || (ex & WS_EX_TOOLWINDOW)) return false;
  return GetWindow(w, GW_OWNER) == nullptr || (ex & WS_EX_APPWINDOW);
}

// The message of a box is the static control that has text (the icon has none).
inline std::wstring BoxMessage(HWND box) {
  std::wstring text;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (ClassOf(c) == L"Static" && text.empty()) text = WindowText(c);
  return text;
}

struct Box {
  std::wstring caption;
  std::wstring text;
};

struct Run {
  bool started = false;
  bool ended = false;
  DWORD exitCode = 0;
  std::vector<Box> boxes;  // every message box the process showed, in order
};

constexpr DWORD kFatalExit = 0xFFFFFFFF;

inline std::wstring FatalText(const std::wstring& message) {
  return L"运行时出错!\r\n\r\n错误信息：" + message + L"\r\n";
}

// Waits (bounded) for a running process to end, answering each message box with OK.
inline Run WaitAnsweringBoxes(HANDLE process, DWORD processId, DWORD ms = 120000) {
  Run run;
  run.started = true;
  std::set<HWND> answered;
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
    if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) {
      run.ended = true;
      break;
    }
    HWND box = BoxOf(processId);
    if (box && !answered.count(box)) {
      answered.insert(box);
      run.boxes.push_back({WindowText(box), BoxMessage(box)});
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
  run.exitCode = STILL_ACTIVE;
  if (run.ended) GetExitCodeProcess(process, &run.exitCode);
  return run;
}

// Starts `exe` with `args` in `folder` and waits for it as above; a process that does not
// end is ended.
inline Run RunAnsweringBoxes(const std::wstring& exe, const std::wstring& args, const std::wstring& folder) {
  std::wstring command = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi))
    return Run();
  Run run = WaitAnsweringBoxes(pi.hProcess, pi.dwProcessId);
  if (!run.ended) {
    TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

}  // namespace message_boxes
