// The process that files_test starts, ends and opens through the shell.
//   sleep            waits, then ends with kNaturalExit
//   window TITLE     shows a top-level window titled TITLE, then ends like sleep
//   cwd FILE         writes its current folder (GBK) to FILE and ends with 0
//   killself         ends itself by its own executable name; 3 if that returned
// Every mode ends by itself after two minutes, so a failed test leaves nothing behind.
#include <windows.h>

#include <string>

#include "files.h"

namespace {

const DWORD kLifetimeMs = 120000;
const int kNaturalExit = 5;

std::string Gbk(const std::wstring& wide) {
  int n = WideCharToMultiByte(936, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  WideCharToMultiByte(936, 0, wide.c_str(), -1, s.data(), n, nullptr, nullptr);
  return s;
}

int ShowWindowTitled(const wchar_t* title) {
  HWND w = CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (!w) return 2;
  SetTimer(nullptr, 0, kLifetimeMs, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    DispatchMessageW(&msg);
  }
  return kNaturalExit;
}

int WriteCurrentFolder(const wchar_t* file) {
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  zanvo::Bytes text(Gbk(folder));
  return zanvo::WriteWholeFile(zanvo::Text(Gbk(file)), text) ? 0 : 2;
}

int KillSelf() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path);
  name = name.substr(name.rfind(L'\\') + 1);
  zanvo::KillProcessByName(zanvo::Text(Gbk(name)));
  return 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"window" && argc > 2) return ShowWindowTitled(argv[2]);
  if (mode == L"cwd" && argc > 2) return WriteCurrentFolder(argv[2]);
  if (mode == L"killself") return KillSelf();
  Sleep(kLifetimeMs);
  return kNaturalExit;
}
