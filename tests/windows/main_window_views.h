// What a user sees of the main window loaded in the test's own process: its caption, its
// width, the status text, and the canvas as it paints.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <vector>

#include "clock.h"
#include "editor_in_process.h"
#include "gbk.h"
#include "screen_capture.h"

namespace zanvo::editor {

inline Text MainCaption() {
  wchar_t buf[2048] = {};
  GetWindowTextW(H(主窗口), buf, 2048);
  return FromWide(buf);
}

// The outer width, frame included, as handlers write it.
inline int MainWidth() {
  RECT r;
  GetWindowRect(H(主窗口), &r);
  return r.right - r.left;
}

inline Text StatusText(int pane = 0) {
  wchar_t buf[512] = {};
  SendMessageW(H(状态条1), SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(buf));
  return FromWide(buf);
}

// The canvas's client area, painted now, as rows of COLORREF values (top-down).
struct CanvasShot {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int Count(COLORREF c) const {
    int n = 0;
    for (COLORREF p : pixels) n += p == c;
    return n;
  }
};

inline CanvasShot ShootCanvas() {
  HWND canvas = H(图片框1);
  RedrawWindow(canvas, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r;
  GetClientRect(canvas, &r);
  CanvasShot shot;
  shot.width = r.right;
  shot.height = r.bottom;
  shot.pixels = screen_capture::Pixels(canvas, 0, 0, shot.width, shot.height);
  return shot;
}

// The picture the canvas holds, as its property gives it.
inline Bytes CanvasPicture() { return ReadBytes(kMainWindow, 图片框1, Prop::Picture); }

// What the canvas shows at (8, 8): the red picture sits at its top-left corner (display
// mode 0), anything else leaves the background there.
inline bool CanvasShowsRed() {
  CanvasShot shot = ShootCanvas();
  if (shot.width <= 8 || shot.height <= 8) return false;
  COLORREF c = shot.At(8, 8);
  return GetRValue(c) > 0xE0 && GetGValue(c) < 0x20 && GetBValue(c) < 0x20;
}

// The main window's clock (时钟1) ticks once more, on a test clock.
inline void NextTick() {
  TestClock clock;
  clock.Advance(2000);
  ProcessEvents();
}

// The picture dragged on the canvas with the left button, in client pixels: pressed,
// moved half way, then to the end, and let go there.
inline void DragCanvasPicture(int fromX, int fromY, int toX, int toY) {
  HWND canvas = H(图片框1);
  SendMessageW(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, fromY));
  SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((fromX + toX) / 2, (fromY + toY) / 2));
  SendMessageW(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, toY));
  SendMessageW(canvas, WM_LBUTTONUP, 0, MAKELPARAM(toX, toY));
  ProcessEvents();
}

// Turns of the wheel (positive: away from the user) with the pointer over the canvas at
// (x, y), sent to `to` as the platform sends them to the window with the focus.
inline void TurnWheelOverCanvas(HWND to, int x, int y, int turns) {
  POINT at{x, y};
  ClientToScreen(H(图片框1), &at);
  for (int i = 0; i < std::abs(turns); ++i)
    SendMessageW(to, WM_MOUSEWHEEL, MAKEWPARAM(0, turns > 0 ? WHEEL_DELTA : -WHEEL_DELTA), MAKELPARAM(at.x, at.y));
  ProcessEvents();
}

}  // namespace zanvo::editor
