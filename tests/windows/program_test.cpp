// zanvo.exe as a user starts it: how it ends, and the fatal error box when herald.dll is
// missing. Texts are read from the real windows of the other process.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "editor_windows.h"
#include "gbk.h"

using zanvo::FromWide;
using zanvo::Text;
using zanvo::ToWide;

namespace {

struct Found {
  DWORD pid;
  std::wstring caption;
  HWND hwnd;
};

BOOL CALLBACK MatchTopLevel(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD owner = 0;
  GetWindowThreadProcessId(h, &owner);
  wchar_t text[256] = {};
  GetWindowTextW(h, text, 256);
  if (owner == f->pid && f->caption == text && IsWindowVisible(h)) {
    f->hwnd = h;
    return FALSE;
  }
  return TRUE;
}

HWND FindTopLevel(DWORD pid, const wchar_t* caption) {
  Found f{pid, caption, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&f));
  return f.hwnd;
}

template <class F>
auto WaitFor(F probe, DWORD ms = 30000) {
  for (DWORD start = GetTickCount();; Sleep(100)) {
    auto r = probe();
    if (r || GetTickCount() - start > ms) return r;
  }
}

Text StatusText(HWND main) {
  HWND bar = FindWindowExW(main, nullptr, STATUSCLASSNAMEW, nullptr);
  if (!bar) return Text();
  // Another process: the text comes back through a buffer in that process.
  DWORD pid = 0;
  GetWindowThreadProcessId(bar, &pid);
  HANDLE p = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  void* remote = VirtualAllocEx(p, nullptr, 1024, MEM_COMMIT, PAGE_READWRITE);
  SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote));
  wchar_t buf[512] = {};
  ReadProcessMemory(p, remote, buf, sizeof buf - 2, nullptr);
  VirtualFreeEx(p, remote, 0, MEM_RELEASE);
  CloseHandle(p);
  return FromWide(buf);
}

struct Program {
  PROCESS_INFORMATION pi{};
  bool Start(const std::wstring& exe) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + exe + L"\"";
    return CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  }
  DWORD Wait(DWORD ms = 30000) {
    if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) {
      TerminateProcess(pi.hProcess, 99);
      return 99;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
  ~Program() {
    if (!pi.hProcess) return;
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 98);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
};

// The build's path as Wine's Z: drive sees it.
std::wstring Zanvo() {
  std::wstring w = L"Z:" + ToWide(ZANVO_EXE);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

// The main window once start-up has finished (the welcome delay is over).
HWND StartedMainWindow(Program& p) {
  HWND main = WaitFor([&] { return FindTopLevel(p.pi.dwProcessId, L"Zanvo"); });
  if (!main) return nullptr;
  bool ready = WaitFor([&] { return StatusText(main) == Text("可将图片文件拖动至本窗口"); });
  return ready ? main : nullptr;
}

// Menus belong to their process under Wine, so the item is named by its command id: the
// runtime numbers menu items 100 + their unit index.
UINT MenuId(int unit) { return 100 + unit; }

TEST(Program, EscEndsItWithExitCodeZero) {
  Program p;
  ASSERT_TRUE(p.Start(Zanvo()));
  HWND main = StartedMainWindow(p);
  ASSERT_NE(nullptr, main);
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_EQ(270, r.right - r.left);
  PostMessageW(main, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(0u, p.Wait());
}

// A user who starts zanvo.exe and presses Esc: nothing but the program itself activates
// its window, and the key reaches it through the platform's input, not a posted message.
TEST(Program, StartsActiveSoThatEscFromTheKeyboardEndsIt) {
  Program p;
  ASSERT_TRUE(p.Start(Zanvo()));
  HWND main = StartedMainWindow(p);
  ASSERT_NE(nullptr, main);
  EXPECT_EQ(main, GetForegroundWindow());
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
  EXPECT_EQ(0u, p.Wait());
}

TEST(Program, ExitMenuEndsItWithExitCodeZero) {
  Program p;
  ASSERT_TRUE(p.Start(Zanvo()));
  HWND main = StartedMainWindow(p);
  ASSERT_NE(nullptr, main);
  PostMessageW(main, WM_COMMAND, MenuId(zanvo::editor::菜单退出程序), 0);
  EXPECT_EQ(0u, p.Wait());
}

TEST(Program, MissingHeraldIsTheFatalErrorAfterTheWelcome) {
  // zanvo.exe alone in a folder of its own: herald.dll is nowhere to be found.
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring dir = std::wstring(tmp) + L"zanvo_alone_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring exe = dir + L"\\zanvo.exe";
  ASSERT_TRUE(CopyFileW(Zanvo().c_str(), exe.c_str(), FALSE));

  Program p;
  ASSERT_TRUE(p.Start(exe));
  HWND box = WaitFor([&] { return FindTopLevel(p.pi.dwProcessId, ToWide("错误").c_str()); });
  ASSERT_NE(nullptr, box);
  wchar_t text[512] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 512);
  EXPECT_EQ(Text("运行时出错!\r\n\r\n错误信息：无法找到指定DLL库文件“herald.dll”中的输出命令“检查更新”\r\n"),
            FromWide(text));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(0xFFFFFFFFu, p.Wait());
  DeleteFileW(exe.c_str());
  RemoveDirectoryW(dir.c_str());
}

}  // namespace
