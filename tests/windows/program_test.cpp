// zanvo.exe as a user starts it: how it ends, and the fatal error box when herald.dll is
// missing. Texts are read from the real windows of the other process.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "editor_process.h"
#include "editor_windows.h"
#include "message_boxes.h"
#include "text_printing.h"

using editor_process::BuildPath;
using editor_process::RunningEditor;

namespace {

// Menus belong to their process under Wine: an item is named by the command the runtime
// gives its unit.
UINT MenuCommandOf(int unit) { return zanvo::MenuItemCommand(unit); }

// The exit code of a program that must end without showing any message box.
DWORD EndOf(RunningEditor& run) {
  const message_boxes::Run end = message_boxes::WaitAnsweringBoxes(run.process(), run.pid(), 30000);
  EXPECT_TRUE(end.boxes.empty()) << "a box titled " << text_printing::Utf8(end.boxes[0].caption) << ": "
                                 << text_printing::Utf8(end.boxes[0].text);
  return end.exitCode;
}

TEST(Program, EscEndsItWithExitCodeZero) {
  RunningEditor run(BuildPath(ZANVO_EXE));
  HWND main = run.WaitForMainWindow();
  ASSERT_NE(nullptr, main);
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_EQ(270, r.right - r.left);
  PostMessageW(main, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(0u, EndOf(run));
}

// A user who starts zanvo.exe and presses Esc: nothing but the program itself activates
// its window, and the key reaches it through the platform's input, not a posted message.
TEST(Program, StartsActiveSoThatEscFromTheKeyboardEndsIt) {
  RunningEditor run(BuildPath(ZANVO_EXE));
  HWND main = run.WaitForMainWindow();
  ASSERT_NE(nullptr, main);
  EXPECT_EQ(main, GetForegroundWindow());
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
  EXPECT_EQ(0u, EndOf(run));
}

TEST(Program, ExitMenuEndsItWithExitCodeZero) {
  RunningEditor run(BuildPath(ZANVO_EXE));
  HWND main = run.WaitForMainWindow();
  ASSERT_NE(nullptr, main);
  PostMessageW(main, WM_COMMAND, MenuCommandOf(zanvo::editor::菜单退出程序), 0);
  EXPECT_EQ(0u, EndOf(run));
}

TEST(Program, MissingHeraldIsTheFatalErrorAfterTheWelcome) {
  // zanvo.exe alone in a folder of its own: herald.dll is nowhere to be found.
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring dir = std::wstring(tmp) + L"zanvo_alone_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring exe = dir + L"\\zanvo.exe";
  ASSERT_TRUE(CopyFileW(BuildPath(ZANVO_EXE).c_str(), exe.c_str(), FALSE));

  message_boxes::Run run = message_boxes::RunAnsweringBoxes(exe, L"", dir);
  ASSERT_TRUE(run.ended);
  ASSERT_EQ(1u, run.boxes.size());
  EXPECT_EQ(L"错误", run.boxes[0].caption);
  EXPECT_EQ(message_boxes::FatalText(L"无法找到指定DLL库文件“herald.dll”中的输出命令“检查更新”"), run.boxes[0].text);
  EXPECT_EQ(message_boxes::kFatalExit, run.exitCode);
  DeleteFileW(exe.c_str());
  RemoveDirectoryW(dir.c_str());
}

}  // namespace
