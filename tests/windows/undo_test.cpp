// Undo and redo of what the canvas shows, in the running main window: after each action
// the canvas goes back to what it showed before and forward to what it showed after, a
// new action drops what was undone, and the keys reach the canvas only outside the fields.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "clock.h"
#include "decode_fixtures.h"
#include "editor_in_process.h"
#include "gbk.h"
#include "key_presses.h"
#include "main_window_views.h"
#include "test_files.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

// What the canvas shows, composed off screen as 保存为动图 composes a frame: the canvas's
// own drawing, then each transparent window over it (the captions, the signature line) as
// it prints itself; and the window's caption, which names the picture.
struct Shown {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  Text caption;
  friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintOverlays(HDC dc, HWND canvas, int w, int h) {
  RECT box, r, part;
  GetWindowRect(canvas, &box);
  for (HWND c = GetWindow(GetWindow(H(主窗口), GW_CHILD), GW_HWNDLAST); c; c = GetWindow(c, GW_HWNDPREV)) {
    GetWindowRect(c, &r);
    if (c == canvas || !(GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_TRANSPARENT) || !IsWindowVisible(c) ||
        !IntersectRect(&part, &r, &box))
      continue;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, w, h);
    SetViewportOrgEx(dc, r.left - box.left, r.top - box.top, nullptr);
    SendMessageW(c, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    RestoreDC(dc, saved);
  }
}

// Once the signature line has followed its box and the canvas's height (the next tick).
Shown Now() {
  NextTick();
  HWND canvas = H(图片框1);
  RedrawWindow(canvas, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT c;
  GetClientRect(canvas, &c);
  Shown s{c.right, c.bottom, {}, MainCaption()};
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = s.width;
  bi.bmiHeader.biHeight = -s.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC own = GetDC(canvas);
  HDC dc = CreateCompatibleDC(own);
  HBITMAP bitmap = CreateDIBSection(own, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, s.width, s.height, own, 0, 0, SRCCOPY);
  PrintOverlays(dc, canvas, s.width, s.height);
  GdiFlush();
  if (bits) s.pixels.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + s.width * s.height);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(canvas, own);
  return s;
}

std::wstring WritePicture(const wchar_t* name, const fixtures::ByteVec& bytes) {
  std::wstring path = test_files::TempPath(name, L".png");
  test_files::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

void Pick(int combo, int item) {
  SendMessageW(H(combo), CB_SETCURSEL, item, 0);
  SendMessageW(H(主窗口), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(H(combo)), CBN_SELENDOK),
               reinterpret_cast<LPARAM>(H(combo)));
  ProcessEvents();
}

void Click(int box) {
  SendMessageW(H(box), BM_CLICK, 0, 0);
  ProcessEvents();
}

void Type(int box, const wchar_t* text) {
  SetFocus(H(box));
  for (const wchar_t* c = text; *c; ++c) PostMessageW(H(box), WM_CHAR, *c, 1);
  ProcessEvents();
}

// A key with Ctrl (and Shift) held in the thread's key state, to the focused control.
void PressWithCtrl(HWND focus, UINT vk, bool shift = false) {
  SetFocus(focus);
  BYTE keys[256];
  GetKeyboardState(keys);
  BYTE before[256];
  CopyMemory(before, keys, sizeof keys);
  keys[VK_CONTROL] = 0x80;
  if (shift) keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  key_presses::Press(focus, vk);
  SetKeyboardState(before);
}

void Drag(int caption, int left, int top) {
  SetWindowPos(H(caption), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The move loop ends with the button let go on the caption.
  PostMessageW(H(caption), WM_LBUTTONUP, 0, 0);
  ProcessEvents();
}

bool Wb1Bold() { return std::get<FontRecord>(ReadProperty(kMainWindow, wb1, Prop::Font)).bold; }

class Undo : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadEditorInProcess()); }
  static void TearDownTestSuite() { UnloadWindow(kMainWindow, true); }
  // Each test on a main window of its own, as it comes up.
  void SetUp() override {
    UnloadWindow(kMainWindow, true);
    ASSERT_TRUE(LoadWindow(kMainWindow));
    // The captions over the canvas, where the screen under it shows them.
    WriteProperty(kMainWindow, wb1, Prop::Left, 20);
    WriteProperty(kMainWindow, wb1, Prop::Top, 30);
    WriteProperty(kMainWindow, wb2, Prop::Left, 20);
    WriteProperty(kMainWindow, wb2, Prop::Top, 120);
    StartCanvasHistory();
  }
};

TEST_F(Undo, EachActionGoesBackAndForthAsOneStep) {
  using fixtures::MakePng;
  using fixtures::PngKind;
  const std::wstring photo = WritePicture(L"undo_photo", MakePng(fixtures::Photo(300, 200, false), PngKind::kRgb));
  const std::wstring pattern = WritePicture(L"undo_pattern", MakePng(fixtures::Pattern(120, 90, 16, 6), PngKind::kRgb));
  struct Action {
    const char* name;
    std::function<void()> act;
  };
  const Action actions[] = {
      {"a picture loaded", [&] { ShowLocalPicture(FromWide(photo)); }},
      {"a caption typed", [] { Type(编辑框1, L"你好 undo"); }},
      {"its size", [] { Pick(组合框2, 8); }},
      {"its colour",
       [] {
         SetFocus(H(颜色选择器1));
         for (UINT vk : {VK_SPACE, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN})
           key_presses::Post(H(颜色选择器1), vk);
         ProcessEvents();
       }},
      {"bold", [] { Click(选择框4); }},
      {"italic", [] { Click(选择框11); }},
      {"centred", [] { Click(选择框3); }},
      {"outline",
       [] {
         WriteProperty(kMainWindow, wb1, Prop::Outline, true);
         RecordCanvas();
       }},
      {"a drag", [] { Drag(wb1, 60, 70); }},
      {"the second caption shown", [] { Click(选择框7); }},
      {"hidden again", [] { Click(选择框7); }},
      {"the signature line and its text",
       [] {
         Click(选择框1);
         SetWindowTextW(H(banquan), L"撤销");
         NextTick();
       }},
      {"the canvas size",
       [] {
         SetWindowTextW(H(x), L"200");
         SetWindowTextW(H(y), L"180");
         Click(按钮1);
       }},
      {"the display mode", [] { Pick(组合框1, 1); }},
      {"the picture dragged, the clock ticking meanwhile",
       [] {
         HWND canvas = H(图片框1);
         SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
         SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 95));
         NextTick();
         SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(140, 90));
         SendMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(140, 90));
         ProcessEvents();
       }},
      {"the picture dragged again", [] { DragCanvasPicture(100, 100, 90, 120); }},
      {"a burst of wheel turns", [] { TurnWheelOverCanvas(H(按钮2), 60, 60, 3); }},
      {"arrow keys and a zoom key",
       [] {
         SetFocus(H(按钮2));  // outside the text fields
         for (UINT vk : {VK_LEFT, VK_LEFT, VK_UP, VK_OEM_MINUS}) key_presses::Post(H(按钮2), vk);
         ProcessEvents();
       }},
      {"another picture, framed", [&] { ShowLocalPicture(FromWide(pattern)); }},
      {"0 back to the display mode",
       [] {
         SetFocus(H(按钮2));
         key_presses::Press(H(按钮2), '0');
       }},
      {"the canvas closed", [] { CloseCanvas(Event{}); }},
  };
  for (const Action& a : actions) {
    SCOPED_TRACE(a.name);
    const Shown before = Now();
    a.act();
    const Shown after = Now();
    ASSERT_NE(before, after) << "the action shows";
    ASSERT_TRUE(CanUndoCanvas());
    EXPECT_FALSE(CanRedoCanvas());
    UndoCanvas();
    EXPECT_TRUE(Now() == before) << "undone";
    EXPECT_TRUE(CanRedoCanvas());
    RedoCanvas();
    EXPECT_TRUE(Now() == after) << "redone";
  }
  // All the way back, then forward again.
  const Shown last = Now();
  // Bounded: an undo that records a step of its own would go on for ever.
  for (int i = 0; i < 100 && CanUndoCanvas(); ++i) UndoCanvas();
  EXPECT_FALSE(CanUndoCanvas());
  EXPECT_EQ(0, ReadInt(kMainWindow, 组合框1, Prop::Selection));
  EXPECT_EQ(Text(), ReadText(kMainWindow, 编辑框1, Prop::Content));
  EXPECT_TRUE(ReadBytes(kMainWindow, 图片框1, Prop::Picture).empty());
  for (int i = 0; i < 100 && CanRedoCanvas(); ++i) RedoCanvas();
  EXPECT_FALSE(CanRedoCanvas());
  EXPECT_TRUE(Now() == last);
}

TEST_F(Undo, TheSignatureUndoneStaysUndoneAfterTheNextTick) {
  Click(选择框1);
  SetWindowTextW(H(banquan), L"签名");
  NextTick();
  ASSERT_TRUE(IsWindowVisible(H(透明标签1)));
  UndoCanvas();
  EXPECT_FALSE(IsWindowVisible(H(透明标签1)));
  EXPECT_FALSE(ReadBool(kMainWindow, 选择框1, Prop::Checked));
  NextTick();
  EXPECT_FALSE(IsWindowVisible(H(透明标签1)));
  EXPECT_TRUE(CanRedoCanvas());
  RedoCanvas();
  EXPECT_TRUE(IsWindowVisible(H(透明标签1)));
}

TEST_F(Undo, ANewActionAfterUndoDropsTheRedoSteps) {
  Click(选择框4);
  Click(选择框11);
  UndoCanvas();
  UndoCanvas();
  ASSERT_TRUE(CanRedoCanvas());
  Click(选择框3);
  EXPECT_FALSE(CanRedoCanvas());
  UndoCanvas();
  EXPECT_FALSE(CanUndoCanvas()) << "the two undone steps went";
  EXPECT_FALSE(ReadBool(kMainWindow, 选择框3, Prop::Checked));
}

TEST_F(Undo, TypingIsOneStepAndThePanelFollowsItsCaption) {
  const Text defined = ReadText(kMainWindow, wb1, Prop::Caption);  // until the first typing
  Type(编辑框1, L"一二三");
  Type(编辑框1, L"四");
  UndoCanvas();
  EXPECT_FALSE(CanUndoCanvas());
  EXPECT_EQ(Text(), ReadText(kMainWindow, 编辑框1, Prop::Content));
  EXPECT_EQ(defined, ReadText(kMainWindow, wb1, Prop::Caption));
  RedoCanvas();
  EXPECT_EQ(Text("一二三四"), ReadText(kMainWindow, 编辑框1, Prop::Content));
  EXPECT_EQ(Text("一二三四"), ReadText(kMainWindow, wb1, Prop::Caption));
}

TEST_F(Undo, TheKeysUndoOutsideTheFieldsOnly) {
  Click(选择框4);
  ASSERT_TRUE(Wb1Bold());
  PressWithCtrl(H(按钮2), 'Z');
  EXPECT_FALSE(ReadBool(kMainWindow, 选择框4, Prop::Checked));
  EXPECT_FALSE(Wb1Bold());
  PressWithCtrl(H(按钮2), 'Y');
  EXPECT_TRUE(Wb1Bold());
  PressWithCtrl(H(选择框3), 'Z');
  EXPECT_FALSE(Wb1Bold());
  PressWithCtrl(H(选择框3), 'Z', true);
  EXPECT_TRUE(Wb1Bold());

  // In a field the key is the field's: the typing goes, the canvas's bold stays.
  Type(编辑框2, L"abc");
  PressWithCtrl(H(编辑框2), 'Z');
  EXPECT_EQ(Text(), ReadText(kMainWindow, 编辑框2, Prop::Content));
  EXPECT_TRUE(Wb1Bold());
  EXPECT_TRUE(ReadBool(kMainWindow, 选择框4, Prop::Checked));
}

}  // namespace
