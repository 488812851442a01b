// The editor, the GIF maker and the update window on a 144-DPI screen (this test's own Wine
// prefix says so): each window and its controls at one and a half times their size, text
// drawn larger, pictures at the screen's own pixels, and handlers still measuring as on
// a 96-DPI screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "cross_thread.h"
#include "editor_in_process.h"
#include "editor_process.h"
#include "gbk.h"
#include "main_window_views.h"
#include "screen_capture.h"
#include "temp_folder.h"
#include "test_files.h"
#include "test_pictures.h"

using namespace zanvo;
using namespace zanvo::editor;
using test_pictures::kPng;

namespace {

constexpr int kDpi = 144;

using screen_capture::ScreenDpi;

RECT RectInParent(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A rectangle defined for 96 DPI, as it should be here: each edge rounds on its own, so
// a pixel either way is in proportion.
struct Defined {
  int left, top, width, height;
};

testing::AssertionResult InProportion(const RECT& r, Defined d) {
  const double k = kDpi / 96.0;
  const double want[4] = {d.left * k, d.top * k, d.width * k, d.height * k};
  const long got[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  for (int i = 0; i < 4; ++i)
    if (got[i] < want[i] - 1 || got[i] > want[i] + 1)
      return testing::AssertionFailure() << "at " << got[0] << "," << got[1] << " size " << got[2] << "x" << got[3]
                                         << ", want " << want[0] << "," << want[1] << " size " << want[2] << "x"
                                         << want[3];
  return testing::AssertionSuccess();
}

testing::AssertionResult SizeInProportion(HWND h, int width, int height) {
  RECT r;
  GetWindowRect(h, &r);
  OffsetRect(&r, -r.left, -r.top);
  return InProportion(r, {0, 0, width, height});
}

LOGFONTW FontOf(HWND h) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf;
}

// Rows of the window's client area holding pixels of the colour, as painted now.
int InkRows(HWND h, COLORREF ink) {
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r;
  GetClientRect(h, &r);
  const std::vector<COLORREF> p = screen_capture::Pixels(h, 0, 0, r.right, r.bottom);
  const COLORREF want = RGB(GetRValue(ink), GetGValue(ink), GetBValue(ink));
  int first = -1, last = -1;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x)
      if (p[y * r.right + x] == want) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

bool IsRed(COLORREF c) { return GetRValue(c) > 0xE0 && GetGValue(c) < 0x20 && GetBValue(c) < 0x20; }

class HighDpi : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dpiReady_ = ScreenDpi() == kDpi;
    if (dpiReady_) loaded_ = LoadEditorInProcess();
  }
  static void TearDownTestSuite() {
    if (IsWindowLoaded(kMainWindow)) UnloadWindow(kMainWindow, true);
  }
  void SetUp() override {
    ASSERT_TRUE(dpiReady_) << "the prefix's screen is at " << ScreenDpi() << " DPI";
    ASSERT_TRUE(loaded_);
  }
  static inline bool dpiReady_ = false, loaded_ = false;
};

TEST_F(HighDpi, MainWindowAndItsControlsAreOneAndAHalfTimesTheirSize) {
  // The created handler's width (270) scales as the table's sizes do.
  EXPECT_TRUE(SizeInProportion(H(主窗口), 270, 337));
  struct Case {
    int unit;
    Defined at;
  };
  const Case cases[] = {
      {选择框13, {239, 16, 45, 16}},  // inside a group box
      {编辑框1, {34, 37, 246, 20}},  {wb1, {395, 2, 224, 48}},
      {按钮2, {272, 224, 72, 32}},   {图片框1, {10, 10, 250, 250}},  // placed by the created handler
  };
  for (const Case& c : cases) EXPECT_TRUE(InProportion(RectInParent(H(c.unit)), c.at)) << "unit " << c.unit;

  // Handlers read and write sizes as the tables give them.
  EXPECT_EQ(270, ReadInt(kMainWindow, 主窗口, Prop::Width));
  EXPECT_EQ(250, ReadInt(kMainWindow, 图片框1, Prop::Width));
  EXPECT_EQ(10, ReadInt(kMainWindow, 图片框1, Prop::Left));
  WriteProperty(kMainWindow, 图片框1, Prop::Width, 200);
  EXPECT_TRUE(InProportion(RectInParent(H(图片框1)), {10, 10, 200, 250}));
  EXPECT_EQ(200, ReadInt(kMainWindow, 图片框1, Prop::Width));
  WriteProperty(kMainWindow, 图片框1, Prop::Width, 250);
}

TEST_F(HighDpi, CaptionTextIsDrawnAtTheLargerSize) {
  // The wide window shows the caption where the table puts it.
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 705);
  WriteProperty(kMainWindow, wb1, Prop::Caption, Text("国国"));
  WriteFontField(kMainWindow, wb1, FontField::Size, 12);
  ProcessEvents();
  // Twelve points are 24 pixels here, 16 on a 96-DPI screen; the record keeps the points.
  EXPECT_EQ(-24, FontOf(H(wb1)).lfHeight);
  EXPECT_EQ(12, std::get<FontRecord>(ReadProperty(kMainWindow, wb1, Prop::Font)).size);
  const int rows = InkRows(H(wb1), RGB(0, 0, 0));
  EXPECT_GT(rows, 16) << "the text is no taller than a 96-DPI line";
  EXPECT_LE(rows, 24);

  // Labels without a font of their own get the default one at this DPI.
  LOGFONTW stock{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
  EXPECT_EQ(stock.lfHeight, FontOf(H(按钮2)).lfHeight);
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 270);
}

TEST_F(HighDpi, SignatureLineSitsNinePixelsAboveTheScaledCanvasBottom) {
  SendMessageW(H(选择框1), BM_CLICK, 0, 0);
  RefreshSignature(Event());  // as the next tick of the window's timer would
  EXPECT_TRUE(InProportion(RectInParent(H(透明标签1)), {12, 241, 152, 16}));
  EXPECT_EQ(241, ReadInt(kMainWindow, 透明标签1, Prop::Top));
  SendMessageW(H(选择框1), BM_CLICK, 0, 0);
  RefreshSignature(Event());
}

TEST_F(HighDpi, ScreenshotIsTheScaledCanvasAndPicturesSitAtScreenPixels) {
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes(kPng, sizeof kPng));
  // The 16-pixel picture covers 16 screen pixels: at the top-left corner, stretched over
  // the whole canvas, or in its middle.
  struct Case {
    int mode;
    POINT red, notRed;
  };
  const Case cases[] = {
      {0, {15, 15}, {17, 17}},
      {1, {370, 370}, {-1, -1}},
      {2, {187, 187}, {178, 178}},
  };
  for (const Case& c : cases) {
    WriteProperty(kMainWindow, 图片框1, Prop::DisplayMode, c.mode);
    CanvasShot shot = ShootCanvas();
    ASSERT_EQ(375, shot.width);
    ASSERT_EQ(375, shot.height);
    EXPECT_TRUE(IsRed(shot.At(c.red.x, c.red.y))) << "mode " << c.mode;
    if (c.notRed.x >= 0) { EXPECT_FALSE(IsRed(shot.At(c.notRed.x, c.notRed.y))) << "mode " << c.mode; }
  }
  WriteProperty(kMainWindow, 图片框1, Prop::DisplayMode, 0);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  SendMessageW(H(按钮2), BM_CLICK, 0, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  BITMAP bm{};
  HANDLE copied = GetClipboardData(CF_BITMAP);
  const bool got = copied && GetObjectW(copied, sizeof bm, &bm);
  CloseClipboard();
  ASSERT_TRUE(got) << "截图 left no bitmap";
  EXPECT_EQ(375, bm.bmWidth);
  EXPECT_EQ(375, bm.bmHeight);
}

// A move to a monitor of another DPI: controls, fonts and the frame follow, and come back.
TEST_F(HighDpi, MovingToAnotherDpiRescalesAndBack) {
  HWND main = H(主窗口);
  RECT before;
  GetWindowRect(main, &before);
  const RECT canvasBefore = RectInParent(H(图片框1));
  const LONG fontBefore = FontOf(H(wb1)).lfHeight;

  RECT suggested = {before.left, before.top, before.left + 270, before.top + 337};
  SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_EQ(270, r.right - r.left) << "the suggested rectangle";
  EXPECT_EQ(337, r.bottom - r.top);
  RECT canvas = RectInParent(H(图片框1));
  EXPECT_EQ(10, canvas.left);
  EXPECT_EQ(250, canvas.right - canvas.left);
  EXPECT_EQ(MulDiv(fontBefore, 96, kDpi), FontOf(H(wb1)).lfHeight);
  EXPECT_EQ(250, ReadInt(kMainWindow, 图片框1, Prop::Width)) << "handlers see no change";

  SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(kDpi, kDpi), reinterpret_cast<LPARAM>(&before));
  canvas = RectInParent(H(图片框1));
  EXPECT_TRUE(EqualRect(&canvasBefore, &canvas));
  EXPECT_EQ(fontBefore, FontOf(H(wb1)).lfHeight);
}

TEST_F(HighDpi, GifMakerIsOneAndAHalfTimesItsSize) {
  const DWORD gui = GetCurrentThreadId();
  const std::string error = cross_thread::DuringMenuItem(H(主窗口), MenuItemCommand(菜单Gif制作), [&]() -> std::string {
    HWND win = cross_thread::WaitForWindow(gui, L"", L"Gif制作(测试版)");
    if (!win) return "no window Gif制作(测试版)";
    std::string wrong;
    if (!SizeInProportion(win, 566, 420)) wrong += " the window";
    HWND list = editor_process::ChildWithText(win, L"帧列表（单击选择一帧）");
    if (!list || !InProportion(RectInParent(list), {16, 8, 200, 20})) wrong += " its frame list's label";
    PostMessageW(win, WM_CLOSE, 0, 0);
    return wrong.empty() ? std::string() : "not in proportion:" + wrong;
  });
  EXPECT_EQ("", error);
}

// A window of the test's own: a status bar whose panes have widths, and a label that
// reports where the mouse moved over it.
Event g_moved;
Reply Moved(const Event& e) {
  g_moved = e;
  return Reply::None;
}

enum { kOwnWindow = 1 };
enum { 窗口, 标签, 状态条 };
constexpr UnitDef kOwnUnits[] = {
    {窗口, Kind::Window, "", "", 20, 20, 300, 120, "own", kShown, WindowSettings{}},
    {标签, Kind::Label, "标签", "", 10, 10, 200, 40, "", kShown, LabelSettings{}, {{EventId::MouseMove, Moved}}},
    {状态条, Kind::StatusBar, "状态条", "", 0, 0, 0, 0, "", kShown},
};
static_assert(RowsInOrder(kOwnUnits));
const WindowDef kOwnDef{kOwnWindow, kOwnUnits, 3};
const WindowDef* const kOwnDefs[] = {&kOwnDef};

std::vector<int> PaneEdges(HWND bar) {
  int edges[8] = {};
  int n = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)));
  return std::vector<int>(edges, edges + n);
}

class HighDpiOwnWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kDpi, ScreenDpi());
    InitRuntime(GetModuleHandleW(nullptr));
    UseControlKinds();
    RegisterWindows(kOwnDefs, 1);
    ASSERT_TRUE(LoadWindow(kOwnWindow));
  }
  void TearDown() override { UnloadWindow(kOwnWindow, true); }
};

TEST_F(HighDpiOwnWindow, PaneWidthsFollowTheWindowsDpi) {
  StatusAddPane(kOwnWindow, 状态条, "一", 100);
  StatusAddPane(kOwnWindow, 状态条, "二", 40);
  StatusAddPane(kOwnWindow, 状态条, "三", -1);
  HWND window = WindowHandle(kOwnWindow), bar = WindowHandle(kOwnWindow, 状态条);
  EXPECT_EQ((std::vector<int>{150, 210, -1}), PaneEdges(bar));

  RECT r;
  GetWindowRect(window, &r);
  RECT suggested = {r.left, r.top, r.left + 300, r.top + 120};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ((std::vector<int>{100, 140, -1}), PaneEdges(bar));
}

// The case that moves the real pointer.
class HighDpiPointer : public HighDpiOwnWindow {};

TEST_F(HighDpiPointer, MouseEventsMeasureAsTheTablesDo) {
  // The real pointer stays away, so that the only move is the one posted.
  SetCursorPos(1000, 700);
  ProcessEvents();
  g_moved = Event();
  PostMessageW(WindowHandle(kOwnWindow, 标签), WM_MOUSEMOVE, 0, MAKELPARAM(150, 30));
  ProcessEvents();
  EXPECT_EQ(EventId::MouseMove, g_moved.id);
  EXPECT_EQ(100, g_moved.x);
  EXPECT_EQ(20, g_moved.y);
}

// update.exe from a folder of its own, whose config.ini names servers where nothing
// listens (port 1 of this machine): its window shows anyway.
TEST(HighDpiUpdater, UpdateWindowIsOneAndAHalfTimesItsSize) {
  ASSERT_EQ(kDpi, ScreenDpi());
  const std::wstring folder = test_files::NewTempFolder(L"zanvo_dpi_");
  ASSERT_TRUE(
      CopyFileW(editor_process::BuildPath(ZANVO_UPDATE_EXE).c_str(), (folder + L"\\update.exe").c_str(), FALSE));
  ASSERT_TRUE(
      CopyFileW(editor_process::BuildPath(ZANVO_UPDATE_DLL).c_str(), (folder + L"\\update.dll").c_str(), FALSE));
  ASSERT_TRUE(test_files::WriteFileBytes(folder + L"\\config.ini",
                                         "[info]\r\ni=5\r\nii=1.3.7\r\n[update]\r\nhost=127.0.0.1\r\nport=1\r\n"
                                         "address=http://127.0.0.1:1/release.htm\r\n"));
  {
    editor_process::RunningEditor updater(folder + L"\\update.exe", folder);
    ASSERT_TRUE(updater.started());
    HWND win = nullptr;
    ASSERT_TRUE(editor_process::Poll([&] { return (win = editor_process::TopWindowOf(updater.pid(), L"在线更新")); }));
    EXPECT_TRUE(SizeInProportion(win, 286, 285));
    HWND notes = FindWindowExW(win, nullptr, L"Edit", nullptr);
    HWND button = editor_process::ChildWithText(win, L"更新");
    ASSERT_TRUE(notes && button);
    EXPECT_TRUE(InProportion(RectInParent(notes), {8, 32, 264, 88}));
    EXPECT_TRUE(InProportion(RectInParent(button), {192, 129, 80, 24}));
  }
  for (const wchar_t* f : {L"\\update.exe", L"\\update.dll", L"\\config.ini", L"\\date\\updatelog.txt"})
    DeleteFileW((folder + f).c_str());
  RemoveDirectoryW((folder + L"\\date").c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
