// How a program on the window runtime ends when something goes wrong: a failed
// allocation in a handler, the fatal error or EndProgram on a worker thread, a start-up
// window that cannot be created. Each runs frame_host.exe, a process of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "message_boxes.h"

using message_boxes::FatalText;
using message_boxes::kFatalExit;

namespace {

std::wstring HostPath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring full(path, n);
  return full.substr(0, full.rfind(L'\\')) + L"\\frame_host.exe";
}

TEST(FrameEnd, FatalErrorsShowTheBoxOnTheGuiThreadAndEndWithMinusOne) {
  struct Case {
    const char* scenario;
    std::wstring text;
  } cases[] = {
      {"alloc", FatalText(L"分配 67108864 字节内存失败!")},
      {"worker-fatal", L"运行时出错!\r\n\r\n错误代码：1\r\n\r\n错误信息：数组成员引用下标超出定义范围\r\n"},
      {"no-window", FatalText(L"载入启动窗口失败")},
      {"after-quit", FatalText(L"未载入欲访问窗口组件所在的窗口")},
      // An exception never unwinds into the platform: the box without code or message.
      {"throw-handler", L"运行时出错!\r\n\r\n"},
      {"throw-posted", L"运行时出错!\r\n\r\n"},
      {"throw-start", L"运行时出错!\r\n\r\n"},
      // Every thread enters through the same guard.
      {"throw-thread", L"运行时出错!\r\n\r\n"},
      {"player-alloc", FatalText(L"分配 16777216 字节内存失败!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    std::wstring args(c.scenario, c.scenario + strlen(c.scenario));
    message_boxes::Run run = message_boxes::RunAnsweringBoxes(HostPath(), args, L"");
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_EQ(L"错误", run.boxes[0].caption);
    EXPECT_EQ(c.text, run.boxes[0].text);
    EXPECT_EQ(kFatalExit, run.exitCode) << "8: clean-up off the GUI thread; 9: the worker's lock stayed held";
  }
}

TEST(FrameEnd, EndProgramFromAWorkerEndsOnTheGuiThreadAfterTheWorkerUnwound) {
  message_boxes::Run run = message_boxes::RunAnsweringBoxes(HostPath(), L"worker-end", L"");
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(7u, run.exitCode) << "8: clean-up off the GUI thread; 9: the worker's lock stayed held";
}

}  // namespace
