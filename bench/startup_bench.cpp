// Start-up and idle cost of zanvo.exe, against a program that only shows a window,
// measured in the same run:
//   startup_bench <zanvo.exe> <minimal.exe> [runs]
// Start-up: from CreateProcess to the program's window being visible and painted. The
// breakdown follows each program through its stages, seen from outside: its window
// created, shown, painted (the middle of its client area shows the button face on the
// screen) and, for zanvo.exe, the welcome text in its status bar. The peer runs again with
// the editor's libraries, with OLE and drag and drop, and with controls and fonts added
// one after the other, which tells what each of those costs here. Idle: processor time
// zanvo.exe uses during its 2-second welcome delay, as a share of one core.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Search {
  DWORD pid;
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK Match(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  wchar_t text[64] = {};
  GetWindowTextW(h, text, 64);
  if (pid == s->pid && lstrcmpW(text, s->caption) == 0) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / f.QuadPart;
}

double CpuSeconds(HANDLE process) {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(process, &created, &ended, &kernel, &user);
  auto s = [](FILETIME t) { return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
  return s(kernel) + s(user);
}

// The middle of the window's client area on the screen shows the button face.
bool Painted(HWND h) {
  RECT r;
  if (!GetClientRect(h, &r) || r.right < 4 || r.bottom < 4) return false;
  POINT p{r.right / 2, r.bottom / 2};
  ClientToScreen(h, &p);
  HDC screen = GetDC(nullptr);
  COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c == GetSysColor(COLOR_BTNFACE);
}

// The status bar among the window's children shows a text.
bool Welcomed(HWND h) {
  HWND bar = FindWindowExW(h, nullptr, STATUSCLASSNAMEW, nullptr);
  return bar && LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0)) > 0;
}

enum Stage { kCreated, kShown, kPainted, kWelcomed, kStages };
const char* const kStageNames[kStages] = {"window created", "shown", "painted", "welcome text"};

struct Run {
  double at[kStages] = {-1, -1, -1, -1};  // seconds from CreateProcess
  double idleShare = 0;
};

// Follows one start through its stages; optionally the idle share over the next 1.5 s.
Run StartOnce(const std::wstring& exe, const std::wstring& args, const wchar_t* caption, bool welcome, bool idle) {
  Run run;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  double start = Now();
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return run;
  Search s{pi.dwProcessId, caption, nullptr};
  auto done = [&] { return run.at[kPainted] >= 0 && (!welcome || run.at[kWelcomed] >= 0); };
  while (!done() && Now() - start < 60) {
    if (!s.found) EnumWindows(Match, reinterpret_cast<LPARAM>(&s));
    double now = Now() - start;
    if (s.found && run.at[kCreated] < 0) run.at[kCreated] = now;
    if (s.found && run.at[kShown] < 0 && IsWindowVisible(s.found)) run.at[kShown] = now;
    if (run.at[kShown] >= 0 && run.at[kPainted] < 0 && Painted(s.found)) run.at[kPainted] = now;
    if (welcome && run.at[kShown] >= 0 && run.at[kWelcomed] < 0 && Welcomed(s.found)) run.at[kWelcomed] = now;
    if (!done()) Sleep(1);
  }
  if (idle) {
    // The welcome delay has just begun: measure most of it.
    double cpu0 = CpuSeconds(pi.hProcess), t0 = Now();
    Sleep(1500);
    run.idleShare = (CpuSeconds(pi.hProcess) - cpu0) / (Now() - t0);
  }
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Program {
  const char* name;
  std::wstring exe, args;
  const wchar_t* caption;
  bool welcome;
  std::vector<Run> runs;
  double At(int stage) const {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.at[stage]);
    return Median(v);
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench zanvo.exe minimal.exe [runs]\n");
    return 2;
  }
  int runs = argc > 3 ? _wtoi(argv[3]) : 5;
  std::vector<Program> programs = {
      {"zanvo.exe", argv[1], L"", L"Zanvo", true, {}},
      {"minimal window", argv[2], L"", L"Minimal", false, {}},
      {"  + the editor's libraries", argv[2], L"--libraries", L"Minimal", false, {}},
      {"  + OLE, drag and drop", argv[2], L"--libraries --ole", L"Minimal", false, {}},
      {"  + 50 controls, 3 fonts", argv[2], L"--libraries --ole --controls", L"Minimal", false, {}},
  };
  std::vector<double> idle;
  // Interleaved, so that a busy moment of the machine weighs on all alike.
  for (int i = 0; i < runs; ++i) {
    for (Program& p : programs) {
      p.runs.push_back(StartOnce(p.exe, p.args, p.caption, p.welcome, &p == &programs[0]));
      if (&p == &programs[0]) idle.push_back(p.runs.back().idleShare);
    }
  }
  std::printf("median of %d runs, seconds from CreateProcess:\n%-30s", runs, "");
  for (const char* n : kStageNames) std::printf("%16s", n);
  std::printf("\n");
  for (const Program& p : programs) {
    std::printf("%-30s", p.name);
    for (int s = 0; s < kStages; ++s) {
      if (s == kWelcomed && !p.welcome) break;
      std::printf("%16.3f", p.At(s));
    }
    std::printf("\n");
  }
  const Program &zanvo = programs[0], &minimal = programs[1], &peerAll = programs[4];
  double a = zanvo.At(kPainted), b = minimal.At(kPainted);
  std::printf("zanvo until its window is painted: %.3f s; after it was shown: %.3f s\n", a,
              zanvo.At(kPainted) - zanvo.At(kShown));
  std::printf("start-up: zanvo %.3f s, minimal window %.3f s, ratio %.2f (goal <= 1.5)\n", a, b, b > 0 ? a / b : 0);
  std::printf("          against the peer with the editor's libraries, OLE, controls and fonts: %.2f\n",
              peerAll.At(kPainted) > 0 ? a / peerAll.At(kPainted) : 0);
  std::printf("idle during the welcome delay: %.1f %% of one core (goal < 2 %%)\n", std::max(0.0, 100 * Median(idle)));
  return 0;
}
