// The caption overlays of the real main window, driven through their panels with real
// keyboard and mouse input, and read back from the screen.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "clock_steps.h"
#include "controls.h"
#include "decode_fixtures.h"
#include "real_input.h"
#include "editor_windows.h"
#include "externals.h"
#include "gbk.h"
#include "program.h"
#include "screen_capture.h"
#include "window_runtime.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

HWND H(int unit) { return WindowHandle(kMainWindow, unit); }

// Lets Wine put what was painted on the screen (it flushes when the thread waits).
void Settle() {
  for (int i = 0; i < 3; ++i) {
    ProcessEvents();
    MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
  }
  ProcessEvents();
}

using screen_capture::ScreenDpi;

LOGFONTW FontOf(int unit) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(H(unit), WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf;
}

Text GuiFace() {
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  return FromWide(lf.lfFaceName);
}

Text CaptionOf(int unit) { return ReadText(kMainWindow, unit, Prop::Caption); }

void PostKey(HWND h, UINT vk) {
  PostMessageW(h, WM_KEYDOWN, vk, 1);
  PostMessageW(h, WM_KEYUP, vk, 0xC0000001);
}

void Click(int box) {
  SendMessageW(H(box), BM_CLICK, 0, 0);
  ProcessEvents();
}

bool Checked(int box) { return SendMessageW(H(box), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// --- The canvas picture: a fine checkerboard, so that every pixel of it is known. ---

const int kCanvasLeft = 10, kCanvasTop = 10, kCanvasSize = 250;

COLORREF Checker(int x, int y) { return (x / 3 + y / 3) % 2 ? RGB(255, 200, 0) : RGB(0, 170, 255); }

Bytes CheckerBmp() {
  const int w = kCanvasSize, h = kCanvasSize, row = (w * 3 + 3) & ~3;
  std::string bmp(54 + row * h, '\0');
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = Checker(x, h - 1 - y);  // rows bottom-up
      char* p = &bmp[54 + y * row + x * 3];
      p[0] = static_cast<char>(GetBValue(c));
      p[1] = static_cast<char>(GetGValue(c));
      p[2] = static_cast<char>(GetRValue(c));
    }
  return Bytes(reinterpret_cast<const unsigned char*>(bmp.data()), bmp.size());
}

// The same checkerboard as a two-frame animation: the same pixels, painted again frame by
// frame, except that the second frame has a red patch in the top-left corner, so that
// each frame painted shows there.
const int kPatchSize = 30;

Bytes CheckerGif() {
  using namespace zanvo::fixtures;
  const int w = kCanvasSize, h = kCanvasSize;
  Indexed image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h), {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.index[static_cast<size_t>(y) * w + x] = (x / 3 + y / 3) % 2;
  GifFrame first;
  first.image = image;
  first.delay_cs = 5;
  GifFrame second = first;
  for (int y = 0; y < kPatchSize; ++y)
    for (int x = 0; x < kPatchSize; ++x) second.image.index[static_cast<size_t>(y) * w + x] = 2;
  const std::vector<uint8_t> gif = MakeGif(w, h, {{0, 170, 255}, {255, 200, 0}, {255, 0, 0}}, {first, second});
  return Bytes(gif.data(), gif.size());
}

// What the canvas shows at a point of the main window's client area.
COLORREF CanvasAt(int x, int y) { return Checker(x - kCanvasLeft, y - kCanvasTop); }

// --- Screen captures of a part of the main window's client area. ---

struct Shot {
  RECT area{};  // client coordinates
  std::vector<COLORREF> px;
  COLORREF At(int x, int y) const { return px[(y - area.top) * (area.right - area.left) + (x - area.left)]; }
};

Shot CaptureNow(RECT area) {
  Shot s;
  s.area = area;
  int w = area.right - area.left, h = area.bottom - area.top;
  POINT origin{area.left, area.top};
  ClientToScreen(H(主窗口), &origin);
  s.px = screen_capture::Pixels(nullptr, origin.x, origin.y, w, h);
  return s;
}

Shot Capture(RECT area) {
  Settle();
  return CaptureNow(area);
}

RECT RectOf(int unit) {
  RECT r;
  GetWindowRect(H(unit), &r);
  MapWindowPoints(HWND_DESKTOP, H(主窗口), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The letters of an overlay on the screen, relative to its rectangle: the pixels that are
// not the canvas's. Each of them must lie between the text colour and the canvas colour
// there (the edges of letters are smoothed); anything else is a stranger.
struct Ink {
  std::vector<std::vector<bool>> at;  // [y][x]
  int count = 0;
  int strangers = 0;
};

bool Between(int v, int a, int b) { return v >= std::min(a, b) - 3 && v <= std::max(a, b) + 3; }

bool IsBlend(COLORREF c, COLORREF text, COLORREF canvas) {
  return Between(GetRValue(c), GetRValue(text), GetRValue(canvas)) &&
         Between(GetGValue(c), GetGValue(text), GetGValue(canvas)) &&
         Between(GetBValue(c), GetBValue(text), GetBValue(canvas));
}

Ink InkOf(const Shot& s, RECT r, COLORREF text) {
  Ink ink;
  for (int y = r.top; y < r.bottom; ++y) {
    ink.at.emplace_back();
    for (int x = r.left; x < r.right; ++x) {
      COLORREF c = s.At(x, y), canvas = CanvasAt(x, y);
      bool letter = c != canvas;
      ink.at.back().push_back(letter);
      ink.count += letter;
      ink.strangers += letter && !IsBlend(c, text, canvas);
    }
  }
  return ink;
}

// Pixels where two captures of the same letters differ.
int Differences(const Ink& a, const Ink& b) {
  int n = 0;
  for (size_t y = 0; y < a.at.size() && y < b.at.size(); ++y)
    for (size_t x = 0; x < a.at[y].size() && x < b.at[y].size(); ++x) n += a.at[y][x] != b.at[y][x];
  return n;
}

// Canvas pixels that are not the canvas's in `area` outside `except`.
int TracesOutside(const Shot& s, RECT area, RECT except) {
  int traces = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      POINT p{x, y};
      if (!PtInRect(&except, p) && s.At(x, y) != CanvasAt(x, y)) ++traces;
    }
  return traces;
}

int LineHeight(int unit) {
  HDC dc = GetDC(H(unit));
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(H(unit), WM_GETFONT, 0, 0)));
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(H(unit), dc);
  return tm.tmHeight;
}

// The ink of each line of text (lines are `height` rows apart): its rows and its left
// and right, or an empty line.
struct Line {
  int top = -1, bottom = -1, left = -1, right = -1;
  bool empty() const { return left < 0; }
};

std::vector<Line> LinesOf(const Ink& ink, int height) {
  std::vector<Line> lines;
  for (int y = 0; y < static_cast<int>(ink.at.size()); ++y) {
    if (y % height == 0) lines.emplace_back();
    Line& l = lines.back();
    for (int x = 0; x < static_cast<int>(ink.at[y].size()); ++x) {
      if (!ink.at[y][x]) continue;
      if (l.empty() || x < l.left) l.left = x;
      if (x + 1 > l.right) l.right = x + 1;
      if (l.top < 0) l.top = y;
      l.bottom = y + 1;
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// --- Real mouse input. ---

using real_input::Button;
using real_input::MouseTo;
using real_input::Xdotool;

// Input goes to the window in the foreground.
void BringToFront() {
  SetForegroundWindow(H(主窗口));
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && GetForegroundWindow() != H(主窗口);) Settle();
}

POINT OnScreen(POINT client) {
  ClientToScreen(H(主窗口), &client);
  return client;
}

// Work on a helper thread while this one runs the move loop or the list, then settle.
void Beside(std::function<void()> work) {
  real_input::Beside(std::move(work));
  Settle();
}

class Captions : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Once for the whole program, which may run both suites.
    static const bool started = (test_windows::StartWindowRuntime({&kMainWindowDef}), InstallEditorExternals(), true);
    (void)started;
    real_input::ParkPointer();
    ASSERT_TRUE(test::WithTimePassing([] { return LoadWindow(kMainWindow); }));  // the welcome delay
    // The whole window, as after a picture from the open dialog, with a striped picture.
    WriteProperty(kMainWindow, 主窗口, Prop::Width, 705);
    WriteProperty(kMainWindow, 图片框1, Prop::Picture, CheckerBmp());
    SetForegroundWindow(H(主窗口));
    Settle();
  }
  static void TearDownTestSuite() { UnloadWindow(kMainWindow, true); }

  // wb1 over the canvas with a caption and a point size.
  static void PlaceWb1(int left, int top, const char* caption, int points) {
    WriteProperty(kMainWindow, wb1, Prop::Left, left);
    WriteProperty(kMainWindow, wb1, Prop::Top, top);
    WriteProperty(kMainWindow, wb1, Prop::Caption, Text(caption));
    WriteFontField(kMainWindow, wb1, FontField::Size, points);
  }
};

// The cases that move the real pointer.
class CaptionsPointer : public Captions {};

TEST_F(Captions, StartWithTheirDefinedLook) {
  struct Case {
    int overlay;
    const char* caption;
    bool visible;
  };
  for (Case c : {Case{wb1, "文本1", true}, Case{wb2, "文本2", false}, Case{wb3, "文本3", false}}) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(Text(c.caption), CaptionOf(c.overlay));
    EXPECT_EQ(c.visible, IsWindowVisible(H(c.overlay)) != 0);
    EXPECT_TRUE(GetWindowLongPtrW(H(c.overlay), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(kBlack, ReadColour(kMainWindow, c.overlay, Prop::TextColour));
    EXPECT_EQ(0, ReadInt(kMainWindow, c.overlay, Prop::HAlign));
    EXPECT_TRUE(ReadBool(kMainWindow, c.overlay, Prop::WordWrap));
    EXPECT_FALSE(ReadBool(kMainWindow, c.overlay, Prop::Outline));
  }
  EXPECT_EQ(Text("Microsoft YaHei"), FromWide(FontOf(wb2).lfFaceName));
  EXPECT_EQ(Text("SimHei"), FromWide(FontOf(wb3).lfFaceName));
}

// The letters of `unit` as its own drawing puts them on white: 32-bit pixels, top row first.
std::vector<uint32_t> LettersOnWhite(int unit, int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<uint32_t> pixels;
  if (bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SendMessageW(H(unit), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    pixels.assign(p, p + width * height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  return pixels;
}

// The font the face of `lf` finds: the size of its font file, and whether it has 文.
struct Matched {
  DWORD fileSize = 0;
  bool hasHanzi = false;
};
Matched MatchedFont(LOGFONTW lf) {
  Matched m;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  m.fileSize = GetFontData(dc, 0, 0, nullptr, 0);
  WORD glyph = 0xFFFF;
  m.hasHanzi = GetGlyphIndicesW(dc, L"文", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 && glyph != 0xFFFF;
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return m;
}

// Captions go into saved pictures and GIF frames: their letters are smoothed in grey,
// never in ClearType's colours, whatever the system smooths with, and their faces are
// asked for by the names and character set every Windows knows (here WenQuanYi Micro Hei
// stands in for them, as the test prefix maps both names).
TEST_F(Captions, LettersAreSmoothedInGreyInFacesEveryWindowsKnows) {
  LOGFONTW standIn{};
  standIn.lfHeight = -12;
  standIn.lfCharSet = GB2312_CHARSET;
  lstrcpyW(standIn.lfFaceName, L"WenQuanYi Micro Hei");
  const Matched wenQuanYi = MatchedFont(standIn);
  ASSERT_NE(0u, wenQuanYi.fileSize);
  for (int unit : {wb2, wb3}) {
    SCOPED_TRACE(unit);
    const LOGFONTW lf = FontOf(unit);
    EXPECT_EQ(GB2312_CHARSET, lf.lfCharSet);
    const Matched m = MatchedFont(lf);
    EXPECT_EQ(wenQuanYi.fileSize, m.fileSize) << "the stand-in face";
    EXPECT_TRUE(m.hasHanzi);
  }
  const int w = 224, h = 48;
  for (int unit : {wb1, wb2, wb3}) {
    SCOPED_TRACE(unit);
    const Text caption = CaptionOf(unit);
    const Colour colour = ReadColour(kMainWindow, unit, Prop::TextColour);
    WriteProperty(kMainWindow, unit, Prop::Caption, Text("文字表情 Zanvo"));
    WriteProperty(kMainWindow, unit, Prop::TextColour, kBlack);
    // wb1 keeps the default GUI font it starts with.
    if (unit != wb1) WriteFontField(kMainWindow, unit, FontField::Size, 16);
    const std::vector<uint32_t> pixels = LettersOnWhite(unit, w, h);
    WriteProperty(kMainWindow, unit, Prop::Caption, caption);
    WriteProperty(kMainWindow, unit, Prop::TextColour, colour);
    if (unit != wb1) WriteFontField(kMainWindow, unit, FontField::Size, 9);
    int inked = 0, between = 0, coloured = 0;
    for (uint32_t p : pixels) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 8) ++coloured;
      if (r < 250) ++inked;
      if (r > 40 && r < 215) ++between;
    }
    EXPECT_GT(inked, 50) << "the letters were drawn";
    EXPECT_EQ(0, coloured) << "no coloured fringe";
    EXPECT_GT(between, 10) << "the edges are smoothed";
  }
}

TEST_F(Captions, TypingShowsInTheOverlayKeyByKeyAndEnterStartsALine) {
  PlaceWb1(20, 100, "", 9);
  WriteProperty(kMainWindow, 编辑框1, Prop::Content, Text());
  HWND edit = H(编辑框1);
  SetFocus(edit);
  std::wstring typed;
  for (wchar_t c : ToWide("Ab 中文")) {
    PostMessageW(edit, WM_CHAR, c, 1);
    ProcessEvents();
    typed += c;
    EXPECT_EQ(FromWide(typed), CaptionOf(wb1));
  }
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
  ProcessEvents();
  EXPECT_EQ(Text("Ab 中文\r\n"), CaptionOf(wb1));
  PostMessageW(edit, WM_CHAR, L'x', 1);
  ProcessEvents();
  EXPECT_EQ(Text("Ab 中文\r\nx"), CaptionOf(wb1));

  RECT r = RectOf(wb1);
  Ink ink = InkOf(Capture(r), r, RGB(0, 0, 0));
  std::vector<Line> lines = LinesOf(ink, LineHeight(wb1));
  ASSERT_EQ(2u, lines.size()) << "two lines of text";
  EXPECT_LT(lines[1].right - lines[1].left, lines[0].right - lines[0].left) << "the second line holds only x";
  EXPECT_EQ(0, ink.strangers);
}

TEST_F(CaptionsPointer, SizePicksGiveThePointSizes) {
  struct Case {
    int box;
    int overlay;
    int item;
    int points;
    const char* face;
  };
  const Case cases[] = {
      {组合框3, wb2, 8, 16, "Microsoft YaHei"},
      {组合框3, wb2, 0, 8, "Microsoft YaHei"},
      {组合框4, wb3, 8, 16, "SimHei"},
      {组合框2, wb1, 3, 11, nullptr},  // wb1 had no font: the default GUI font
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    HWND box = H(c.box);
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    GetComboBoxInfo(box, &info);
    // A real pick: open the list and click the item.
    BringToFront();
    SetFocus(info.hwndItem);
    SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    Settle();
    RECT item{};
    SendMessageW(info.hwndList, LB_GETITEMRECT, c.item, reinterpret_cast<LPARAM>(&item));
    POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(info.hwndList, &at);
    MouseTo(at);
    Button(true);
    Button(false);
    // The pick is handled once the list has closed and the box's own message has come.
    const int height = -MulDiv(c.points, ScreenDpi(), 72);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000;) {
      Settle();
      if (!SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0) && FontOf(c.overlay).lfHeight == height) break;
    }
    Settle();
    EXPECT_EQ(c.item, ReadInt(kMainWindow, c.box, Prop::Selection));
    LOGFONTW lf = FontOf(c.overlay);
    EXPECT_EQ(-MulDiv(c.points, ScreenDpi(), 72), lf.lfHeight);
    if (ScreenDpi() == 96) { EXPECT_EQ(c.points == 8 ? -11 : c.points == 16 ? -21 : -15, lf.lfHeight); }
    EXPECT_EQ(c.face ? Text(c.face) : GuiFace(), FromWide(lf.lfFaceName));
  }
}

TEST_F(Captions, TypingIntoASizeBoxChangesNothing) {
  WriteProperty(kMainWindow, 组合框3, Prop::Selection, 1);
  WriteFontField(kMainWindow, wb2, FontField::Size, 12);
  COMBOBOXINFO info = {};
  info.cbSize = sizeof info;
  GetComboBoxInfo(H(组合框3), &info);
  SetFocus(info.hwndItem);
  SendMessageW(info.hwndItem, EM_SETSEL, 0, -1);
  for (wchar_t c : {L'2', L'0'}) PostMessageW(info.hwndItem, WM_CHAR, c, 1);
  ProcessEvents();
  Settle();
  wchar_t text[16] = {};
  GetWindowTextW(info.hwndItem, text, 16);
  EXPECT_EQ(std::wstring(L"20"), text) << "the text field took the keys";
  EXPECT_EQ(-MulDiv(12, ScreenDpi(), 72), FontOf(wb2).lfHeight) << "only a pick from the list sets the size";
  WriteProperty(kMainWindow, 组合框3, Prop::Selection, 1);
}

TEST_F(Captions, CheckBoxesDriveBoldItalicCentringAndVisibility) {
  struct Case {
    const char* what;
    int box;
    int overlay;
    std::function<bool()> on;
  };
  const Case cases[] = {
      {"加粗 of wb1", 选择框4, wb1, [] { return FontOf(wb1).lfWeight == 700; }},
      {"斜体 of wb1", 选择框11, wb1, [] { return FontOf(wb1).lfItalic != 0; }},
      {"斜体 of wb2", 选择框12, wb2, [] { return FontOf(wb2).lfItalic != 0; }},
      {"加粗 of wb3", 选择框8, wb3, [] { return FontOf(wb3).lfWeight == 700; }},
      {"居中 of wb1", 选择框3, wb1, [] { return ReadInt(kMainWindow, wb1, Prop::HAlign) == 1; }},
      {"显示 of wb2", 选择框7, wb2, [] { return IsWindowVisible(H(wb2)) != 0; }},
      {"显示 of wb1", 选择框2, wb1, [] { return IsWindowVisible(H(wb1)) != 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 2; ++round) {
      const bool was = Checked(c.box);
      Click(c.box);
      EXPECT_NE(was, Checked(c.box)) << "the click toggles the box";
      EXPECT_EQ(Checked(c.box), c.on());
    }
  }
  EXPECT_EQ(0, FontOf(wb1).lfWeight) << "unchecked 加粗 is weight 0";
  EXPECT_EQ(GuiFace(), FromWide(FontOf(wb1).lfFaceName));
  EXPECT_EQ(Text("Microsoft YaHei"), FromWide(FontOf(wb2).lfFaceName));
  EXPECT_EQ(Text("SimHei"), FromWide(FontOf(wb3).lfFaceName));
  EXPECT_EQ(0, ReadInt(kMainWindow, wb1, Prop::HAlign));
}

TEST_F(Captions, ThePickerColoursTheText) {
  PlaceWb1(20, 60, "颜色 Colour", 16);
  struct Case {
    std::initializer_list<UINT> keys;
    COLORREF rgb;
  };
  const Case cases[] = {
      {{VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, RGB(255, 0, 0)},  // 红色
      {{VK_RETURN}, RGB(255, 0, 0)},                                                   // the same again
      {{VK_UP, VK_LEFT, VK_LEFT, VK_LEFT, VK_LEFT, VK_SPACE}, RGB(0, 0, 0)},           // 黑色
  };
  for (const Case& c : cases) {
    SetFocus(H(颜色选择器1));
    PostKey(H(颜色选择器1), VK_SPACE);
    for (UINT vk : c.keys) PostKey(H(颜色选择器1), vk);
    ProcessEvents();
    EXPECT_EQ(c.rgb, ReadColour(kMainWindow, wb1, Prop::TextColour).bgr);
    RECT r = RectOf(wb1);
    Ink ink = InkOf(Capture(r), r, c.rgb);
    EXPECT_GT(ink.count, 50) << "the letters show in the colour";
    EXPECT_EQ(0, ink.strangers);
  }
}

TEST_F(Captions, ThePictureShowsBetweenTheLetters) {
  PlaceWb1(20, 40, "文本 Zanvo 表情", 16);
  RECT r = RectOf(wb1);
  Ink ink = InkOf(Capture(r), r, RGB(0, 0, 0));
  EXPECT_GT(ink.count, 100);
  EXPECT_EQ(0, ink.strangers) << "every pixel that is no letter is the picture's";
}

TEST_F(Captions, MovesLeaveNoTrace) {
  struct Case {
    const char* what;
    POINT from, to;
  };
  const Case cases[] = {
      {"a few pixels, overlapping", {20, 40}, {26, 44}},
      {"far away", {20, 40}, {30, 180}},
      {"back up, overlapping", {30, 180}, {24, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceWb1(c.from.x, c.from.y, "移动 Move\r\n第二行", 16);
    RECT before = RectOf(wb1);
    Ink was = InkOf(Capture(before), before, RGB(0, 0, 0));
    WriteProperty(kMainWindow, wb1, Prop::Left, c.to.x);
    WriteProperty(kMainWindow, wb1, Prop::Top, c.to.y);
    RECT after = RectOf(wb1), both;
    UnionRect(&both, &before, &after);
    Shot s = Capture(both);
    EXPECT_EQ(0, TracesOutside(s, both, after)) << "the old place shows the picture again";
    Ink now = InkOf(s, after, RGB(0, 0, 0));
    EXPECT_EQ(0, now.strangers);
    EXPECT_EQ(0, Differences(was, now)) << "the same letters and nothing of the old ones";
  }
}

TEST_F(Captions, ATallCaptionIsCutAtTheBottomEdge) {
  // A size whose third line starts inside the overlay and ends below it.
  int height = 0;
  for (int points = 8; points <= 16 && !(2 * height <= 40 && 3 * height >= 54); ++points) {
    PlaceWb1(20, 60, "国国国\r\n国国国\r\n国国国\r\n国国国", points);
    height = LineHeight(wb1);
  }
  ASSERT_TRUE(2 * height <= 40 && 3 * height >= 54) << "no size puts a line across the edge";
  RECT r = RectOf(wb1);
  ASSERT_EQ(48, r.bottom - r.top) << "the overlay keeps its height";
  RECT below = {r.left, r.bottom, r.right, r.bottom + 40}, both;
  UnionRect(&both, &r, &below);
  Shot s = Capture(both);
  Ink ink = InkOf(s, r, RGB(0, 0, 0));
  std::vector<Line> lines = LinesOf(ink, height);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(48, lines[2].bottom) << "the third line is cut by the bottom edge";
  EXPECT_EQ(0, InkOf(s, below, RGB(0, 0, 0)).count) << "nothing below the edge";
  EXPECT_EQ(0, ink.strangers);
}

TEST_F(Captions, CentredLinesAreCentredWithinTheOverlay) {
  PlaceWb1(20, 60, "ab\r\n文本文本文本\r\nZanvo", 9);
  ASSERT_FALSE(Checked(选择框3));
  Click(选择框3);
  RECT r = RectOf(wb1);
  std::vector<Line> lines = LinesOf(InkOf(Capture(r), r, RGB(0, 0, 0)), LineHeight(wb1));
  ASSERT_EQ(3u, lines.size());
  for (const Line& l : lines) {
    EXPECT_NEAR(224, l.left + l.right, 3) << "centred: as much room left as right";
    EXPECT_GT(l.left, 20);
  }
  Click(选择框3);
  lines = LinesOf(InkOf(Capture(r), r, RGB(0, 0, 0)), LineHeight(wb1));
  ASSERT_EQ(3u, lines.size());
  for (const Line& l : lines) EXPECT_LE(l.left, 2) << "back to the left";
}

// The platform's move loop runs on this thread once the press arrives; the helper thread
// moves the mouse after the loop has started, as a hand would. Where the button went down
// and up is taken from the mouse messages themselves (Wine's cursor position can lag
// behind injected input).
struct Drag {
  POINT pressed{}, released{};
  bool looped = false;
};

Drag* watched = nullptr;

LRESULT CALLBACK WatchButton(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && watched) {
    POINT at = reinterpret_cast<MOUSEHOOKSTRUCT*>(lp)->pt;
    if (wp == WM_LBUTTONDOWN || wp == WM_NCLBUTTONDOWN) watched->pressed = at;
    if (wp == WM_LBUTTONUP || wp == WM_NCLBUTTONUP || wp == WM_MOUSEMOVE || wp == WM_NCMOUSEMOVE)
      watched->released = at;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// `loopExpected`: how long to wait for the loop, generous when it should come.
Drag DragFrom(POINT from, POINT by, bool loopExpected) {
  Drag d;
  DWORD gui = GetCurrentThreadId();
  // The platform starts the move only for a window in the foreground.
  BringToFront();
  MouseTo(from);
  Settle();
  watched = &d;
  HHOOK hook = SetWindowsHookExW(WH_MOUSE, WatchButton, nullptr, gui);
  Button(true);
  Beside([&] {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    for (DWORD start = GetTickCount(); GetTickCount() - start < (loopExpected ? 15000u : 1000u); Sleep(10))
      if (GetGUIThreadInfo(gui, &info) && (info.flags & GUI_INMOVESIZE)) {
        d.looped = true;
        break;
      }
    for (int step = 1; step <= 8; ++step) {
      MouseTo({from.x + by.x * step / 8, from.y + by.y * step / 8});
      Sleep(20);
    }
    Button(false);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000; Sleep(10))
      if (GetGUIThreadInfo(gui, &info) && !(info.flags & GUI_INMOVESIZE)) break;
  });
  UnhookWindowsHookEx(hook);
  watched = nullptr;
  return d;
}

// A point on a letter of wb1, on the screen.
POINT OnALetter() {
  RECT r = RectOf(wb1);
  Ink ink = InkOf(Capture(r), r, RGB(0, 0, 0));
  for (int y = 0; y < static_cast<int>(ink.at.size()); ++y)
    for (int x = 0; x < static_cast<int>(ink.at[y].size()); ++x)
      if (ink.at[y][x]) return OnScreen({r.left + x, r.top + y});
  ADD_FAILURE() << "no letter to press on";
  return OnScreen({r.left, r.top});
}

TEST_F(CaptionsPointer, DraggingTheTextMovesTheOverlayWhereTheButtonIsReleased) {
  struct Case {
    const char* what;
    bool fullWindows;
    POINT by;
  };
  const Case cases[] = {
      // The overlay stays on the canvas, whose every pixel is known.
      {"outline drag", false, {8, 110}},
      {"full-window drag, overlapping the old place", true, {-10, 8}},
  };
  BOOL full = FALSE;
  SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, c.fullWindows, nullptr, 0);
    PlaceWb1(24, 40, "拖动 Drag", 16);
    StartCanvasHistory();
    RECT before = RectOf(wb1);
    Ink was = InkOf(Capture(before), before, RGB(0, 0, 0));
    Drag d = DragFrom(OnALetter(), c.by, true);
    EXPECT_TRUE(d.looped) << "the press on the text started the move loop";
    int dx = d.released.x - d.pressed.x, dy = d.released.y - d.pressed.y;
    EXPECT_NE(0, dx);
    EXPECT_EQ(before.left + dx, ReadInt(kMainWindow, wb1, Prop::Left));
    EXPECT_EQ(before.top + dy, ReadInt(kMainWindow, wb1, Prop::Top));
    RECT after = RectOf(wb1), both;
    UnionRect(&both, &before, &after);
    Shot s = Capture(both);
    EXPECT_EQ(0, TracesOutside(s, both, after)) << "the old place shows the picture again";
    Ink now = InkOf(s, after, RGB(0, 0, 0));
    EXPECT_EQ(0, Differences(was, now));
    EXPECT_EQ(0, now.strangers);
    // The whole drag is one step to take back.
    UndoCanvas();
    EXPECT_FALSE(CanUndoCanvas());
    EXPECT_EQ(before.left, ReadInt(kMainWindow, wb1, Prop::Left));
    EXPECT_EQ(before.top, ReadInt(kMainWindow, wb1, Prop::Top));
    RedoCanvas();
    EXPECT_EQ(before.left + dx, ReadInt(kMainWindow, wb1, Prop::Left));
  }
  SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, full, nullptr, 0);
}

TEST_F(Captions, LettersStayWhenThePictureIsPaintedAgainUnderThem) {
  // Partly beside the canvas: the letters there must not be drawn a second time either
  // (their smoothed edges would darken).
  PlaceWb1(kCanvasLeft + kCanvasSize - 80, 100, "文本 Zanvo 表情", 16);
  RECT r = RectOf(wb1);
  const Shot before = Capture(r);
  ASSERT_GT(InkOf(before, RECT{r.left, r.top, kCanvasLeft + kCanvasSize, r.bottom}, RGB(0, 0, 0)).count, 50);
  struct Case {
    const char* what;
    Bytes picture;
    int frameChanges;  // seen in the corner before the letters are looked at
  };
  const RECT corner{kCanvasLeft + 1, kCanvasTop + 1, kCanvasLeft + 2, kCanvasTop + 2};
  const auto patchShows = [&] { return CaptureNow(corner).At(corner.left, corner.top) == RGB(255, 0, 0); };
  for (const Case& c :
       {Case{"the picture written again", CheckerBmp(), 0}, Case{"frames of an animation shown", CheckerGif(), 4}}) {
    SCOPED_TRACE(c.what);
    WriteProperty(kMainWindow, 图片框1, Prop::Picture, c.picture);
    Settle();
    // Bounded generously: frames change every 50 ms.
    int changes = 0;
    bool patch = patchShows();
    for (const DWORD start = GetTickCount(); changes < c.frameChanges && GetTickCount() - start < 15000;) {
      ProcessEvents();
      MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, 0);
      if (patchShows() != patch) {
        patch = !patch;
        ++changes;
      }
    }
    EXPECT_EQ(c.frameChanges, changes) << "frames painted one after the other";
    const Shot after = Capture(r);
    int differ = 0;
    for (size_t i = 0; i < before.px.size(); ++i) differ += before.px[i] != after.px[i];
    EXPECT_EQ(0, differ);
  }
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, CheckerBmp());
}

TEST_F(CaptionsPointer, AHiddenOverlayDrawsNothingAndCannotBeDragged) {
  PlaceWb1(24, 40, "拖动 Drag", 16);
  POINT letter = OnALetter();
  ASSERT_TRUE(Checked(选择框2));
  Click(选择框2);
  ASSERT_FALSE(IsWindowVisible(H(wb1)));
  RECT r = RectOf(wb1);
  EXPECT_EQ(0, TracesOutside(Capture(r), r, RECT{})) << "hidden at once: only the picture shows";

  Drag d = DragFrom(letter, {50, 60}, false);
  EXPECT_FALSE(d.looped);
  EXPECT_EQ(24, ReadInt(kMainWindow, wb1, Prop::Left));
  EXPECT_EQ(40, ReadInt(kMainWindow, wb1, Prop::Top));

  Click(选择框2);
  EXPECT_TRUE(IsWindowVisible(H(wb1)));
  RECT shown = RectOf(wb1);
  EXPECT_TRUE(EqualRect(&r, &shown)) << "shown again where it was";
  EXPECT_GT(InkOf(Capture(r), r, RGB(0, 0, 0)).count, 50);
}

}  // namespace

namespace {

// Whether a pixel of the text's own colour touches the picture: the pixels around each
// pixel drawn fully in the text colour, at most `reach` away, that show the canvas.
int TextTouchingCanvas(const Shot& s, RECT r, COLORREF text, int reach) {
  int touching = 0;
  for (int y = r.top + reach; y < r.bottom - reach; ++y)
    for (int x = r.left + reach; x < r.right - reach; ++x) {
      if (s.At(x, y) != text) continue;
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) touching += s.At(x + dx, y + dy) == CanvasAt(x + dx, y + dy);
    }
  return touching;
}

int CountColour(const Shot& s, RECT r, COLORREF colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += s.At(x, y) == colour;
  return n;
}

TEST_F(Captions, AnOutlineSetsTheLettersOffThePicture) {
  struct Case {
    const char* what;
    COLORREF text;
    bool outline;
    COLORREF ring;  // the outline's colour
  };
  const Case cases[] = {
      {"light text, black ring", RGB(255, 255, 255), true, RGB(0, 0, 0)},
      {"yellow counts as light", RGB(255, 255, 0), true, RGB(0, 0, 0)},
      {"dark text, white ring", RGB(0, 0, 0), true, RGB(255, 255, 255)},
      {"dark red counts as dark", RGB(128, 0, 0), true, RGB(255, 255, 255)},
      {"no outline", RGB(255, 255, 255), false, RGB(0, 0, 0)},
  };
  PlaceWb1(20, 60, "描边 Outline", 20);
  WriteFontField(kMainWindow, wb1, FontField::Bold, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteProperty(kMainWindow, wb1, Prop::TextColour, Colour{c.text});
    WriteProperty(kMainWindow, wb1, Prop::Outline, c.outline);
    EXPECT_EQ(c.outline, ReadBool(kMainWindow, wb1, Prop::Outline));
    RECT r = RectOf(wb1);
    Shot s = Capture(r);
    int text = CountColour(s, r, c.text), ring = CountColour(s, r, c.ring);
    ASSERT_GT(text, 50) << "the letters show in their colour";
    if (c.outline) {
      EXPECT_EQ(0, TextTouchingCanvas(s, r, c.text, 1)) << "a ring lies between every letter and the picture";
      EXPECT_GT(ring, text / 2) << "the ring is drawn in its colour";
    } else {
      EXPECT_GT(TextTouchingCanvas(s, r, c.text, 1), 50) << "without a ring the letters touch the picture";
      EXPECT_EQ(0, ring);
    }
  }
  WriteProperty(kMainWindow, wb1, Prop::Outline, false);
  WriteProperty(kMainWindow, wb1, Prop::TextColour, Colour{RGB(0, 0, 0)});
  WriteFontField(kMainWindow, wb1, FontField::Bold, false);
}

}  // namespace
