// Start-up and idle cost of zanvo.exe, against a program that only shows a window,
// measured in the same run:
//   startup_bench <zanvo.exe> <minimal.exe> [runs]
// Start-up: from CreateProcess to the program's window being visible. Idle: processor
// time zanvo.exe uses during its 2-second welcome delay, as a share of one core.
#include <windows.h>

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
  if (pid == s->pid && IsWindowVisible(h) && lstrcmpW(text, s->caption) == 0) {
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

// Seconds from start to visible window; optionally the idle share over the next 2 s.
double StartOnce(const std::wstring& exe, const wchar_t* caption, double* idleShare) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::wstring cmd = L"\"" + exe + L"\"";
  double start = Now();
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  Search s{pi.dwProcessId, caption, nullptr};
  while (!s.found && Now() - start < 60) {
    EnumWindows(Match, reinterpret_cast<LPARAM>(&s));
    if (!s.found) Sleep(1);
  }
  double took = Now() - start;
  if (idleShare) {
    // The welcome delay has just begun: measure most of it.
    double cpu0 = CpuSeconds(pi.hProcess), t0 = Now();
    Sleep(1500);
    *idleShare = (CpuSeconds(pi.hProcess) - cpu0) / (Now() - t0);
  }
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return s.found ? took : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench zanvo.exe minimal.exe [runs]\n");
    return 2;
  }
  int runs = argc > 3 ? _wtoi(argv[3]) : 5;
  std::vector<double> ours, peer, idle;
  for (int i = 0; i < runs; ++i) {
    double share = 0;
    ours.push_back(StartOnce(argv[1], L"Zanvo", &share));
    idle.push_back(share);
    peer.push_back(StartOnce(argv[2], L"Minimal", nullptr));
  }
  double a = Median(ours), b = Median(peer);
  std::printf("start-up: zanvo %.3f s, minimal window %.3f s, ratio %.2f (goal <= 1.5)\n", a, b, b > 0 ? a / b : 0);
  std::printf("idle during the welcome delay: %.1f %% of one core (goal < 2 %%)\n", 100 * Median(idle));
  return 0;
}
