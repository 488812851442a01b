// The README's picture of framing, made from the editor itself: a preset picture zoomed
// and moved on the canvas with a caption over it, the main window saved as a PNG.
//   readme_pictures.exe <preset.png> <out.png>
// Not a test: tools/readme-pictures.sh runs it under Wine on a virtual display.
#include <windows.h>

#include <string>
#include <vector>

#include "encode.h"
#include "files.h"
#include "gbk.h"
#include "main_window_views.h"
#include "picture_box.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

void Settle() {
  for (int i = 0; i < 30; ++i) {
    ProcessEvents();
    Sleep(10);
  }
}

// The whole window as the screen shows it, frame and menu included.
std::vector<uint8_t> WindowPng(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const std::vector<COLORREF> shown = screen_capture::Pixels(nullptr, r.left, r.top, w, h);
  std::vector<uint8_t> bgra;
  for (COLORREF c : shown) bgra.insert(bgra.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 255});
  return EncodePng(PixelsView{bgra.data(), w, h});
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || !LoadEditorInProcess()) return 2;
  SetWindowPos(H(主窗口), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  // Under a name a user would give it: the window's caption shows the path.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring picture = std::wstring(temp) + L"惊讶.png";
  if (!CopyFileW(argv[1], picture.c_str(), FALSE)) return 1;
  ShowLocalPicture(FromWide(picture));
  // Closer on the face, a little to the right: the wheel twice, then a drag.
  TurnWheelOverCanvas(H(图片框1), 125, 110, 2);
  DragCanvasPicture(125, 125, 140, 150);
  SetFocus(H(编辑框1));  // typed, as the caption follows its box
  for (const wchar_t* c = L"这是什么？"; *c; ++c) PostMessageW(H(编辑框1), WM_CHAR, *c, 1);
  Settle();
  WriteProperty(kMainWindow, wb1, Prop::Left, 70);
  WriteProperty(kMainWindow, wb1, Prop::Top, 20);
  SendMessageW(H(选择框4), BM_CLICK, 0, 0);
  Settle();
  const std::vector<uint8_t> png = WindowPng(H(主窗口));
  UnloadWindow(kMainWindow, true);
  DeleteFileW(picture.c_str());
  return !png.empty() && WriteWholeFile(FromWide(argv[2]), Bytes(png.data(), png.size())) ? 0 : 1;
}
