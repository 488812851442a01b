// Canvas size, display mode and the signature line, through the running main window.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <utility>
#include <vector>

#include "clock.h"
#include "clock_steps.h"
#include "editor_in_process.h"
#include "main_window_views.h"
#include "gbk.h"
#include "program.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

// Maps the canvas's screen rectangle into the main window's client coordinates; passing 2 points
// converts both corners of the RECT at once.
RECT CanvasRect() {
  RECT r;
  GetWindowRect(H(图片框1), &r);
  MapWindowPoints(HWND_DESKTOP, H(主窗口), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Fills the x and y boxes and clicks 按钮1 through BM_CLICK, which is sent, so the click handler has
// run by the time this returns.
void PressOk(const char* width, const char* height) {
  SetWindowTextW(H(x), ToWide(width).c_str());
  SetWindowTextW(H(y), ToWide(height).c_str());
  SendMessageW(H(按钮1), BM_CLICK, 0, 0);
}

// What the status pane showed while a handler waited inside its delay, by time passed.
std::vector<std::pair<uint32_t, Text>> looks;
// Each call records the time passed and the status text at that moment; each case clears `looks`
// before pressing.
void LookAtStatusPane(uint32_t passed) { looks.emplace_back(passed, StatusText()); }

class Canvas : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadEditorInProcess()); }
  static void TearDownTestSuite() { UnloadWindow(kMainWindow, true); }
};

TEST_F(Canvas, SizesUpTo250AreApplied) {
  struct Case {
    const char* x;
    const char* y;
    int width, height;
  };
  // Negative or non-numeric input is expected to give 0 on that axis, as in "100","-20" giving a
  // 100x0 canvas.
  const Case cases[] = {
      {"200", "150", 200, 150}, {"30", "40", 30, 40}, {"250", "250", 250, 250},
      {"100", "-20", 100, 0},   {"abc", "50", 0, 50},
  };
  for (const Case& c : cases) {
    PressOk(c.x, c.y);
    RECT r = CanvasRect();
    EXPECT_EQ(10, r.left) << c.x << "x" << c.y;
    EXPECT_EQ(10, r.top);
    EXPECT_EQ(c.width, r.right - r.left) << c.x;
    EXPECT_EQ(c.height, r.bottom - r.top) << c.y;
  }
  // Leaves the canvas at 250x250, the size the refusal test expects to stay unchanged.
  PressOk("250", "250");
}

TEST_F(Canvas, SizesAbove250AreRefusedWithAMessageForFiveSeconds) {
  // Each pair exceeds 250 on just one axis, so either axis alone triggers the refusal.
  for (auto [w, h] : {std::pair{"251", "100"}, std::pair{"100", "1000"}}) {
    PressOk("250", "250");
    looks.clear();
    TestClock clock;
    uint32_t start = clock.Now();
    {
      test::ClockSteps steps(clock, 1000, LookAtStatusPane);
      PressOk(w, h);  // returns when the handler has finished its delay
    }
    EXPECT_GT(clock.Now() - start, 5000u);
    ASSERT_FALSE(looks.empty());
    EXPECT_GE(looks.back().first, 5000u);
    // The message stands until more than five seconds have passed.
    for (auto& [passed, text] : looks) {
      // Samples taken after 5000 ms may already show the cleared pane, so only earlier ones must
      // hold the message.
      if (passed > 5000) break;
      EXPECT_EQ(Text("图片框大小超出范围！X<250 Y<250"), text) << passed << " ms in";
    }
    EXPECT_EQ(Text(""), StatusText());
    RECT r = CanvasRect();
    EXPECT_EQ(250, r.right - r.left) << "canvas unchanged";
    EXPECT_EQ(250, r.bottom - r.top);
  }
}

TEST_F(Canvas, SignatureLineFollowsItsCheckBoxWithinATick) {
  PressOk("200", "150");
  SendMessageW(H(选择框1), BM_CLICK, 0, 0);
  NextTick();
  ASSERT_TRUE(IsWindowVisible(H(透明标签1)) && IsWindowEnabled(H(banquan)));
  // The label sits 9 pixels above the canvas height: 150 − 9 = 141, and later 100 − 9 = 91.
  ASSERT_EQ(141, ReadInt(kMainWindow, 透明标签1, Prop::Top));
  EXPECT_EQ(12, ReadInt(kMainWindow, 透明标签1, Prop::Left));
  wchar_t caption[64] = {};
  GetWindowTextW(H(透明标签1), caption, 64);
  EXPECT_EQ(Text("by：@ZanvoV1.3出品"), FromWide(caption));
  EXPECT_EQ(0xC0C0C0u, ReadColour(kMainWindow, 透明标签1, Prop::TextColour).bgr);

  // y is followed at each tick, pressed or not.
  SetWindowTextW(H(y), L"100");
  NextTick();
  EXPECT_EQ(91, ReadInt(kMainWindow, 透明标签1, Prop::Top));

  SendMessageW(H(选择框1), BM_CLICK, 0, 0);
  NextTick();
  EXPECT_TRUE(!IsWindowVisible(H(透明标签1)) && !IsWindowEnabled(H(banquan)));
  PressOk("250", "250");
}

TEST_F(Canvas, DisplayModePickWritesTheCanvasMode) {
  for (int mode : {1, 2, 0}) {
    // CB_SETCURSEL sends no notification to the parent, so the CBN_SELENDOK command is sent by
    // hand below.
    SendMessageW(H(组合框1), CB_SETCURSEL, mode, 0);
    SendMessageW(H(主窗口), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(H(组合框1)), CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(H(组合框1)));
    // Lets the posted work of the selection handler run before the mode is read back.
    ProcessEvents();
    EXPECT_EQ(mode, ReadInt(kMainWindow, 图片框1, Prop::DisplayMode));
  }
}

}  // namespace
