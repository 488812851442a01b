// Loading a window: the first show activates it and focuses its first Tab stop; a window
// that cannot be created leaves no font or menu behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "controls.h"
#include "event_sequence.h"
#include "program.h"
#include "window.h"
#include "window_runtime.h"

using namespace zanvo;

namespace {

// These ids name the three definitions handed to the runtime in SetUpTestSuite, and LoadWindow,
// IsWindowLoaded and UnloadWindow take them.
enum { kShownForm = 20, kHandlerShows = 21, kWithFontAndMenu = 22 };
// The values 0 to 3 match the row numbers of each unit table, so WindowHandle(window, 输入框) picks
// row 2, the edit box.
enum FormUnit { 窗口, 标签, 输入框, 按钮 };

event_sequence::Sequence& seen = event_sequence::Seen();
using event_sequence::Record;

// A created handler that shows its window itself, as the editor's main window does.
Reply ShowNow(const Event& e) {
  // Records the Created event itself, since the handler table maps Created to this function
  // instead of Record.
  Record(e);
  // Unit 0 is the window row, so the window shows during its own Created event, before the load
  // would show it.
  WriteProperty(e.window, 0, Prop::Visible, true);
  return Reply::None;
}

constexpr WindowSettings kAsDefined{.position = Place::AsDefined};
constexpr FontSpec kBig{.face = "宋体", .height = -16};
// The label gets its own font, which is the one font the loaded window adds to LiveUnitFonts.
constexpr LabelSettings kBigFont{.look = {.font = &kBig}};
constexpr MenuItemSettings kTopMenu{.level = 0};
// Level 1 puts "退出" under the level-0 "文件" row before it, giving the window a menu to create.
constexpr MenuItemSettings kSubMenu{.level = 1};

// clang-format off
constexpr UnitDef kShownUnits[] = {
    {0, Kind::Window, "", "", 60, 60, 260, 160, "显示", kShown, kAsDefined},
    {1, Kind::Label, "标签", "", 10, 10, 80, 20, "标签", kShown, {}},
    {2, Kind::EditBox, "输入框", "", 10, 40, 100, 20, "", kShownTab, {}, {{EventId::GotFocus, Record}}},
    {3, Kind::Button, "按钮", "", 10, 70, 80, 24, "按钮", kShownTab, {}, {{EventId::GotFocus, Record}}},
};
// clang-format on
static_assert(RowsInOrder(kShownUnits));
static_assert(SettingsMatchKinds(kShownUnits));
// clang-format off
constexpr UnitDef kHandlerUnits[] = {
    {0, Kind::Window, "", "", 80, 80, 260, 160, "处理", kShown, kAsDefined, {{EventId::Created, ShowNow}}},
    {1, Kind::Label, "标签", "", 10, 10, 80, 20, "标签", kShown, {}},
    {2, Kind::EditBox, "输入框", "", 10, 40, 100, 20, "", kShownTab, {}, {{EventId::GotFocus, Record}}},
    {3, Kind::Button, "按钮", "", 10, 70, 80, 24, "按钮", kShownTab, {}},
};
// clang-format on
static_assert(RowsInOrder(kHandlerUnits));
static_assert(SettingsMatchKinds(kHandlerUnits));
// clang-format off
constexpr UnitDef kFontMenuUnits[] = {
    {0, Kind::Window, "", "", 100, 100, 260, 160, "字体", kShown, kAsDefined},
    {1, Kind::Label, "标签", "", 10, 10, 80, 20, "标签", kShown, kBigFont},
    {2, Kind::MenuItem, "", "", 0, 0, 0, 0, "文件", kShown, kTopMenu},
    {3, Kind::MenuItem, "", "", 0, 0, 0, 0, "退出", kShown, kSubMenu},
};
// clang-format on
static_assert(RowsInOrder(kFontMenuUnits));
static_assert(SettingsMatchKinds(kFontMenuUnits));
// The 4 is the row count of each table.
const WindowDef kShownDef{kShownForm, kShownUnits, 4};
const WindowDef kHandlerDef{kHandlerShows, kHandlerUnits, 4};
const WindowDef kFontMenuDef{kWithFontAndMenu, kFontMenuUnits, 4};

// Another window of this thread holds the activation before each load.
class WindowLoad : public testing::Test {
 protected:
  static void SetUpTestSuite() { test_windows::StartWindowRuntime({&kShownDef, &kHandlerDef, &kFontMenuDef}); }
  void SetUp() override {
    // A visible top-level window of this thread, so a loaded window must take the foreground and
    // activation from it.
    other_ = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 400, 200, 100, nullptr,
                             nullptr, nullptr, nullptr);
    SetForegroundWindow(other_);
    // Handles the activation messages before seen is cleared, so nothing from setup is counted.
    ProcessEvents();
    seen.clear();
  }
  void TearDown() override {
    for (int w : {kShownForm, kHandlerShows, kWithFontAndMenu})
      if (IsWindowLoaded(w)) UnloadWindow(w, true);
    DestroyWindow(other_);
  }
  HWND other_ = nullptr;
};

TEST_F(WindowLoad, FirstShowActivatesAndFocusesTheFirstTabStop) {
  for (int window : {kShownForm, kHandlerShows}) {
    SCOPED_TRACE(window);
    seen.clear();
    ASSERT_TRUE(LoadWindow(window));
    ProcessEvents();
    EXPECT_EQ(WindowHandle(window, 0), GetForegroundWindow());
    EXPECT_EQ(WindowHandle(window, 0), GetActiveWindow());
    EXPECT_EQ(WindowHandle(window, 输入框), GetFocus()) << "the label is no Tab stop";
    int gotFocus = 0;
    for (auto& [unit, id] : seen)
      if (id == EventId::GotFocus) gotFocus += unit == 输入框 ? 1 : 100;
    EXPECT_EQ(1, gotFocus) << "got-focus once, for the focused control";
    UnloadWindow(window, true);
    // Gives the foreground back so the second window also has to take it on its first show.
    SetForegroundWindow(other_);
    ProcessEvents();
  }
}

HMENU refusedMenu = nullptr;

// Creation of the top-level window refused, as the platform may refuse it.
LRESULT CALLBACK RefuseTopLevel(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(lp);
    // Child controls pass; only the top-level window is refused, after its menu handle is kept for
    // the test.
    if (!(cbt->lpcs->style & WS_CHILD)) {
      refusedMenu = cbt->lpcs->hMenu;
      // A nonzero return from an HCBT_CREATEWND hook stops the window from being created.
      return 1;
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(WindowLoad, FailedCreationReleasesTheFontsAndTheMenu) {
  refusedMenu = nullptr;
  int fontsBefore = LiveUnitFonts();
  HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseTopLevel, nullptr, GetCurrentThreadId());
  bool loaded = LoadWindow(kWithFontAndMenu);
  UnhookWindowsHookEx(hook);
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(IsWindowLoaded(kWithFontAndMenu));
  // An equal count means the label's font made for the refused load was released.
  EXPECT_EQ(fontsBefore, LiveUnitFonts());
  ASSERT_NE(nullptr, refusedMenu) << "the window was to get the definition's menu";
  // IsMenu fails once the menu handle has been destroyed.
  EXPECT_FALSE(IsMenu(refusedMenu));

  // A load that works afterwards, and its unload, balance too.
  ASSERT_TRUE(LoadWindow(kWithFontAndMenu));
  // One more font while loaded, for the label, and none left after the unload.
  EXPECT_EQ(fontsBefore + 1, LiveUnitFonts());
  UnloadWindow(kWithFontAndMenu, true);
  EXPECT_EQ(fontsBefore, LiveUnitFonts());
}

}  // namespace
