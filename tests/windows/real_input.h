// Real mouse input for tests: the pointer moves on the X display that Wine draws on
// (xdotool, run by the shell), and the button goes through the platform's input queue.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "window.h"

namespace real_input {

inline void Xdotool(const std::string& args) {
  std::wstring cmd = L"Z:\\bin\\sh -c \"/usr/bin/xdotool " + std::wstring(args.begin(), args.end()) + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

inline POINT& Pointer() {  // where MouseTo put the pointer
  static POINT p{};
  return p;
}

// Waits until the program sees the pointer where it was sent (Wine takes a moment).
inline void MouseTo(POINT p) {
  Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
  Pointer() = p;
  POINT at{};
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(5))
    if (GetCursorPos(&at) && at.x == p.x && at.y == p.y) return;
  ADD_FAILURE() << "the pointer did not arrive at " << p.x << "," << p.y;
}

// Out of the way in the screen's bottom-right corner: a hover over a popup (a palette, a
// list) moves its selection, so keyboard cases must not depend on where an earlier test,
// or another test program, left the pointer.
inline void ParkPointer() { MouseTo({GetSystemMetrics(SM_CXSCREEN) - 5, GetSystemMetrics(SM_CYSCREEN) - 5}); }

// The press or release lands exactly where the pointer is.
inline void Button(bool down) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = MulDiv(Pointer().x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 32;
  in.mi.dy = MulDiv(Pointer().y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 32;
  in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  SendInput(1, &in, sizeof in);
}

inline DWORD WINAPI RunWork(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return 0;
}

// Runs `work` on a thread of its own while this thread handles events (move loops, popup
// lists and dialogs run here); returns when the work is done.
inline void Beside(std::function<void()> work) {
  HANDLE t = CreateThread(nullptr, 0, RunWork, &work, 0, nullptr);
  DWORD start = GetTickCount();
  while (WaitForSingleObject(t, 10) == WAIT_TIMEOUT && GetTickCount() - start < 30000) zanvo::ProcessEvents();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 0)) << "the helper thread did not finish";
  CloseHandle(t);
  zanvo::ProcessEvents();
}

}  // namespace real_input
