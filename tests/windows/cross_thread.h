// Windows that the GUI thread runs, seen from a test's second thread: their texts travel by
// message, answered from the loop the GUI thread runs, and every wait is bounded.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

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

}  // namespace cross_thread
