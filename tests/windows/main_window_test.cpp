// The main window loaded from its definition, checked through the real native windows.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "editor_in_process.h"
#include "main_window_views.h"
#include "gbk.h"
#include "message_boxes.h"
#include "program.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

Text WindowText(HWND h) { return FromWide(message_boxes::WindowText(h)); }

// GetWindowRect gives screen coordinates, and MapWindowPoints treats the RECT as its two corner
// POINTs, so both corners land in the parent's client coordinates and can be compared with the
// positions in the definition.
RECT RectInParent(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Characters go in one WM_CHAR at a time after SetFocus, so the edit's own input handling (its
// byte limits) judges each one, unlike SetWindowTextW, which the tests use only to clear or
// restore.
void Type(HWND edit, const std::wstring& text) {
  SetFocus(edit);
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

// Every test shares the one main window loaded once for the suite, so a test that changes a
// property writes the old value back before it ends (as at 503, 521 to 524, 567 and 585 to 587);
// otherwise later tests see its leftovers.
class MainWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadEditorInProcess()); }
  static void TearDownTestSuite() { UnloadWindow(kMainWindow, true); }
};

TEST_F(MainWindow, CreatedHandlerLeavesTheNarrowStartState) {
  RECT r;
  GetWindowRect(H(主窗口), &r);
  EXPECT_EQ(270, r.right - r.left);
  EXPECT_EQ(337, r.bottom - r.top);
  // The left edge is centred for the defined width of 705, not the 270 the window has now: on a
  // 1024-pixel screen that is (1024 - 705) / 2 = 159.
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 705) / 2, r.left) << "centred with the defined width";
  EXPECT_TRUE(IsWindowVisible(H(主窗口)));
  EXPECT_EQ(Text("Zanvo"), WindowText(H(主窗口)));

  RECT canvas = RectInParent(H(图片框1));
  EXPECT_EQ(10, canvas.left);
  EXPECT_EQ(10, canvas.top);
  EXPECT_EQ(250, canvas.right - canvas.left);
  EXPECT_EQ(250, canvas.bottom - canvas.top);

  EXPECT_EQ(Text("可将图片文件拖动至本窗口"), StatusText());
  EXPECT_TRUE(IsWindowVisible(H(wb1)));
  EXPECT_FALSE(IsWindowVisible(H(wb2)));
  EXPECT_FALSE(IsWindowVisible(H(wb3)));
  // In each of these combo boxes, selection 1 is the entry that reads "9".
  for (int box : {组合框2, 组合框3, 组合框4}) {
    EXPECT_EQ(1, SendMessageW(H(box), CB_GETCURSEL, 0, 0));
    EXPECT_EQ(Text("9"), WindowText(H(box)));
  }
  EXPECT_TRUE(ReadBool(kMainWindow, 拖放对象1, Prop::AcceptFiles));
}

TEST_F(MainWindow, UnitsSitWhereTheTableSays) {
  struct Case {
    int unit;
    int parent;
    int left, top, width, height;
    const char* text;
  };
  const Case cases[] = {
      {选择框13, 分组框6, 239, 16, 45, 16, "斜体"},
      {编辑框1, 分组框4, 34, 37, 246, 20, ""},
      {wb1, 主窗口, 395, 2, 224, 48, "文本1"},
      {按钮2, 主窗口, 272, 224, 72, 32, "截图"},
      {banquan, 分组框3, 7, 46, 104, 31, "ZanvoV1.3出品"},
      {选择框1, 分组框3, 7, -5, 14, 24, ""},
      {分组框3, 主窗口, 272, 119, 120, 93, "  版权声明"},
      {标签1, 主窗口, 280, 76, 80, 24, "x      y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(H(c.parent), GetParent(H(c.unit)));
    RECT r = RectInParent(H(c.unit));
    EXPECT_EQ(c.left, r.left);
    EXPECT_EQ(c.top, r.top);
    EXPECT_EQ(c.width, r.right - r.left);
    EXPECT_EQ(c.height, r.bottom - r.top);
    EXPECT_EQ(Text(c.text), WindowText(H(c.unit)));
    // The Left property read back through the runtime must match the native left edge, including
    // the negative top that 选择框1 keeps.
    EXPECT_EQ(c.left, ReadInt(kMainWindow, c.unit, Prop::Left));
  }
}

TEST_F(MainWindow, StackingFollowsDefinitionOrder) {
  // Direct children of the window, top to bottom, are the window-level units in table order.
  std::vector<HWND> expected;
  // Units are numbered from 1 up to the menu's id. Units with no window (h null), and units nested
  // in group boxes, are skipped, so only direct children remain, in table order.
  for (int u = 1; u < 菜单文件; ++u) {
    HWND h = H(u);
    if (h && GetParent(h) == H(主窗口)) expected.push_back(h);
  }
  std::vector<HWND> actual;
  // GW_CHILD then GW_HWNDNEXT walks the children in z-order from top to bottom.
  for (HWND h = GetWindow(H(主窗口), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) actual.push_back(h);
  EXPECT_EQ(expected, actual);
  EXPECT_EQ(H(图片框1), actual.back()) << "the canvas is the bottom-most control";
}

TEST_F(MainWindow, MenuHasTheDefinedStructure) {
  HMENU bar = GetMenu(H(主窗口));
  ASSERT_NE(nullptr, bar);
  auto label = [](HMENU m, int i) {
    wchar_t buf[64] = {};
    GetMenuStringW(m, i, buf, 64, MF_BYPOSITION);
    return FromWide(buf);
  };
  ASSERT_EQ(2, GetMenuItemCount(bar));
  EXPECT_EQ(Text("文件"), label(bar, 0));
  EXPECT_EQ(Text("帮助"), label(bar, 1));
  HMENU file = GetSubMenu(bar, 0);
  const char* fileItems[] = {"加入图片", "预设表情", "Gif制作(测试版)", "关闭", "", "退出程序"};
  ASSERT_EQ(6, GetMenuItemCount(file));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(fileItems[i]), label(file, i));
  // Position 4 is the separator, which is why its label above is empty.
  EXPECT_EQ(MF_SEPARATOR, GetMenuState(file, 4, MF_BYPOSITION) & MF_SEPARATOR);
  HMENU add = GetSubMenu(file, 0);
  ASSERT_EQ(2, GetMenuItemCount(add));
  EXPECT_EQ(Text("本地图片"), label(add, 0));
  EXPECT_EQ(Text("网络图片"), label(add, 1));
  HMENU help = GetSubMenu(bar, 1);
  const char* helpItems[] = {"检查更新", "意见反馈", "关于"};
  ASSERT_EQ(3, GetMenuItemCount(help));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(helpItems[i]), label(help, i));
}

TEST_F(MainWindow, EditBoxLimitsCountGbkBytes) {
  HWND x = H(editor::x);
  SetWindowTextW(x, L"");
  Type(x, L"12345");
  // x keeps only 3 of the 5 typed digits.
  EXPECT_EQ(Text("123"), WindowText(x));

  HWND sig = H(banquan);
  EXPECT_LE(static_cast<int>(ReadText(kMainWindow, banquan, Prop::Content).size()), 16);
  SetWindowTextW(sig, L"");
  Type(sig, ToWide("中文中文中文中文中"));
  // Eight Chinese characters fill the 16 bytes at 2 each, so the ninth is refused.
  EXPECT_EQ(Text("中文中文中文中文"), WindowText(sig)) << "a Chinese character counts 2 bytes";
  SetWindowTextW(sig, L"");
  Type(sig, ToWide("abcdefghijklmno中"));
  // 15 ASCII bytes leave one byte free, too few for a 2-byte character.
  EXPECT_EQ(Text("abcdefghijklmno"), WindowText(sig)) << "no room for half a character";

  HWND yBox = H(editor::y);
  SetWindowTextW(yBox, L"");
  Type(yBox, L"1234567");
  EXPECT_EQ(Text("1234567"), WindowText(yBox)) << "y has no limit";
  // Restores x and y to 250 for the tests that follow.
  SetWindowTextW(x, L"250");
  SetWindowTextW(yBox, L"250");
}

TEST_F(MainWindow, PositionsAndSizesAreClamped) {
  struct Case {
    Prop prop;
    int written;
    int read;
  };
  const Case cases[] = {
      {Prop::Width, 40000, 32627}, {Prop::Width, -5, 0},   {Prop::Left, -40000, -32627},
      {Prop::Top, 40000, 32627},   {Prop::Height, 17, 17},
  };
  for (const Case& c : cases) {
    WriteProperty(kMainWindow, 标签12, c.prop, c.written);
    EXPECT_EQ(c.read, ReadInt(kMainWindow, 标签12, c.prop)) << c.written;
  }
  WriteProperty(kMainWindow, 标签12, Prop::Left, 400);
  WriteProperty(kMainWindow, 标签12, Prop::Top, 242);
  WriteProperty(kMainWindow, 标签12, Prop::Width, 224);
  WriteProperty(kMainWindow, 标签12, Prop::Height, 16);
}

TEST_F(MainWindow, FontFieldWritesStartFromTheDefaultGuiFont) {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  WriteFontField(kMainWindow, wb1, FontField::Size, 16);
  FontRecord f = std::get<FontRecord>(ReadProperty(kMainWindow, wb1, Prop::Font));
  EXPECT_EQ(16, f.size);
  LOGFONTW gui{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
  EXPECT_EQ(FromWide(gui.lfFaceName), f.face) << "wb1 had no font of its own";
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(H(wb1), WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  GetObjectW(font, sizeof lf, &lf);
  // The point size becomes a negative character height at the screen's DPI: at 96 DPI, MulDiv(16,
  // 96, 72) is 21.33, rounded to 21, so lfHeight is -21.
  EXPECT_EQ(-MulDiv(16, dpi, 72), lf.lfHeight);

  WriteFontField(kMainWindow, wb2, FontField::Bold, true);
  font = reinterpret_cast<HFONT>(SendMessageW(H(wb2), WM_GETFONT, 0, 0));
  GetObjectW(font, sizeof lf, &lf);
  EXPECT_EQ(700, lf.lfWeight);
  EXPECT_EQ(Text("Microsoft YaHei"), FromWide(lf.lfFaceName)) << "wb2 keeps its face";
  WriteFontField(kMainWindow, wb2, FontField::Bold, false);
  font = reinterpret_cast<HFONT>(SendMessageW(H(wb2), WM_GETFONT, 0, 0));
  GetObjectW(font, sizeof lf, &lf);
  // Clearing bold gives weight 0, not the 400 of a normal font.
  EXPECT_EQ(0, lf.lfWeight);
}

TEST_F(MainWindow, ComboSelectionWritesClampAndFireNothing) {
  struct Case {
    int written;
    int read;
  };
  // Out-of-range selections clamp: 20 reads back as 8 and -5 as -1.
  for (Case c : {Case{20, 8}, Case{-5, -1}, Case{3, 3}}) {
    WriteProperty(kMainWindow, 组合框3, Prop::Selection, c.written);
    EXPECT_EQ(c.read, ReadInt(kMainWindow, 组合框3, Prop::Selection));
  }
  // Events run before the check, so any selection-change handler would already have altered wb2's
  // font; its height still being -12 shows that none fired.
  ProcessEvents();
  LOGFONTW lf{};
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(H(wb2), WM_GETFONT, 0, 0));
  GetObjectW(font, sizeof lf, &lf);
  EXPECT_EQ(-12, lf.lfHeight) << "writing the selection fired no event";
  WriteProperty(kMainWindow, 组合框3, Prop::Selection, 1);
}

// The signature sits nine pixels above the typed height; the extremes saturate at the
// range of positions instead of overflowing.
TEST_F(MainWindow, SignatureLineTopFollowsTheTypedHeight) {
  struct Case {
    const char* y;
    int top;
  } cases[] = {{"150", 141}, {"0", -9}, {"-2147483648", -32627}, {"2147483647", 32627}, {"abc", -9}};
  WriteProperty(kMainWindow, 选择框1, Prop::Checked, true);
  Text before = ReadText(kMainWindow, y, Prop::Content);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    WriteProperty(kMainWindow, y, Prop::Content, Text(c.y));
    // RefreshSignature is called directly with an empty Event instead of going through a typing
    // event.
    RefreshSignature(Event());
    EXPECT_EQ(c.top, ReadInt(kMainWindow, 透明标签1, Prop::Top));
  }
  WriteProperty(kMainWindow, y, Prop::Content, before);
  WriteProperty(kMainWindow, 选择框1, Prop::Checked, false);
  RefreshSignature(Event());
}

}  // namespace
