// Reads a window of another process for tools/smoke32.sh, which sees windows from the X
// side but not the texts inside them, nor which one is active.
//   smoke_probe CAPTION SECONDS [--status TEXT] [--active]
// Waits up to SECONDS for a visible top-level window titled CAPTION that meets the
// conditions given (its status bar reads TEXT; it is the active window), then prints in
// UTF-8, one fact a line:
//   size W H        the window's outer size
//   active 0|1      whether it is the foreground window
//   status TEXT     the first pane of its status bar, when it has one
//   message TEXT    a dialog's message (its static control with text)
// Line breaks inside a text print as \r and \n. Exit code 0 when the window was found and
// met the conditions, 1 when not (the facts then show what was last seen), 2 on bad usage.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <string>

namespace {

void Print(const std::wstring& line) {
  std::wstring escaped;
  for (wchar_t c : line) {
    if (c == L'\r')
      escaped += L"\\r";
    else if (c == L'\n')
      escaped += L"\\n";
    else
      escaped += c;
  }
  escaped += L'\n';
  const int wide = static_cast<int>(escaped.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, escaped.c_str(), wide, nullptr, 0, nullptr, nullptr);
  std::string utf8(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, escaped.c_str(), wide, &utf8[0], n, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// WM_GETTEXT is marshalled between processes; a status bar answers with its first pane.
std::wstring TextOf(HWND h) {
  wchar_t buf[1024] = {};
  DWORD_PTR copied = 0;
  if (!h || !SendMessageTimeoutW(h, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_NORMAL, 5000, &copied))
    return L"";
  return buf;
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[64] = {};
  GetClassNameW(h, buf, 64);
  return buf;
}

struct Search {
  const std::wstring* caption;
  HWND found;
};

BOOL CALLBACK Match(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  if (IsWindowVisible(h) && TextOf(h) == *s->caption) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

HWND FindTop(const std::wstring& caption) {
  Search s{&caption, nullptr};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::wstring MessageOf(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (ClassOf(c) == L"Static" && GetWindowTextLengthW(c) > 0) return TextOf(c);
  return L"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring caption = argv[1];
  const DWORD limit = static_cast<DWORD>(_wtoi(argv[2])) * 1000;
  bool wantStatus = false, wantActive = false;
  std::wstring expected;
  for (int i = 3; i < argc; ++i) {
    if (!wcscmp(argv[i], L"--status") && i + 1 < argc) {
      wantStatus = true;
      expected = argv[++i];
    } else if (!wcscmp(argv[i], L"--active")) {
      wantActive = true;
    } else {
      return 2;
    }
  }

  HWND window = nullptr, bar = nullptr;
  std::wstring status;
  bool active = false, met = false;
  const DWORD start = GetTickCount();
  for (;;) {
    if (!window || !IsWindow(window)) window = FindTop(caption);
    if (window) {
      bar = FindWindowExW(window, nullptr, STATUSCLASSNAMEW, nullptr);
      status = TextOf(bar);
      active = GetForegroundWindow() == window;
      met = (!wantStatus || (bar && status == expected)) && (!wantActive || active);
      if (met) break;
    }
    if (GetTickCount() - start > limit) break;
    Sleep(200);
  }
  if (!window) {
    Print(L"none");
    return 1;
  }
  RECT r{};
  GetWindowRect(window, &r);
  Print(L"size " + std::to_wstring(r.right - r.left) + L" " + std::to_wstring(r.bottom - r.top));
  Print(active ? L"active 1" : L"active 0");
  if (bar) Print(L"status " + status);
  if (ClassOf(window) == L"#32770") Print(L"message " + MessageOf(window));
  return met ? 0 : 1;
}
