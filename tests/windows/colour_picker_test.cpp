// The colour picker on a small window of the test's own: the palette, keys, the mouse
// and the platform's colour dialog, driven with real input.
#include <gtest/gtest.h>
#include <windows.h>
#include <colordlg.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "controls.h"
#include "event_sequence.h"
#include "real_input.h"
#include "gbk.h"
#include "program.h"
#include "window.h"
#include "window_runtime.h"

using namespace zanvo;

namespace {

// The window's number, passed with a unit to WindowHandle, WriteProperty and ReadColour to reach
// the picker and its neighbours.
enum { kForm = 20 };
// The enumerators 0 to 3 equal the row numbers written in kFormUnits, so each names its row's
// unit.
enum FormUnit { 窗口, 颜色选择器, 编辑框, 默认按钮 };

// Record appends (unit, event) pairs here; SetUp and each case clear it so counts cover only what
// the test caused.
event_sequence::Sequence& seen = event_sequence::Seen();
using event_sequence::Record;

constexpr WindowSettings kFormWindow{.position = Place::AsDefined};
// A default button beside the picker shows whether Enter inside the palette leaks out as a click
// on it.
constexpr ButtonSettings kDefault{.defaultButton = true};

// clang-format off
constexpr UnitDef kFormUnits[] = {
    {0, Kind::Window, "", "", 120, 80, 320, 240, "取色", kShown, kFormWindow},
    {1, Kind::ColourPicker, "颜色选择器", "", 20, 20, 38, 20, "", kShownTab, {}, {{EventId::ColourChosen, Record}}},
    {2, Kind::EditBox, "编辑框", "", 20, 60, 100, 20, "", kShownTab, {}},
    {3, Kind::Button, "默认按钮", "", 20, 100, 80, 24, "确定", kShownTab, kDefault, {{EventId::Clicked, Record}}},
};
// clang-format on
static_assert(RowsInOrder(kFormUnits));
static_assert(SettingsMatchKinds(kFormUnits));
const WindowDef kFormDef{kForm, kFormUnits, sizeof kFormUnits / sizeof kFormUnits[0]};

HWND H(int unit) { return WindowHandle(kForm, unit); }

// Turns 0xRRGGBB into a Colour with red in the low byte, the order GetPixel and RGB use: 0x123456
// gives 0x563412.
Colour Rgb(uint32_t rgb) { return Colour{((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)}; }
Colour PickerColour() { return ReadColour(kForm, 颜色选择器, Prop::Colour); }
// Counts only ColourChosen entries, adding each comparison's 0 or 1; other events in seen are
// ignored.
int Chosen() {
  int n = 0;
  for (auto& s : seen) n += s.second == EventId::ColourChosen;
  return n;
}

// Posts a press and a release; lParam 1 is one repeat, and 0xC0000001 sets the previous-state and
// transition bits that mark a release.
void PostKey(HWND h, UINT vk) {
  PostMessageW(h, WM_KEYDOWN, vk, 1);
  PostMessageW(h, WM_KEYUP, vk, 0xC0000001);
}

// Space opens the palette; the keys that follow reach it once events are handled.
void PostPick(std::initializer_list<UINT> keys) {
  SetFocus(H(颜色选择器));
  PostKey(H(颜色选择器), VK_SPACE);
  // The keys queue behind Space in posting order, so they are handled only after Space has been.
  for (UINT vk : keys) PostKey(H(颜色选择器), vk);
}

// Palettes opened on this thread while it lives.
class PaletteCount {
 public:
  // Hooks window creation on this thread only and resets the shared static count, so only one
  // instance at a time gives a true count.
  PaletteCount() : hook_(SetWindowsHookExW(WH_CBT, Created, nullptr, GetCurrentThreadId())) { count() = 0; }
  ~PaletteCount() { UnhookWindowsHookEx(hook_); }
  PaletteCount(const PaletteCount&) = delete;
  PaletteCount& operator=(const PaletteCount&) = delete;
  int opened() const { return count(); }

 private:
  static int& count() {
    static int n = 0;
    return n;
  }
  // Counts each window created with the palette's class and passes every call on down the hook
  // chain.
  static LRESULT CALLBACK Created(int code, WPARAM wp, LPARAM lp) {
    wchar_t name[64] = {};
    if (code == HCBT_CREATEWND && GetClassNameW(reinterpret_cast<HWND>(wp), name, 64) &&
        lstrcmpW(name, L"WTColourPalette") == 0)
      ++count();
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  HHOOK hook_;
};

// The palettes the keys opened: Space opens one.
int PickWithKeys(std::initializer_list<UINT> keys) {
  // The counter must be in place before ProcessEvents handles Space, or the palette's creation
  // goes unseen; it unhooks when this function returns.
  PaletteCount palettes;
  PostPick(keys);
  ProcessEvents();
  return palettes.opened();
}

using real_input::Beside;

// A top-level window of this process with the class, once visible; null after 10 s.
HWND WaitForWindow(const wchar_t* cls) {
  // Sleep runs at the end of each pass, so the search repeats every 20 ms until a match or 10 s on
  // GetTickCount.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    HWND found = nullptr;
    // The class and the out pointer travel to the captureless lambda through LPARAM, as it can
    // take no captures.
    std::pair<const wchar_t*, HWND*> want(cls, &found);
    EnumWindows(
        [](HWND h, LPARAM lp) CALLBACK -> BOOL {
          wchar_t name[64] = {};
          GetClassNameW(h, name, 64);
          DWORD pid = 0;
          GetWindowThreadProcessId(h, &pid);
          auto* want = reinterpret_cast<std::pair<const wchar_t*, HWND*>*>(lp);
          if (pid == GetCurrentProcessId() && IsWindowVisible(h) && lstrcmpW(name, want->first) == 0) {
            *want->second = h;
            // FALSE stops the enumeration at the first visible match of this process.
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&want));
    if (found) return found;
  }
  return nullptr;
}

// Scans every top-level tooltip window and keeps the last owned by `owner`; null when none is.
HWND TooltipsOf(HWND owner) {
  HWND tips = nullptr;
  for (HWND h = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); h;
       h = FindWindowExW(nullptr, h, TOOLTIPS_CLASSW, nullptr))
    if (GetWindow(h, GW_OWNER) == owner) tips = h;
  return tips;
}

struct Tool {
  Text name;
  RECT rect;
};

std::vector<Tool> ToolsOf(HWND tips) {
  std::vector<Tool> tools;
  // Each tool's text lands in a 128-character buffer; a tool the control fails to enumerate is
  // skipped, so the result can be shorter than the count.
  int n = static_cast<int>(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[128] = {};
    TTTOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.lpszText = text;
    if (SendMessageW(tips, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti)))
      tools.push_back({FromWide(text), ti.rect});
  }
  return tools;
}

// The middle of `r` in h's client coordinates, turned into screen coordinates for pointer moves
// and pixel reads.
POINT CentreOnScreen(HWND h, RECT r) {
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(h, &p);
  return p;
}

using real_input::Button;
using real_input::MouseTo;
using real_input::Xdotool;

// Lets Wine put what was painted on the screen (it flushes when the thread waits).
void Settle() {
  ProcessEvents();
  MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
  ProcessEvents();
}

// Reads from the whole screen's DC, so the point must be in screen coordinates; the result is a
// COLORREF.
COLORREF ScreenPixel(POINT p) {
  HDC dc = GetDC(nullptr);
  COLORREF c = GetPixel(dc, p.x, p.y);
  ReleaseDC(nullptr, dc);
  return c;
}

// Parallel to kColours: entry i is the tooltip and colour of palette cell i, eight cells to a row.
const char* const kNames[] = {"黑色", "藏青", "墨绿", "深青", "红褐", "紫红", "褐绿", "浅灰", "灰色", "蓝色", "绿色",
                              "艳青", "红色", "品红", "黄色", "白色", "蓝灰", "藏蓝", "嫩绿", "青绿", "黄褐", "粉红",
                              "嫩黄", "银白", "紫色", "天蓝", "灰绿", "青蓝", "橙黄", "桃红", "芙红", "深灰"};
// Written as 0xRRGGBB and passed through Rgb before comparing.
const uint32_t kColours[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                             0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
                             0x8080FF, 0x5830E0, 0x80E000, 0x00E080, 0xC06000, 0xFFA8FF, 0xD8D800, 0xECECEC,
                             0x9000FF, 0x0088FF, 0x80A080, 0x0060C0, 0xFF8000, 0xFF5080, 0xFF80C0, 0x606060};

class Picker : public testing::Test {
 protected:
  // Once for the whole program, which may run both suites.
  static void SetUpTestSuite() {
    // A function-local static is initialised once per process, so the runtime starts only on the
    // first suite; the comma yields true after the call.
    static const bool started = (test_windows::StartWindowRuntime({&kFormDef}), true);
    (void)started;
  }
  void SetUp() override {
    real_input::ParkPointer();
    ASSERT_TRUE(LoadWindow(kForm));
    SetForegroundWindow(H(窗口));
    ProcessEvents();
    // Cleared after loading, so events raised while loading are not counted as the test's.
    seen.clear();
  }
  void TearDown() override {
    if (IsWindowLoaded(kForm)) UnloadWindow(kForm, true);
  }
};

TEST_F(Picker, ShowsTheColourWrittenAndReadsItBack) {
  EXPECT_EQ(kBlack, PickerColour()) << "black by default";
  WriteProperty(kForm, 颜色选择器, Prop::Colour, Rgb(0x00C000));
  EXPECT_EQ(Rgb(0x00C000), PickerColour());
  Settle();
  RECT r;
  GetClientRect(H(颜色选择器), &r);
  // RGB(0, 0xC0, 0) equals Rgb(0x00C000).bgr; the pixel is read after Settle so the paint has
  // reached the screen.
  EXPECT_EQ(RGB(0, 0xC0, 0), ScreenPixel(CentreOnScreen(H(颜色选择器), r)));
  EXPECT_EQ(0, Chosen()) << "writing is no choice";
}

TEST_F(Picker, PaletteHasTheNamedCellsInOrderWithTooltips) {
  std::vector<Tool> tools;
  std::vector<COLORREF> shown;
  PostPick({});
  // If no palette appears, tools stays empty and the size assertion below fails instead of the
  // loop reading out of range.
  Beside([&] {
    HWND palette = WaitForWindow(L"WTColourPalette");
    if (!palette) return;
    // The tooltip window can appear after the palette, so it is polled for up to 5 s.
    for (DWORD start = GetTickCount(); !TooltipsOf(palette) && GetTickCount() - start < 5000;) Sleep(20);
    tools = ToolsOf(TooltipsOf(palette));
    for (const Tool& t : tools) shown.push_back(ScreenPixel(CentreOnScreen(palette, t.rect)));
    PostKey(H(颜色选择器), VK_ESCAPE);
  });
  ASSERT_EQ(32u, tools.size());
  for (size_t i = 0; i < tools.size(); ++i) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(Text(kNames[i]), tools[i].name);
    Colour c = Rgb(kColours[i]);
    EXPECT_EQ(c.bgr, shown[i]) << "the cell shows its colour";
    // A cell not first in its row (i % 8 nonzero) lies right of its left neighbour; from the
    // second row on, each lies below the cell eight earlier.
    if (i % 8) { EXPECT_GT(tools[i].rect.left, tools[i - 1].rect.left) << "row by row, left to right"; }
    if (i >= 8) { EXPECT_GT(tools[i].rect.top, tools[i - 8].rect.top); }
  }
  EXPECT_EQ(0, Chosen());
  EXPECT_EQ(nullptr, FindWindowW(L"WTColourPalette", nullptr)) << "Esc closed the palette";
}

TEST_F(Picker, KeysMoveBetweenCellsAndConfirm) {
  struct Case {
    const char* what;
    std::initializer_list<UINT> keys;
    uint32_t rgb;  // the colour after the keys, from black
    int events;
  };
  // Each case starts on cell 0, black: right twice reaches cell 2, 0x008000; three rows down and
  // right reaches cell 25, 0x0088FF; Esc keeps black and raises nothing.
  const Case cases[] = {
      {"Enter on the colour already shown", {VK_RETURN}, 0x000000, 1},
      {"right twice", {VK_RIGHT, VK_RIGHT, VK_RETURN}, 0x008000, 1},
      {"down a row, Space", {VK_DOWN, VK_SPACE}, 0x808080, 1},
      {"down to the last row and right", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, 0x0088FF, 1},
      {"up and left stop at the edge", {VK_UP, VK_LEFT, VK_RIGHT, VK_RETURN}, 0x000080, 1},
      {"down and up again", {VK_DOWN, VK_DOWN, VK_UP, VK_RIGHT, VK_RETURN}, 0x0000FF, 1},
      {"Esc after moving", {VK_RIGHT, VK_DOWN, VK_ESCAPE}, 0x000000, 0},
      {"Esc at once", {VK_ESCAPE}, 0x000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteProperty(kForm, 颜色选择器, Prop::Colour, kBlack);
    seen.clear();
    EXPECT_EQ(1, PickWithKeys(c.keys)) << "Space opened the palette";
    EXPECT_EQ(Rgb(c.rgb), PickerColour());
    EXPECT_EQ(c.events, Chosen());
    // seen holds only the picker's events, so any Clicked from the default button would make it
    // longer than the ColourChosen count.
    EXPECT_EQ(static_cast<size_t>(c.events), seen.size()) << "Enter in the palette clicks no default button";
    EXPECT_EQ(nullptr, FindWindowW(L"WTColourPalette", nullptr));
  }
}

TEST_F(Picker, PaletteStartsAtTheCurrentColour) {
  WriteProperty(kForm, 颜色选择器, Prop::Colour, Rgb(0xFF0000));  // 红色, cell 13
  // The palette opens on the current colour, index 12, so right lands on index 13; the second pick
  // then starts there, and down adds eight to reach index 21.
  PickWithKeys({VK_RIGHT, VK_RETURN});
  EXPECT_EQ(Rgb(0xFF00FF), PickerColour()) << "品红 follows 红色";
  PickWithKeys({VK_DOWN, VK_RETURN});
  EXPECT_EQ(Rgb(0xFFA8FF), PickerColour()) << "粉红 lies below 品红";
  EXPECT_EQ(2, Chosen());
}

// The cases that move the real pointer.
class PickerPointer : public Picker {};

TEST_F(PickerPointer, MouseReleaseOverACellConfirmsAndOutsideCancels) {
  struct Case {
    const char* what;
    // When set, the first press is released on the button and the palette is pressed again in the
    // lambda.
    bool clickFirst;  // click the button and let go, then press again in the palette
    int cell;         // release over this cell; -1 outside the palette
    uint32_t rgb;
    int events;
  };
  const Case cases[] = {
      {"press on the button, release over a cell", false, 12, 0xFF0000, 1},
      {"click the button, then click a cell", true, 9, 0x0000FF, 1},
      {"click the button, then click outside", true, -1, 0x000000, 0},
      {"press on the button, release outside", false, -1, 0x000000, 0},
  };
  RECT button;
  GetClientRect(H(颜色选择器), &button);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteProperty(kForm, 颜色选择器, Prop::Colour, kBlack);
    seen.clear();
    bool opened = false, stillOpen = false;
    MouseTo(CentreOnScreen(H(颜色选择器), button));
    Button(true);
    if (c.clickFirst) Button(false);
    Beside([&] {
      HWND palette = WaitForWindow(L"WTColourPalette");
      opened = palette != nullptr;
      if (!palette) return;
      for (DWORD start = GetTickCount(); !TooltipsOf(palette) && GetTickCount() - start < 5000;) Sleep(20);
      std::vector<Tool> tools = ToolsOf(TooltipsOf(palette));
      RECT form;
      GetWindowRect(H(窗口), &form);
      // A cell of -1, or one beyond the tools found, falls back to a point 20 px in from the
      // form's lower right corner.
      POINT target = c.cell >= 0 && c.cell < static_cast<int>(tools.size())
                         ? CentreOnScreen(palette, tools[c.cell].rect)
                         : POINT{form.right - 20, form.bottom - 20};
      MouseTo(target);
      if (c.clickFirst) Button(true);
      Button(false);
      // Waits up to 5 s for the palette to close; if still open, Esc closes it so the next case
      // starts clean while stillOpen fails the check.
      for (DWORD start = GetTickCount(); FindWindowW(L"WTColourPalette", nullptr) && GetTickCount() - start < 5000;)
        Sleep(20);
      stillOpen = FindWindowW(L"WTColourPalette", nullptr) != nullptr;
      if (stillOpen) PostKey(H(颜色选择器), VK_ESCAPE);
    });
    EXPECT_TRUE(opened) << "the press on the button opened the palette";
    EXPECT_FALSE(stillOpen) << "the release closed the palette";
    EXPECT_EQ(Rgb(c.rgb), PickerColour());
    EXPECT_EQ(c.events, Chosen());
  }
}

// The colour dialog: its red, green and blue fields, then OK or Cancel.
struct DialogRun {
  // -1 stays when no dialog was found within WaitForWindow's 10 s.
  int red = -1, green = -1, blue = -1;  // what it started from
};

// Reads the dialog's red, green and blue fields before any change, optionally replaces red, then
// posts a click on `button`.
DialogRun AnswerColourDialog(const wchar_t* newRed, int button) {
  DialogRun run;
  HWND dialog = WaitForWindow(L"#32770");
  if (!dialog) return run;
  auto field = [&](int id) {
    wchar_t text[16] = {};
    GetDlgItemTextW(dialog, id, text, 16);
    return _wtoi(text);
  };
  run.red = field(COLOR_RED);
  run.green = field(COLOR_GREEN);
  run.blue = field(COLOR_BLUE);
  if (newRed) SetDlgItemTextW(dialog, COLOR_RED, newRed);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  return run;
}

TEST_F(Picker, OtherColoursOpensTheColourDialogFromTheCurrentColour) {
  struct Case {
    const char* what;
    const wchar_t* newRed;
    int button;
    uint32_t rgb;
    int events;
  };
  // Red 200 is 0xC8, so 0x123456 comes back as 0xC83456; Cancel keeps the colour and raises no
  // ColourChosen.
  const Case cases[] = {
      {"OK keeps the colour it started from", nullptr, IDOK, 0x123456, 1},
      {"a changed red comes back", L"200", IDOK, 0xC83456, 1},
      {"Cancel cancels", L"10", IDCANCEL, 0x123456, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteProperty(kForm, 颜色选择器, Prop::Colour, Rgb(0x123456));
    seen.clear();
    DialogRun run;
    // Four rows down from the first cell lies "其它颜色...".
    PostPick({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});
    Beside([&] {
      HWND palette = WaitForWindow(L"WTColourPalette");
      // Enter on that entry opens the colour dialog, which AnswerColourDialog then waits for and
      // answers.
      if (palette) PostKey(H(颜色选择器), VK_RETURN);
      run = AnswerColourDialog(c.newRed, c.button);
    });
    // The dialog's fields start from the picker's colour, 0x12, 0x34 and 0x56, whatever the case
    // does afterwards.
    EXPECT_EQ(0x12, run.red);
    EXPECT_EQ(0x34, run.green);
    EXPECT_EQ(0x56, run.blue);
    EXPECT_EQ(Rgb(c.rgb), PickerColour());
    EXPECT_EQ(c.events, Chosen());
  }
}

}  // namespace
