// The canvas composes what it shows: the composition against the screen for every
// display mode, a still picture and an animation, captions with outline and alignment,
// the signature line on and off; and 截图, 保存 and 另存为 of a canvas that lies partly
// off the screen or under another window, which still hold the whole canvas.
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

// Runs `call` on this thread while `script` answers it from a second thread.
std::string During(const std::function<void()>& call, std::function<std::string()> script) {
  cross_thread::ScriptRun run;
  run.script = std::move(script);
  run.gui = GetCurrentThreadId();
  run.main = H(主窗口);
  HANDLE thread = CreateThread(nullptr, 0, cross_thread::RunScript, &run, 0, nullptr);
  if (!thread) return "no script thread";
  call();
  InterlockedExchange(&run.handlerDone, 1);
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) ProcessEvents();
  CloseHandle(thread);
  return run.error;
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
    for (int mode : {0, 1, 2}) {
      WriteProperty(kMainWindow, 图片框1, Prop::DisplayMode, mode);
      for (const Captions& c : looks) {
        SCOPED_TRACE(std::string(p.what) + ", mode " + std::to_string(mode) + ", " + c.what);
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
    if (c.offScreen) EXPECT_NE("", Difference(OnScreen(), seen)) << "the window's own pixels held the whole canvas";

    EmptyDesktop();
    test::WithTimePassing([] { SendMessageW(H(按钮2), BM_CLICK, 0, 0); });
    EXPECT_EQ("", Difference(OfClipboard(), seen)) << "截图";

    test::WithTimePassing([] { SendMessageW(H(按钮3), BM_CLICK, 0, 0); });
    std::vector<std::wstring> files = DesktopFiles();
    ASSERT_EQ(1u, files.size());
    const Shot saved = OfFile(ReadWholeFile(FromWide(desktop_ + L"\\" + files[0])));
    EXPECT_LE(MeanDistance(saved, seen), 3.0) << "保存";
    EXPECT_LE(Farthest(saved, seen), 64) << "保存";

    EmptyDesktop();
    const std::string error = During([] { test::WithTimePassing([] { SaveCanvasAs(Event{}); }); },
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

}  // namespace
