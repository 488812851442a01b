// gif.dll built with a small memory budget for its frames, opened from the editor's menu:
// a frame past the budget is refused with a status text, the frames already there stay,
// and the editor and the maker go on working.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cross_thread.h"
#include "desktop_state.h"
#include "editor_in_process.h"
#include "editor_process.h"
#include "gbk.h"
#include "message_boxes.h"
#include "text.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

using cross_thread::DuringMenuItem;
using cross_thread::Search;
using cross_thread::TextOf;
using cross_thread::WaitForWindow;
using cross_thread::WaitUntil;
using editor_process::StatusOf;
using message_boxes::ClassOf;

// Sends BM_CLICK and waits up to 120000 ms for the GUI thread to handle it, so the click's work is
// done before the next step unless it times out; the result in r is not checked.
void Click(HWND button) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 120000, &r);
}

// Returning TRUE keeps EnumChildWindows going; the first child whose class matches, and whose text
// matches too when s->text is non-empty, is stored and stops the walk.
BOOL CALLBACK MatchChild(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (ClassOf(h) != s->cls || (!s->text.empty() && TextOf(h) != s->text)) return TRUE;
  s->found = h;
  return FALSE;
}

// Gives the first matching descendant in enumeration order, so an empty text matches on class
// alone.
HWND Child(HWND parent, const std::wstring& cls, const std::wstring& text) {
  Search s{cls, text};
  EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Collects the text of every WTLabel descendant and never stops the walk early.
BOOL CALLBACK CollectLabels(HWND h, LPARAM lp) {
  if (ClassOf(h) == L"WTLabel") reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(TextOf(h));
  return TRUE;
}

// Only a whole label text counts; a label that merely contains text does not match.
bool ShowsLabel(HWND window, const std::wstring& text) {
  std::vector<std::wstring> texts;
  EnumChildWindows(window, CollectLabels, reinterpret_cast<LPARAM>(&texts));
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(GifMakerBudget, FramesPastTheBudgetAreRefusedAndTheRestStays) {
  ASSERT_TRUE(LoadEditorInProcess());
  // The budget of this build holds two of the canvas's 250 x 250 frames, not three.
  ASSERT_EQ(250, ReadInt(kMainWindow, 图片框1, Prop::Width));
  ASSERT_EQ(250, ReadInt(kMainWindow, 图片框1, Prop::Height));
  const HWND screenshot = H(按钮2);
  // The editor runs in this process, so its windows belong to this thread and WaitForWindow looks
  // for them here.
  const DWORD gui = GetCurrentThreadId();

  // The lambda returns an empty string when every check passes, or a message naming the first
  // check that failed.
  const std::string error = DuringMenuItem(H(主窗口), MenuItemCommand(菜单Gif制作), [&]() -> std::string {
    HWND win = WaitForWindow(gui, L"", L"Gif制作(测试版)");
    if (!win) return "no window Gif制作(测试版)";
    HWND add = Child(win, L"Button", L"加入剪贴板图片"), remove = Child(win, L"Button", L"删除");
    if (!add || !remove) return "a button is missing";
    Click(screenshot);
    if (!desktop_state::ClipboardHasBitmap()) return "截图 left no bitmap";

    struct Step {
      const wchar_t* frames;
      const char* status;
    };
    // Traced with a budget of two frames: the first two adds succeed, then the third and fourth
    // are refused, and the count and selection stay at frame 2.
    const Step steps[] = {{L"共1帧，已选第1帧", "已加入1帧"},
                          {L"共2帧，已选第2帧", "已加入1帧"},
                          {L"共2帧，已选第2帧", "帧占用的内存已达上限，图片未加入"},
                          {L"共2帧，已选第2帧", "帧占用的内存已达上限，图片未加入"}};
    for (const Step& step : steps) {
      // A sent message returns only once the GUI thread handles it, so each click waits for that
      // thread to answer.
      SendMessageW(win, WM_NULL, 0, 0);
      Click(add);
      if (!WaitUntil([&] { return ShowsLabel(win, step.frames) && StatusOf(win) == Text(step.status); }))
        return "after an add: " + StatusOf(win).str() + " / expected " + step.status;
    }
    // Room again once a frame is gone.
    Click(remove);
    // With one frame gone, the next add must fit within the budget again.
    if (!WaitUntil([&] { return ShowsLabel(win, L"共1帧，已选第1帧"); })) return "删除 did not remove the frame";
    Click(add);
    if (!WaitUntil([&] { return ShowsLabel(win, L"共2帧，已选第2帧") && StatusOf(win) == Text("已加入1帧"); }))
      return "a removed frame's room was not given back: " + StatusOf(win).str();
    // Posted rather than sent, so the lambda returns without waiting for the window to close.
    PostMessageW(win, WM_CLOSE, 0, 0);
    return std::string();
  });
  EXPECT_EQ("", error);
  EXPECT_TRUE(IsWindowLoaded(kMainWindow)) << "the editor keeps running";
  UnloadWindow(kMainWindow, true);
}

}  // namespace
