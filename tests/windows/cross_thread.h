// Windows that the GUI thread runs, seen from a test's second thread: their texts travel by
// message, answered from the loop the GUI thread runs, and every wait is bounded.
#pragma once
#include <windows.h>
#include <dlgs.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "message_boxes.h"
#include "window.h"

namespace cross_thread {

constexpr DWORD kWaitMs = 30000;

inline bool WaitUntil(const std::function<bool()>& done, DWORD limitMs = kWaitMs) {
  for (DWORD waited = 0; waited < limitMs; waited += 50) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

inline std::wstring TextOf(HWND h) {
  wchar_t b[2048] = {};
  DWORD_PTR r = 0;
  SendMessageTimeoutW(h, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(b), SMTO_NORMAL, kWaitMs, &r);
  return b;
}

inline void Type(HWND h, const std::wstring& text) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, kWaitMs, &r);
}

// A window by class (any class when empty) and text.
struct Search {
  std::wstring cls, text;
  HWND found = nullptr;
};

inline BOOL CALLBACK MatchTopLevel(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (!IsWindowVisible(h) || (!s->cls.empty() && message_boxes::ClassOf(h) != s->cls) || TextOf(h) != s->text)
    return TRUE;
  s->found = h;
  return FALSE;
}

// A visible top-level window of the thread with this class and title, waited for.
inline HWND WaitForWindow(DWORD thread, const std::wstring& cls, const std::wstring& title) {
  Search s{cls, title};
  WaitUntil([&] {
    EnumThreadWindows(thread, MatchTopLevel, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
  });
  return s.found;
}

// A click on a button; returns when the click's handler has returned.
inline void Click(HWND button) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 120000, &r);
}

inline BOOL CALLBACK MatchChild(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (message_boxes::ClassOf(h) != s->cls || (!s->text.empty() && TextOf(h) != s->text)) return TRUE;
  s->found = h;
  return FALSE;
}

// The first child of `parent` with this class and, unless empty, this text.
inline HWND Child(HWND parent, const std::wstring& cls, const std::wstring& text = L"") {
  Search s{cls, text};
  EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

inline BOOL CALLBACK CollectLabels(HWND h, LPARAM lp) {
  if (message_boxes::ClassOf(h) == L"WTLabel") reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(TextOf(h));
  return TRUE;
}

// True when one of the window's labels says `text`.
inline bool ShowsLabel(HWND window, const std::wstring& text) {
  std::vector<std::wstring> texts;
  EnumChildWindows(window, CollectLabels, reinterpret_cast<LPARAM>(&texts));
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The file-name box of an open dialog, wherever this dialog keeps it.
inline HWND FileNameBox(HWND dialog) {
  if (HWND combo = GetDlgItem(dialog, cmb13)) {
    if (HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr)) return edit;
    if (HWND inner = FindWindowExW(combo, nullptr, L"ComboBox", nullptr))
      if (HWND edit = FindWindowExW(inner, nullptr, L"Edit", nullptr)) return edit;
    return combo;
  }
  return GetDlgItem(dialog, edt1);
}

// Runs `script` on a second thread while this (the GUI) thread runs the handler of a menu
// item, and returns what the script found wrong. A script that gives up, or a handler
// that does not return after it, gets every window of the GUI thread but the main
// window closed, so a fault fails the test instead of hanging it.
struct ScriptRun {
  std::function<std::string()> script;
  DWORD gui = 0;
  HWND main = nullptr;
  std::string error;
  volatile LONG handlerDone = 0;
};

inline BOOL CALLBACK CloseOne(HWND h, LPARAM main) {
  if (h != reinterpret_cast<HWND>(main) && IsWindowVisible(h)) PostMessageW(h, WM_CLOSE, 0, 0);
  return TRUE;
}

inline DWORD WINAPI RunScript(void* p) {
  auto* run = static_cast<ScriptRun*>(p);
  run->error = run->script();
  bool returned = WaitUntil([&] { return run->handlerDone != 0; });
  if (!returned && run->error.empty()) run->error = "the handler did not return after the script";
  for (int i = 0; i < 100 && !run->handlerDone; ++i) {
    EnumThreadWindows(run->gui, CloseOne, reinterpret_cast<LPARAM>(run->main));
    Sleep(300);
  }
  return 0;
}

// Runs `call` on this thread while `script` answers it from a second thread; the runtime's
// loop runs on until the script ends. Windows of this thread still open when the call has
// not returned are closed (but `main`).
inline std::string During(HWND main, const std::function<void()>& call, std::function<std::string()> script) {
  ScriptRun run;
  run.script = std::move(script);
  run.gui = GetCurrentThreadId();
  run.main = main;
  HANDLE thread = CreateThread(nullptr, 0, RunScript, &run, 0, nullptr);
  if (!thread) return "no script thread";
  call();
  InterlockedExchange(&run.handlerDone, 1);
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) zanvo::ProcessEvents();
  CloseHandle(thread);
  return run.error;
}

inline std::string DuringMenuItem(HWND main, UINT item, std::function<std::string()> script) {
  return During(
      main, [&] { SendMessageW(main, WM_COMMAND, item, 0); }, std::move(script));
}

}  // namespace cross_thread
