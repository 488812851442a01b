// Driving zanvo.exe from another process, as a user would: its window, buttons, menu
// items and status text, with bounded waits.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "gbk.h"
#include "value.h"

namespace editor_process {

// A path of the build tree as Wine's Z: drive shows it.
inline std::wstring BuildPath(const char* unixPath) {
  std::wstring path = L"Z:" + zanvo::ToWide(unixPath);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

template <class F>
bool Poll(F done, int ms = 20000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(ms); Sleep(50))
    if (done()) return true;
  return done();
}

// The first visible top-level window of a process with the given title (any title when
// empty) and, when given, window class.
inline HWND TopWindowOf(DWORD pid, const std::wstring& title, const wchar_t* cls = nullptr) {
  struct Search {
    DWORD pid;
    const std::wstring* title;
    const wchar_t* cls;
    HWND found;
  } s{pid, &title, cls, nullptr};
  EnumWindows(
      [](HWND h, LPARAM p) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        wchar_t text[64] = {}, cls[64] = {};
        GetWindowTextW(h, text, 64);
        GetClassNameW(h, cls, 64);
        if (owner == s->pid && IsWindowVisible(h) && (s->title->empty() || *s->title == text) &&
            (!s->cls || std::wstring(s->cls) == cls)) {
          s->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

inline HWND ChildWithText(HWND parent, const wchar_t* text) {
  for (HWND h = FindWindowExW(parent, nullptr, nullptr, nullptr); h; h = FindWindowExW(parent, h, nullptr, nullptr)) {
    wchar_t buf[64] = {};
    GetWindowTextW(h, buf, 64);
    if (std::wstring(buf) == text) return h;
  }
  return nullptr;
}

// The child placed at (left, top) of the window's client area, as its table places it,
// found even where a narrow window cuts it off.
inline HWND ChildAt(HWND window, int left, int top) {
  for (HWND h = GetWindow(window, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
    if (r.left == left && r.top == top) return h;
  }
  return nullptr;
}

// WM_GETTEXT crosses processes; a status bar answers it with its first pane's text.
inline zanvo::Text TextOf(HWND h) {
  wchar_t buf[512] = {};
  DWORD_PTR copied = 0;
  if (!h || !SendMessageTimeoutW(h, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buf), SMTO_NORMAL, 5000, &copied))
    return zanvo::Text("(no answer)");
  return zanvo::FromWide(buf);
}

inline zanvo::Text StatusOf(HWND main) { return TextOf(FindWindowExW(main, nullptr, STATUSCLASSNAMEW, nullptr)); }

// The command id of a menu item found by its text at any depth, 0 when there is none.
inline UINT MenuCommandIn(HMENU menu, const zanvo::Text& label) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (UINT id = MenuCommandIn(sub, label)) return id;
      continue;
    }
    wchar_t text[64] = {};
    GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
    if (zanvo::FromWide(text) == label) return GetMenuItemID(menu, i);
  }
  return 0;
}

inline UINT MenuCommand(HWND main, const char* label) { return MenuCommandIn(GetMenu(main), label); }

// zanvo.exe (or another program of the tree) started from `exe` with `folder` as its
// current folder and `args` after its name; ends it on scope exit unless it has ended by
// itself.
class RunningEditor {
 public:
  RunningEditor(const std::wstring& exe, const std::wstring& folder = std::wstring(),
                const std::wstring& args = std::wstring()) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring line = L"\"" + exe + L"\"";
    if (!args.empty()) line += L" " + args;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &si, &pi_))
      CloseHandle(pi_.hThread);
  }
  ~RunningEditor() {
    if (!pi_.hProcess) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(pi_.hProcess, 0);
      WaitForSingleObject(pi_.hProcess, 10000);
    }
    CloseHandle(pi_.hProcess);
  }
  RunningEditor(const RunningEditor&) = delete;
  RunningEditor& operator=(const RunningEditor&) = delete;

  bool started() const { return pi_.hProcess != nullptr; }
  DWORD pid() const { return pi_.dwProcessId; }
  HANDLE process() const { return pi_.hProcess; }
  bool running() const { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

  // The exit code once the process has ended (bounded), else STILL_ACTIVE.
  DWORD WaitForEnd(DWORD ms = 30000) const {
    DWORD code = STILL_ACTIVE;
    if (pi_.hProcess && WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

  // The main window once start-up is over (the welcome text has made way).
  HWND WaitForMainWindow() {
    HWND main = nullptr;
    if (!Poll([&] { return (main = TopWindowOf(pid(), L"Zanvo")) != nullptr; })) return nullptr;
    if (!Poll([&] { return StatusOf(main) == zanvo::Text("可将图片文件拖动至本窗口"); })) return nullptr;
    return main;
  }

 private:
  PROCESS_INFORMATION pi_{};
};

}  // namespace editor_process
