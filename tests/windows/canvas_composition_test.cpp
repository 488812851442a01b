// The canvas composes what it shows: the composition against the screen for every
// display mode, a still picture and an animation, captions with outline and alignment,
// the signature line on and off; and 截图, 保存 and 另存为 of a canvas that lies partly
// off the screen or under another window, which still hold the whole canvas. The picture
// framed by the mouse and the keys lies where the gestures put it, in the composition, in
// 截图, 保存 and every frame of 保存为动图.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "clock_steps.h"
#include "cross_thread.h"
#include "decode.h"
#include "decode_fixtures.h"
#include "desktop_state.h"
#include "editor_in_process.h"
#include "editor_process.h"
#include "files.h"
#include "gbk.h"
#include "key_presses.h"
#include "main_window_views.h"
#include "picture_box.h"
#include "screen_capture.h"
#include "test_files.h"
#include "text.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

// Pixels as 0x00RRGGBB, rows top-down.
using Pixels = std::vector<uint32_t>;

struct Shot {
  int width = 0, height = 0;
  Pixels px;
  bool operator==(const Shot&) const = default;
};

Shot FromBgra(int width, int height, const uint8_t* bgra) {
  Shot s{width, height, {}};
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
    s.px.push_back(bgra[i * 4 + 2] << 16 | bgra[i * 4 + 1] << 8 | bgra[i * 4]);
  return s;
}

Shot Composed() {
  const Composition c = ComposePictureBox(kMainWindow, 图片框1);
  return FromBgra(c.width, c.height, c.bgra.data());
}

// A bitmap's pixels as 32-bit rows.
Shot OfBitmap(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  if (GetDIBits(dc, bitmap, 0, height, bgra.data(), &bi, DIB_RGB_COLORS) != height) return Shot();
  return FromBgra(width, height, bgra.data());
}

// What the main window shows where the canvas lies, read from its own drawing.
Shot OnScreen() {
  HWND canvas = H(图片框1), main = H(主窗口);
  RECT r;
  GetClientRect(canvas, &r);
  MapWindowPoints(canvas, main, reinterpret_cast<POINT*>(&r), 2);
  Shot s{r.right - r.left, r.bottom - r.top, {}};
  for (COLORREF c : screen_capture::Pixels(main, r.left, r.top, s.width, s.height))
    s.px.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
  return s;
}

// Where two shots of one size differ, for the failure message.
std::string Difference(const Shot& a, const Shot& b) {
  if (a.width != b.width || a.height != b.height)
    return std::to_string(a.width) + "x" + std::to_string(a.height) + " against " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
  size_t n = 0, first = 0;
  for (size_t i = 0; i < a.px.size(); ++i)
    if (a.px[i] != b.px[i] && n++ == 0) first = i;
  if (n == 0) return "";
  return std::to_string(n) + " pixels differ, the first at (" + std::to_string(first % a.width) + ", " +
         std::to_string(first / a.width) + ")";
}

// The largest difference of one channel.
int Farthest(const Shot& a, const Shot& b) {
  if (a.width != b.width || a.height != b.height) return 256;
  int most = 0;
  for (size_t i = 0; i < a.px.size(); ++i)
    for (int shift : {0, 8, 16})
      most = std::max(
          most, std::abs(static_cast<int>((a.px[i] >> shift) & 0xFF) - static_cast<int>((b.px[i] >> shift) & 0xFF)));
  return most;
}

double MeanDistance(const Shot& a, const Shot& b) {
  if (a.width != b.width || a.height != b.height || a.px.empty()) return 256;
  double sum = 0;
  for (size_t i = 0; i < a.px.size(); ++i)
    for (int shift : {0, 8, 16})
      sum += std::abs(static_cast<int>((a.px[i] >> shift) & 0xFF) - static_cast<int>((b.px[i] >> shift) & 0xFF));
  return sum / (3.0 * a.px.size());
}

Shot OfFile(const Bytes& file) {
  const Picture p = DecodePicture(file);
  return p.empty() ? Shot() : FromBgra(p.width, p.height, p.frames[0].pixels.data());
}

Shot OfClipboard() {
  Shot s;
  if (!desktop_state::OpenClipboardPatiently()) return s;
  if (HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) {
    BITMAP b{};
    GetObjectW(bitmap, sizeof b, &b);
    HDC screen = GetDC(nullptr);
    s = OfBitmap(screen, bitmap, b.bmWidth, b.bmHeight);
    ReleaseDC(nullptr, screen);
  }
  CloseClipboard();
  return s;
}

Bytes AsBytes(const std::vector<uint8_t>& v) { return Bytes(v.data(), v.size()); }

// A photo-like picture larger than the canvas, one smaller, and an animation whose second
// frame stays six seconds.
Bytes LargePicture() {
  return AsBytes(fixtures::MakeJpeg(fixtures::Pattern(400, 300, 16, 7), fixtures::JpegKind::kRgb));
}
Bytes SmallPicture() { return AsBytes(fixtures::MakePng(fixtures::Pattern(90, 60, 6, 5), fixtures::PngKind::kRgb)); }
Bytes Animation() {
  std::vector<fixtures::GifFrame> frames(2);
  for (int i = 0; i < 2; ++i) {
    frames[i].image = fixtures::Pattern(180, 320, 4, 6 + 5 * i);
    frames[i].image.palette.clear();
  }
  frames[0].delay_cs = 20;
  frames[1].delay_cs = 600;
  return AsBytes(
      fixtures::MakeGif(180, 320, {{255, 0, 0, 255}, {0, 160, 0, 255}, {0, 0, 255, 255}, {250, 250, 0, 255}}, frames));
}

void Settle(DWORD ms = 300) {
  const DWORD end = GetTickCount() + ms;
  while (GetTickCount() < end) {
    ProcessEvents();
    Sleep(10);
  }
}

// The signature line as its check box and the timer's tick leave it.
void Signature(bool on) {
  if (ReadBool(kMainWindow, 选择框1, Prop::Checked) != on) SendMessageW(H(选择框1), BM_CLICK, 0, 0);
  RefreshSignature(Event{});
}

void Caption(int unit, const char* text, int left, int top, int hAlign, bool outline, Colour colour, bool shown) {
  WriteProperty(kMainWindow, unit, Prop::Caption, Text(text));
  WriteProperty(kMainWindow, unit, Prop::Left, left);
  WriteProperty(kMainWindow, unit, Prop::Top, top);
  WriteProperty(kMainWindow, unit, Prop::HAlign, hAlign);
  WriteProperty(kMainWindow, unit, Prop::Outline, outline);
  WriteProperty(kMainWindow, unit, Prop::TextColour, colour);
  WriteProperty(kMainWindow, unit, Prop::Visible, shown);
}

class CanvasComposition : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop_ = test_files::NewTempFolder(L"zanvo_compose_");
    redirect_ = new desktop_state::DesktopRedirect();
    desktop_state::DesktopRedirect::Set(desktop_);
    loaded_ = test::WithTimePassing([] { return LoadEditorInProcess(); });
  }
  static void TearDownTestSuite() {
    if (IsWindowLoaded(kMainWindow)) UnloadWindow(kMainWindow, true);
    delete redirect_;
    EmptyDesktop();
    RemoveDirectoryW(desktop_.c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(loaded_);
    EmptyDesktop();
    HWND main = H(主窗口);
    SetWindowPos(main, HWND_TOP, 100, 60, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(main);
    Settle();
  }
  static void EmptyDesktop() {
    for (const std::wstring& name : test_files::FilesIn(desktop_)) DeleteFileW((desktop_ + L"\\" + name).c_str());
  }
  static std::vector<std::wstring> DesktopFiles() { return test_files::FilesIn(desktop_); }

  // 截图 gives what the canvas shows exactly, 保存 within JPEG's loss.
  static void CopyAndSaveShow(const Shot& seen) {
    EmptyDesktop();
    test::WithTimePassing([] { SendMessageW(H(按钮2), BM_CLICK, 0, 0); });
    EXPECT_EQ("", Difference(OfClipboard(), seen)) << "截图";
    test::WithTimePassing([] { SendMessageW(H(按钮3), BM_CLICK, 0, 0); });
    std::vector<std::wstring> files = DesktopFiles();
    ASSERT_EQ(1u, files.size());
    const Shot saved = OfFile(ReadWholeFile(FromWide(desktop_ + L"\\" + files[0])));
    EXPECT_LE(MeanDistance(saved, seen), 3.0) << "保存";
    EXPECT_LE(Farthest(saved, seen), 64) << "保存";
  }

  static inline std::wstring desktop_;
  static inline desktop_state::DesktopRedirect* redirect_ = nullptr;
  static inline bool loaded_ = false;
};

TEST_F(CanvasComposition, EqualsTheScreenPixelForPixel) {
  struct Captions {
    const char* what;
    int align;
    bool outline;
    bool signature;
  };
  const Captions looks[] = {
      {"plain, left, no signature", 0, false, false},
      {"outlined, centred, signature", 1, true, true},
      {"outlined, right, no signature", 2, true, false},
  };
  const struct {
    const char* what;
    Bytes picture;
  } pictures[] = {{"a still picture larger than the canvas", LargePicture()},
                  {"a still picture smaller than the canvas", SmallPicture()},
                  {"an animation on its second frame", Animation()}};
  for (const auto& p : pictures) {
    WriteProperty(kMainWindow, 图片框1, Prop::Picture, p.picture);
    for (int mode : {0, 1, 2, 3}) {
      WriteProperty(kMainWindow, 图片框1, Prop::DisplayMode, mode);
      // Framed: enlarged past the canvas's top-left corner, then shrunk below the middle.
      if (mode == 3) WriteProperty(kMainWindow, 图片框1, Prop::Framing, Text("-37.5 -20.25 620 410"));
      for (const Captions& c : looks) {
        SCOPED_TRACE(std::string(p.what) + ", mode " + std::to_string(mode) + ", " + c.what);
        if (mode == 3 && c.what == looks[1].what)
          WriteProperty(kMainWindow, 图片框1, Prop::Framing, Text("60.25 130 97.5 71"));
        // wb1 runs over the canvas's right edge, wb3 is hidden over it.
        Caption(wb1, "超出边缘的文字 Edge", 150, 30, c.align, c.outline, Colour{0x2020E0}, true);
        Caption(wb2, "居中 Middle", 20, 120, c.align, c.outline, Colour{0xF0F0F0}, true);
        Caption(wb3, "隐藏 Hidden", 20, 180, c.align, c.outline, Colour{0x000000}, false);
        Signature(c.signature);
        Settle(c.what == looks[0].what && mode == 0 ? 600 : 150);  // the animation reaches its second frame
        const Shot screen = OnScreen();
        const Shot composed = Composed();
        ASSERT_EQ(250, composed.width);
        EXPECT_EQ("", Difference(composed, screen));
      }
    }
  }
  Signature(false);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
}

// The canvas as it shows on the screen, and whether 截图, 保存 and 另存为 PNG still give it
// when the window lies partly off the screen, and under another window.
TEST_F(CanvasComposition, ACanvasOffTheScreenOrCoveredStillLeavesWhole) {
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, LargePicture());
  WriteProperty(kMainWindow, 图片框1, Prop::DisplayMode, 2);
  Caption(wb1, "描边的字 Outline", 10, 40, 0, true, Colour{0x2020E0}, true);
  Caption(wb2, "第二行", 60, 200, 1, false, Colour{0xF0F0F0}, true);
  Caption(wb3, "", 20, 180, 0, false, Colour{0x000000}, false);
  Signature(true);
  Settle();
  const Shot seen = OnScreen();
  ASSERT_EQ(250, seen.width);
  ASSERT_EQ("", Difference(Composed(), seen));

  HWND main = H(主窗口);
  RECT canvas;
  GetWindowRect(H(图片框1), &canvas);
  HWND cover = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | SS_BLACKRECT, 0, 0, 10, 10,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(cover);
  const struct {
    const char* what;
    bool offScreen;
    std::function<void()> arrange;
  } cases[] = {
      {"120 pixels past the screen's left edge", true,
       [&] { SetWindowPos(main, HWND_TOP, -120 - (canvas.left - 100), 60, 0, 0, SWP_NOSIZE); }},
      {"under another window", false,
       [&] {
         SetWindowPos(main, HWND_TOP, 100, 60, 0, 0, SWP_NOSIZE);
         GetWindowRect(H(图片框1), &canvas);
         SetWindowPos(cover, HWND_TOPMOST, canvas.left + 20, canvas.top + 20, 150, 150,
                      SWP_SHOWWINDOW | SWP_NOACTIVATE);
       }},
  };
  const DWORD gui = GetCurrentThreadId();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    Settle();
    // What the window could still read back of itself has lost what lies off the screen.
    if (c.offScreen) { EXPECT_NE("", Difference(OnScreen(), seen)) << "the window's own pixels held the whole canvas"; }

    CopyAndSaveShow(seen);

    EmptyDesktop();
    const std::string error = cross_thread::During(
        H(主窗口), [] { test::WithTimePassing([] { SaveCanvasAs(Event{}); }); },
        [&] {
          HWND dialog = cross_thread::WaitForWindow(gui, L"#32770", L"另存为");
          if (!dialog) return std::string("no save dialog 另存为");
          cross_thread::Type(cross_thread::FileNameBox(dialog), desktop_ + L"\\画布.png");
          PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
          return std::string();
        });
    EXPECT_EQ("", error);
    EXPECT_EQ("", Difference(OfFile(ReadWholeFile(FromWide(desktop_ + L"\\画布.png"))), seen)) << "另存为 PNG";
  }
  DestroyWindow(cover);
  Signature(false);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
}

// A picture 200 x 100, red, with its top-left 50 x 50 blue: where its red and blue lie in
// a composition gives its place, its scale and which way round it is.
fixtures::Indexed Marked(int width = 200, int height = 100, uint8_t corner = 1) {
  fixtures::Indexed m{width,
                      height,
                      std::vector<uint8_t>(static_cast<size_t>(width) * height, 0),
                      {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}}};
  for (int y = 0; y < 50 && y < height; ++y)
    for (int x = 0; x < 50 && x < width; ++x) m.index[static_cast<size_t>(y) * width + x] = corner;
  return m;
}

// The bounding box of the pixels near a colour; empty when there are none.
RECT Where(const Shot& s, uint32_t colour) {
  RECT r{s.width, s.height, 0, 0};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint32_t c = s.px[static_cast<size_t>(y) * s.width + x];
      int worst = 0;
      for (int shift : {0, 8, 16})
        worst = std::max(worst,
                         std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)));
      if (worst > 48) continue;
      r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
      r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
    }
  return IsRectEmpty(&r) ? RECT{} : r;
}

// Edges within a pixel: an edge that cuts a pixel averages it.
std::string Off(const RECT& got, const RECT& want) {
  if (std::abs(got.left - want.left) <= 1 && std::abs(got.top - want.top) <= 1 &&
      std::abs(got.right - want.right) <= 1 && std::abs(got.bottom - want.bottom) <= 1)
    return "";
  auto text = [](const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
  };
  return text(got) + " where " + text(want) + " was expected";
}

// A key with Shift held in the thread's key state, to the focused control.
void PressWithShift(HWND focus, UINT vk) {
  BYTE keys[256], before[256];
  GetKeyboardState(keys);
  CopyMemory(before, keys, sizeof keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  key_presses::Press(focus, vk);
  SetKeyboardState(before);
}

void PickMode(int item) {
  SendMessageW(H(组合框1), CB_SETCURSEL, item, 0);
  SendMessageW(H(主窗口), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(H(组合框1)), CBN_SELENDOK),
               reinterpret_cast<LPARAM>(H(组合框1)));
  ProcessEvents();
}

TEST_F(CanvasComposition, GesturesFrameThePicture) {
  Caption(wb1, "", 300, 0, 0, false, Colour{0}, false);
  Caption(wb2, "", 300, 0, 0, false, Colour{0}, false);
  Caption(wb3, "", 300, 0, 0, false, Colour{0}, false);
  Signature(false);
  PickMode(0);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, AsBytes(fixtures::MakePng(Marked(), fixtures::PngKind::kRgb)));
  HWND button = H(按钮2);  // the focus: keys and the wheel reach the window from there
  SetFocus(button);
  const struct {
    const char* what;
    std::function<void()> gesture;
    RECT red, blue;  // where the picture and its corner lie, cut at the canvas
    int mode;        // the list's item
  } steps[] = {
      {"as placed by 图片居左上", [] {}, {0, 0, 200, 100}, {0, 0, 50, 50}, 0},
      {"dragged by (30, 20)", [] { DragCanvasPicture(100, 50, 130, 70); }, {30, 20, 230, 120}, {30, 20, 80, 70}, 3},
      {"a turn of the wheel at its corner",
       [&] { TurnWheelOverCanvas(button, 30, 20, 1); },
       {30, 20, 250, 145},
       {30, 20, 93, 83},
       3},
      {"right, then down with Shift",
       [&] {
         key_presses::Press(button, VK_RIGHT);
         PressWithShift(button, VK_DOWN);
       },
       {31, 30, 250, 155},
       {31, 30, 94, 93},
       3},
      {"- zooms out around the centre",
       [&] { key_presses::Press(button, VK_OEM_MINUS); },
       {50, 49, 250, 149},
       {50, 49, 100, 99},
       3},
      {"0 returns to 图片居左上", [&] { key_presses::Press(button, '0'); }, {0, 0, 200, 100}, {0, 0, 50, 50}, 0},
      {"自由调整 chosen keeps the place", [] { PickMode(3); }, {0, 0, 200, 100}, {0, 0, 50, 50}, 3},
      {"+ on the keypad zooms in around the centre",
       [&] { key_presses::Press(button, VK_ADD); },
       {0, 0, 219, 94},
       {0, 0, 31, 31},
       3},
      {"图片居中 chosen", [] { PickMode(2); }, {25, 75, 225, 175}, {25, 75, 75, 125}, 2},
      {"缩放图片 chosen, then dragged left",
       [] {
         PickMode(1);
         DragCanvasPicture(100, 100, 50, 100);
       },
       {0, 0, 200, 250},
       {0, 0, 13, 125},
       3},
      {"a resized canvas keeps the framing around its centre",
       [] {
         SetWindowTextW(H(x), L"200");
         SetWindowTextW(H(y), L"200");
         SendMessageW(H(按钮1), BM_CLICK, 0, 0);
         ProcessEvents();
       },
       {0, 0, 175, 200},
       {},
       3},
      {"a new picture while 自由调整 comes centred and fitted",
       [] {
         WriteProperty(kMainWindow, 图片框1, Prop::Picture,
                       AsBytes(fixtures::MakePng(Marked(400, 100), fixtures::PngKind::kRgb)));
       },
       {0, 75, 200, 125},
       {0, 75, 25, 100},
       3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.gesture();
    const Shot c = Composed();
    EXPECT_EQ("", Off(Where(c, 0xFF0000), step.red)) << "the picture";
    EXPECT_EQ("", Off(Where(c, 0x0000FF), step.blue)) << "its corner";
    EXPECT_EQ(step.mode, ReadInt(kMainWindow, 组合框1, Prop::Selection));
    EXPECT_EQ(step.mode, ReadInt(kMainWindow, 图片框1, Prop::DisplayMode));
  }
  SetWindowTextW(H(x), L"250");
  SetWindowTextW(H(y), L"250");
  SendMessageW(H(按钮1), BM_CLICK, 0, 0);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
  PickMode(0);
}

// A framing shows the same pixels however it was reached: straight, or moved back from
// nearby, where the part placed for the place before still serves. Shrunk as a whole,
// shrunk from a part at full size, and enlarged.
TEST_F(CanvasComposition, AFramingShowsTheSamePixelsHoweverItWasReached) {
  Caption(wb1, "", 300, 0, 0, false, Colour{0}, false);
  Signature(false);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture,
                AsBytes(fixtures::MakeJpeg(fixtures::Photo(2400, 1800, false), fixtures::JpegKind::kRgb)));
  PickMode(3);
  const struct {
    const char* what;
    double left, top, width, height;
  } cases[] = {
      {"a third, shrunk as a whole", -300.25, -200.5, 800, 600},
      {"three quarters, from a part", -700.5, -400.25, 1800, 1350},
      {"two and a half times", -2500.75, -1800.5, 6000, 4500},
  };
  auto frame = [](double left, double top, double width, double height) {
    char text[128];
    snprintf(text, sizeof text, "%g %g %g %g", left, top, width, height);
    WriteProperty(kMainWindow, 图片框1, Prop::Framing, Text(text));
    return Composed();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame(0, 0, 100, 75);  // elsewhere first: each framing below is placed afresh
    const Shot straight = frame(c.left, c.top, c.width, c.height);
    frame(0, 0, 100, 75);
    ASSERT_NE("", Difference(frame(c.left + 120, c.top + 90, c.width, c.height), straight)) << "moved";
    // Moved back over what was placed around the place before.
    ASSERT_TRUE(MovePictureBoxPicture(kMainWindow, 图片框1, -120, -90));
    EXPECT_EQ("", Difference(Composed(), straight));
  }
  // Rows of a picture framed half a pixel off its grid show once each, in order.
  fixtures::TrueColour ramp{8, 256, {}};
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 8; ++x) ramp.px.push_back({uint8_t(y), uint8_t(y), uint8_t(y), 255});
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, AsBytes(fixtures::MakePng(ramp, fixtures::PngKind::kRgb)));
  WriteProperty(kMainWindow, 图片框1, Prop::Framing, Text("0 -0.5 6.25 200"));
  const Shot ramped = Composed();
  for (int y = 1; y < 199; ++y) EXPECT_LT(ramped.px[(y - 1) * ramped.width], ramped.px[y * ramped.width]) << y;
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
  PickMode(0);
}

// Keys the focused control uses itself stay its own: the display-mode list's arrows
// choose its item, and the picture stays where it was.
TEST_F(CanvasComposition, ArrowKeysOfAFocusedListStayTheList) {
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, AsBytes(fixtures::MakePng(Marked(), fixtures::PngKind::kRgb)));
  PickMode(0);
  SetFocus(H(组合框1));
  key_presses::Press(H(组合框1), VK_DOWN);
  Settle(100);
  EXPECT_EQ(1, ReadInt(kMainWindow, 组合框1, Prop::Selection));
  EXPECT_EQ(1, ReadInt(kMainWindow, 图片框1, Prop::DisplayMode)) << "the item chosen by the key";
  SetFocus(H(按钮2));
  key_presses::Press(H(按钮2), VK_DOWN);
  EXPECT_EQ(3, ReadInt(kMainWindow, 组合框1, Prop::Selection)) << "outside the list the key frames the picture";
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
  PickMode(0);
}

// The zoom stops at 1/64 and at 8 times the picture's own size; a click without a move
// changes nothing; without a picture no gesture frames anything.
TEST_F(CanvasComposition, FramingStopsAtItsLimits) {
  PickMode(0);
  EXPECT_FALSE(ZoomPictureBoxPicture(kMainWindow, 图片框1, 2, 0, 0)) << "no picture";
  DragCanvasPicture(10, 10, 40, 40);
  EXPECT_EQ(0, ReadInt(kMainWindow, 组合框1, Prop::Selection)) << "no picture";
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, AsBytes(fixtures::MakePng(Marked(), fixtures::PngKind::kRgb)));
  DragCanvasPicture(10, 10, 10, 10);
  EXPECT_EQ(0, ReadInt(kMainWindow, 图片框1, Prop::DisplayMode)) << "a click";
  TurnWheelOverCanvas(H(图片框1), 0, 0, 40);
  EXPECT_EQ(Text("0 0 1600 800"), ReadText(kMainWindow, 图片框1, Prop::Framing));
  TurnWheelOverCanvas(H(图片框1), 0, 0, -80);
  EXPECT_EQ(Text("0 0 3.125 1.5625"), ReadText(kMainWindow, 图片框1, Prop::Framing));
  const Shot c = Composed();
  EXPECT_EQ("", Off(Where(c, 0xFF0000), RECT{0, 0, 3, 2}));
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
  PickMode(0);
}

// Framed and partly past the canvas: 截图 and 保存 hold what the canvas shows, and every
// frame of 保存为动图 holds the picture where the canvas shows it.
TEST_F(CanvasComposition, FramedCanvasIsWhatIsSaved) {
  Caption(wb1, "描边的字 Outline", 10, 40, 0, true, Colour{0x2020E0}, true);
  Caption(wb2, "", 300, 0, 0, false, Colour{0}, false);
  Caption(wb3, "", 300, 0, 0, false, Colour{0}, false);
  Signature(true);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, LargePicture());
  PickMode(3);
  WriteProperty(kMainWindow, 图片框1, Prop::Framing, Text("-83.5 41.25 300 225"));
  Settle();
  const Shot seen = OnScreen();
  ASSERT_EQ("", Difference(Composed(), seen));
  CopyAndSaveShow(seen);
  Caption(wb1, "", 300, 0, 0, false, Colour{0}, false);
  Signature(false);

  // Two frames, red and blue but for a green corner 50 x 40, enlarged twice past the top.
  std::vector<fixtures::GifFrame> frames(2);
  for (int i = 0; i < 2; ++i) {
    frames[i].image = Marked(60, 40, 2);
    for (uint8_t& index : frames[i].image.index) index = index == 2 ? 2 : static_cast<uint8_t>(i);
    frames[i].image.palette.clear();
    frames[i].delay_cs = 20;
  }
  WriteProperty(kMainWindow, 图片框1, Prop::Picture,
                AsBytes(fixtures::MakeGif(
                    60, 40, {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {0, 0, 0, 255}}, frames)));
  WriteProperty(kMainWindow, 图片框1, Prop::Framing, Text("20 -10 120 80"));
  EmptyDesktop();
  SaveAnimation(Event());
  for (DWORD start = GetTickCount();
       StatusText() != Text("已保存至桌面") && GetTickCount() - start < cross_thread::kWaitMs;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    ProcessEvents();
  }
  const std::vector<std::wstring> files = DesktopFiles();
  ASSERT_EQ(1u, files.size()) << StatusText().str();
  const Picture gif = DecodePicture(ReadWholeFile(FromWide(desktop_ + L"\\" + files[0])));
  ASSERT_EQ(2u, gif.frames.size());
  const uint32_t colours[] = {0xFF0000, 0x0000FF};
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const Shot frame = FromBgra(gif.width, gif.height, gif.frames[f].pixels.data());
    EXPECT_EQ("", Off(Where(frame, colours[f]), RECT{120, 0, 140, 70}));
    EXPECT_EQ("", Off(Where(frame, 0x00FF00), RECT{20, 0, 120, 70})) << "the corner, cut at the top";
  }
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
  PickMode(0);
}

}  // namespace
