// What tests share with every program of the Wine desktop: the desktop folder the shell
// reports, pointed at a folder of the test's own, and the clipboard's text.
#pragma once
#include <windows.h>

#include <cstring>
#include <string>

namespace desktop_state {

// The desktop folder comes from the user's shell folder key; the redirect points it at a
// folder of the test's and puts the old value back when it goes.
class DesktopRedirect {
 public:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  DesktopRedirect() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    wchar_t value[MAX_PATH * 2] = {};
    DWORD size = sizeof value;
    had_ = RegQueryValueExW(key, L"Desktop", nullptr, &type_, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    old_ = value;
    RegCloseKey(key);
  }
  ~DesktopRedirect() {
    if (had_) Set(old_, type_);
  }
  DesktopRedirect(const DesktopRedirect&) = delete;
  DesktopRedirect& operator=(const DesktopRedirect&) = delete;

  static void Set(const std::wstring& folder, DWORD type = REG_EXPAND_SZ) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExW(key, L"Desktop", 0, type, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }

 private:
  bool had_ = false;
  DWORD type_ = REG_EXPAND_SZ;
  std::wstring old_;
};

// Another program may hold the clipboard for a moment: opening it is retried (bounded).
inline bool OpenClipboardPatiently() {
  for (int i = 0; i < 100; ++i) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(50);
  }
  return false;
}

// Replaces the clipboard's content with `text` alone.
inline bool PutClipboardText(const std::wstring& text) {
  if (!OpenClipboardPatiently()) return false;
  EmptyClipboard();
  size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool put = false;
  if (mem) {
    memcpy(GlobalLock(mem), text.c_str(), bytes);
    GlobalUnlock(mem);
    put = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    if (!put) GlobalFree(mem);
  }
  CloseClipboard();
  return put;
}

inline std::wstring ClipboardText() {
  if (!OpenClipboardPatiently()) return L"(not opened)";
  std::wstring text;
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(mem))) {
      text = p;
      GlobalUnlock(mem);
    }
  }
  CloseClipboard();
  return text;
}

// Another process (the export helper, `helper`) holding the clipboard open for `ms`
// milliseconds from about the moment this returns, as clipboard history, remote desktop
// or an input method do. The helper's process handle, or nullptr when it did not start
// holding it.
inline HANDLE HoldClipboardElsewhere(const std::wstring& helper, int ms) {
  const std::wstring name = L"ZanvoClipboardHeld" + std::to_wstring(GetCurrentProcessId());
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  std::wstring line = L"\"" + helper + L"\" hold-for " + name + L" " + std::to_wstring(ms);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!held || !CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    if (held) CloseHandle(held);
    return nullptr;
  }
  CloseHandle(pi.hThread);
  const bool holding = WaitForSingleObject(held, 30000) == WAIT_OBJECT_0;
  CloseHandle(held);
  if (holding) return pi.hProcess;
  TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  return nullptr;
}

inline bool ClipboardHasBitmap() {
  if (!OpenClipboardPatiently()) return false;
  bool has = IsClipboardFormatAvailable(CF_BITMAP) != 0;
  CloseClipboard();
  return has;
}

}  // namespace desktop_state
