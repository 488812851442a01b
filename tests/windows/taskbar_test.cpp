// zanvo.exe driven from outside as a user would: every window the user works with can be
// found on the taskbar, and a message box is owned by the window that shows it, so that
// neither vanishes behind other programs' windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "editor_process.h"
#include "editor_windows.h"
#include "message_boxes.h"

using editor_process::Poll;
using editor_process::TopWindowOf;
using message_boxes::HasTaskbarButton;

namespace {

// Opens a window from the main window's menu; the window once shown, or nullptr. Menus
// cannot be read from another process under Wine: the item's command comes from the
// runtime's numbering.
HWND OpenFromMenu(editor_process::RunningEditor& editor, HWND main, int item, const wchar_t* title) {
  PostMessageW(main, WM_COMMAND, zanvo::MenuItemCommand(item), 0);
  HWND window = nullptr;
  Poll([&] { return (window = TopWindowOf(editor.pid(), title)) != nullptr; });
  return window;
}

bool CloseAndWait(HWND window) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  return Poll([&] { return !IsWindow(window); });
}

TEST(Taskbar, EveryWindowHasAButtonAndBoxesTheirOwner) {
  editor_process::RunningEditor editor(editor_process::BuildPath(ZANVO_EXE));
  ASSERT_TRUE(editor.started());
  const HWND main = editor.WaitForMainWindow();
  ASSERT_NE(nullptr, main);
  EXPECT_TRUE(HasTaskbarButton(main));

  using namespace zanvo::editor;
  struct Case {
    int item;
    const wchar_t* title;
  } cases[] = {{菜单关于, L"关于软件"}, {菜单网络图片, L"载入网络图片"}, {菜单Gif制作, L"Gif制作(测试版)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const HWND window = OpenFromMenu(editor, main, c.item, c.title);
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(HasTaskbarButton(window));
    if (std::wstring(c.title) == L"载入网络图片") {
      // "加入" with no address: the box belongs to the window it speaks for.
      const HWND add = editor_process::ChildWithText(window, L"加入");
      ASSERT_NE(nullptr, add);
      PostMessageW(add, BM_CLICK, 0, 0);
      HWND box = nullptr;
      ASSERT_TRUE(Poll([&] { return (box = message_boxes::BoxOf(editor.pid())) != nullptr; }));
      EXPECT_EQ(L"不能为空！", message_boxes::BoxMessage(box));
      EXPECT_EQ(window, GetWindow(box, GW_OWNER));
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      ASSERT_TRUE(Poll([&] { return !IsWindow(box); }));
    }
    ASSERT_TRUE(CloseAndWait(window));
  }
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, editor.WaitForEnd());
}

}  // namespace
