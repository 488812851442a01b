// The window runtime on small windows of the test's own: loading, closing, keys, events.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "controls.h"
#include "event_sequence.h"
#include "gbk.h"
#include "program.h"
#include "window.h"
#include "window_runtime.h"

using namespace zanvo;
using event_sequence::SequenceIs;

namespace {

// Window numbers carried by the three WindowDefs below and named by every LoadWindow, WindowHandle
// and property call; SetUpTestSuite registers all three.
enum { kForm = 10, kDialog = 11, kKeys = 12 };
// Each enumerator must equal the row number of the same unit in kFormUnits (单行框 is row 1, 选择框 row
// 10), so H() and the property calls reach the right control; a new row needs its enumerator at
// the same position.
enum FormUnit { 窗口, 单行框, 多行框, 默认按钮, 普通按钮, 时钟, 进度条, 列表框, 标签, 状态条, 选择框 };

// What the handlers saw, in order: (unit, event).
event_sequence::Sequence& seen = event_sequence::Seen();
// Reset in both SetUp and TearDown, so a test that fails while refusing cannot carry the refusal
// into the next test.
bool refuseClose = false;
// Nonzero makes the next Clicked of kForm unload the window from inside its own handler.
int unloadInHandler = 0;

// Handler for every event of kForm: records (unit, event) in `seen` first, then applies the two
// switches, so a refused close still shows its CanBeClosed.
Reply Record(const Event& e) {
  event_sequence::Record(e);
  // Reply::False on CanBeClosed keeps the window loaded, as EscAsksTheWindowToClose checks.
  if (e.id == EventId::CanBeClosed && refuseClose) return Reply::False;
  if (unloadInHandler && e.id == EventId::Clicked) {
    // After this call the handler keeps running: the write below and the marker pushed after it
    // show whether the window is still loaded.
    UnloadWindow(kForm);
    // The handler runs to its end and may still write the window.
    WriteProperty(kForm, 普通按钮, Prop::Caption, Text("还在"));
    // The marker (1, None) lands right after the Clicked entry and holds 1 while the unload is
    // still pending.
    seen.emplace_back(IsWindowLoaded(kForm) ? 1 : 0, EventId::None);
  }
  return Reply::None;
}

constexpr WindowSettings kFormWindow{.position = Place::AsDefined};
constexpr EditBoxSettings kMulti{.multiLine = true};
constexpr ButtonSettings kDefault{.defaultButton = true};
// A period of 0 leaves the timer stopped at load; TimerPeriodRules starts it by writing 30.
constexpr TimerSettings kStopped{.period = 0};
// Selection starts at item 0, so writing 2 in OnlyAChangedValueReachesTheControl is a real change.
constexpr ComboBoxSettings kCombo{.style = ComboStyle::DropDownList, .items = "一\n二\n三", .selection = 0};

// clang-format off
constexpr UnitDef kFormUnits[] = {
    {0, Kind::Window, "", "", 100, 100, 300, 200, "测试窗口", kShown, kFormWindow,
     {{EventId::CanBeClosed, Record}, {EventId::AboutToBeDestroyed, Record}}},
    {1, Kind::EditBox, "单行框", "", 10, 10, 100, 20, "", kShownTab, {}, {{EventId::ContentChanged, Record}}},
    {2, Kind::EditBox, "多行框", "", 10, 40, 100, 40, "", kShownTab, kMulti},
    {3, Kind::Button, "默认按钮", "", 10, 90, 80, 24, "确定", kShownTab, kDefault, {{EventId::Clicked, Record}}},
    {4, Kind::Button, "普通按钮", "", 100, 90, 80, 24, "其它", kShownTab, {}, {{EventId::Clicked, Record}}},
    {5, Kind::Timer, "时钟", "", 0, 0, 0, 0, "", 0, kStopped, {{EventId::Periodic, Record}}},
    {6, Kind::ProgressBar, "进度条", "", 10, 120, 200, 16, "", kShown, {}},
    {7, Kind::ComboBox, "列表框", "", 120, 10, 80, 20, "", kShownTab, kCombo, {{EventId::ListItemSelected, Record}}},
    {8, Kind::Label, "标签", "", 220, 90, 60, 20, "标签", kShown, {}},
    {9, Kind::StatusBar, "状态条", "", 0, 0, 0, 0, "", kShown, {}},
    {10, Kind::CheckBox, "选择框", "", 220, 120, 60, 16, "选择", kShown, {}},
};
// clang-format on
static_assert(RowsInOrder(kFormUnits));
static_assert(SettingsMatchKinds(kFormUnits));
// The unit count comes from the array, so adding a row needs no second edit.
const WindowDef kFormDef{kForm, kFormUnits, sizeof kFormUnits / sizeof kFormUnits[0]};

// clang-format off
constexpr UnitDef kDialogUnits[] = {
    {0, Kind::Window, "", "", 50, 50, 200, 120, "对话框", kShown, {}},
};
// clang-format on
static_assert(RowsInOrder(kDialogUnits));
static_assert(SettingsMatchKinds(kDialogUnits));
const WindowDef kDialogDef{kDialog, kDialogUnits, 1};

// A window that sees keys before its units: it keeps "K" and passes every other key on.
enum KeysUnit { 键窗口, 键按钮, 键框, 键列表 };
std::vector<std::pair<int, int>> keysSeen;  // (unit, key) in the order the handlers saw them
// Window-level KeyPressed handler: records the key, then keeps 'K' (Reply::False) so the focused
// unit never sees it, and passes every other key on.
Reply KeepK(const Event& e) {
  keysSeen.emplace_back(e.unit, e.key);
  return e.key == 'K' ? Reply::False : Reply::None;
}
Reply NoteKey(const Event& e) {
  keysSeen.emplace_back(e.unit, e.key);
  return Reply::None;
}
// DropDown style gives the combo box a child text field, which the keys test fetches with
// GW_CHILD.
constexpr ComboBoxSettings kTyped{.style = ComboStyle::DropDown, .items = "一\n二"};
// clang-format off
constexpr UnitDef kKeysUnits[] = {
    {0, Kind::Window, "", "", 120, 120, 260, 120, "键", kShown, kFormWindow, {{EventId::KeyPressed, KeepK}}},
    {1, Kind::Button, "键按钮", "", 10, 10, 80, 24, "按钮", kShownTab, {}, {{EventId::KeyDown, NoteKey}}},
    {2, Kind::EditBox, "键框", "", 10, 40, 100, 20, "", kShownTab, {}, {{EventId::KeyDown, NoteKey}}},
    {3, Kind::ComboBox, "键列表", "", 120, 40, 100, 20, "", kShownTab, kTyped, {{EventId::KeyDown, NoteKey}}},
};
// clang-format on
static_assert(RowsInOrder(kKeysUnits));
static_assert(SettingsMatchKinds(kKeysUnits));
const WindowDef kKeysDef{kKeys, kKeysUnits, sizeof kKeysUnits / sizeof kKeysUnits[0]};

// A row's parent is a group box of its own table; anything else does not compile.
// clang-format off
constexpr UnitDef kInLabel[] = {
    {0, Kind::Window, "", "", 0, 0, 100, 100, "", kShown, {}},
    {1, Kind::Label, "标签", "", 0, 0, 10, 10, "", kShown, {}},
    {2, Kind::Button, "按钮", 1, 0, 0, 10, 10, "", kShown, {}},
};
// Names row 2 as parent, but the table has no row 2.
constexpr UnitDef kInMissingRow[] = {
    {0, Kind::Window, "", "", 0, 0, 100, 100, "", kShown, {}},
    {1, Kind::Button, "按钮", 2, 0, 0, 10, 10, "", kShown, {}},
};
// The parent row comes after its child here, and the check still passes as long as that row is a
// group box.
constexpr UnitDef kInGroupBox[] = {
    {0, Kind::Window, "", "", 0, 0, 100, 100, "", kShown, {}},
    {1, Kind::Button, "按钮", 2, 0, 0, 10, 10, "", kShown, {}},
    {2, Kind::GroupBox, "分组框", "", 0, 0, 50, 50, "", kShown, {}},
};
// clang-format on
static_assert(!RowsInOrder(kInLabel));
static_assert(!RowsInOrder(kInMissingRow));
// So a parent may be defined after the units it holds.
static_assert(RowsInOrder(kInGroupBox));

// Rows out of order, and a row giving another kind's settings record, do not pass either.
// clang-format off
constexpr UnitDef kOutOfOrder[] = {
    {0, Kind::Window, "", "", 0, 0, 100, 100, "", kShown, {}},
    {2, Kind::Label, "标签", "", 0, 0, 10, 10, "", kShown, {}},
    {1, Kind::Button, "按钮", "", 0, 0, 10, 10, "", kShown, {}},
};
constexpr UnitDef kOtherKindsRecord[] = {
    {0, Kind::Window, "", "", 0, 0, 100, 100, "", kShown, {}},
    {1, Kind::Button, "按钮", "", 0, 0, 10, 10, "", kShown, kMulti},
};
// clang-format on
static_assert(!RowsInOrder(kOutOfOrder));
// Rows in order alone do not pass: the button below carries an edit box's settings record
// (kMulti).
static_assert(RowsInOrder(kOtherKindsRecord));
static_assert(!SettingsMatchKinds(kOtherKindsRecord));

// A row's parent is its group box's enumerator or "" for the window; a text naming the
// group box, which could be misspelt, does not compile.
template <class T>
concept NamesAParent = requires(T parent) {
  // Holds only when a UnitDef can be brace-initialised with `parent` as its fourth field.
  UnitDef{1, Kind::Button, "按钮", parent};
};
static_assert(NamesAParent<int>);
// decltype(("")) is a reference to the one-element array of the empty literal, which is accepted;
// ("分组框") is a longer array and is rejected, as is a plain pointer.
static_assert(NamesAParent<decltype((""))>);
static_assert(!NamesAParent<decltype(("分组框"))>);
static_assert(!NamesAParent<const char*>);

// Native handle of a unit of the form window, by its FormUnit number.
HWND H(int unit) { return WindowHandle(kForm, unit); }

// Posts a full key press (repeat count 1; the up message sets the previous-state and transition
// bits) and drains the queue, so the key travels through the message loop as a typed key does.
void Key(HWND h, UINT vk) {
  PostMessageW(h, WM_KEYDOWN, vk, 1);
  PostMessageW(h, WM_KEYUP, vk, 0xC0000001);
  ProcessEvents();
}

// Closes the modal window from a timer once the nested loop runs.
void CALLBACK CloseTheModalWindow(HWND, UINT, UINT_PTR id, DWORD) {
  // Killed at once so the callback runs a single time.
  KillTimer(nullptr, id);
  EXPECT_FALSE(IsWindowEnabled(WindowHandle(kForm, 0))) << "the other window takes no input";
  // Posting WM_CLOSE to the dialog ends the nested loop, which lets the blocked LoadWindow return.
  PostMessageW(WindowHandle(kDialog, 0), WM_CLOSE, 0, 0);
}

class Frame : public testing::Test {
 protected:
  // The runtime starts once for the whole suite; each test loads and unloads its windows itself.
  static void SetUpTestSuite() { test_windows::StartWindowRuntime({&kFormDef, &kDialogDef, &kKeysDef}); }
  // Clears the shared state before loading kForm, so no earlier test's records or switches leak
  // in.
  void SetUp() override {
    seen.clear();
    refuseClose = false;
    unloadInHandler = 0;
    ASSERT_TRUE(LoadWindow(kForm));
    SetForegroundWindow(H(窗口));
    ProcessEvents();
  }
  // refuseClose is cleared before the unload so Record cannot refuse during it; true is passed to
  // UnloadWindow for this teardown unload.
  void TearDown() override {
    refuseClose = false;
    if (IsWindowLoaded(kForm)) UnloadWindow(kForm, true);
  }
};

TEST_F(Frame, EnterClicksTheDefaultButtonUnlessAMultiLineBoxHasFocus) {
  SetFocus(H(单行框));
  Key(H(单行框), VK_RETURN);
  EXPECT_TRUE(SequenceIs(seen, {{默认按钮, EventId::Clicked}}));

  seen.clear();
  SetFocus(H(多行框));
  Key(H(多行框), VK_RETURN);
  EXPECT_TRUE(SequenceIs(seen, {}));
  // The multi-line box keeps Enter: no Clicked is recorded and its content becomes one line break.
  EXPECT_EQ(Text("\r\n"), ReadText(kForm, 多行框, Prop::Content)) << "Enter made a line break";
}

// Focus moves in row order: 单行框 (row 1), then 多行框 (row 2), then 默认按钮 (row 3).
TEST_F(Frame, TabFollowsDefinitionOrder) {
  SetFocus(H(单行框));
  Key(H(单行框), VK_TAB);
  EXPECT_EQ(H(多行框), GetFocus());
  Key(GetFocus(), VK_TAB);
  EXPECT_EQ(H(默认按钮), GetFocus());
}

TEST_F(Frame, EscAsksTheWindowToCloseAndCanBeClosedMayRefuse) {
  refuseClose = true;
  Key(H(单行框), VK_ESCAPE);
  EXPECT_TRUE(IsWindowLoaded(kForm));
  EXPECT_TRUE(SequenceIs(seen, {{窗口, EventId::CanBeClosed}}));

  refuseClose = false;
  seen.clear();
  Key(H(单行框), VK_ESCAPE);
  EXPECT_FALSE(IsWindowLoaded(kForm));
  EXPECT_TRUE(SequenceIs(seen, {{窗口, EventId::CanBeClosed}, {窗口, EventId::AboutToBeDestroyed}}));
}

TEST_F(Frame, UnloadInsideAHandlerTakesEffectAfterIt) {
  unloadInHandler = 1;
  // BM_CLICK is sent, not posted, so the handler has finished, marker included, when SendMessageW
  // returns.
  SendMessageW(H(普通按钮), BM_CLICK, 0, 0);
  // The handler still saw its window loaded after UnloadWindow.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(std::make_pair(1, EventId::None), seen[1]);
  // Only now, with the handler over, does the pending unload run.
  ProcessEvents();
  EXPECT_FALSE(IsWindowLoaded(kForm));
  EXPECT_EQ(EventId::AboutToBeDestroyed, seen.back().second) << "no can-be-closed for an unload";
}

TEST_F(Frame, LoadingALoadedWindowFiresNothing) {
  HWND before = H(窗口);
  EXPECT_TRUE(LoadWindow(kForm));
  EXPECT_EQ(before, H(窗口));
  EXPECT_TRUE(seen.empty());
}

TEST_F(Frame, ContentWriteFiresContentChangedOnce) {
  WriteProperty(kForm, 单行框, Prop::Content, Text("中文"));
  ProcessEvents();
  EXPECT_TRUE(SequenceIs(seen, {{单行框, EventId::ContentChanged}}));
  EXPECT_EQ(Text("中文"), ReadText(kForm, 单行框, Prop::Content));
}

TEST_F(Frame, ProgressPositionReadsBackTheWrittenValue) {
  struct Case {
    int written, read, shown;
  };
  // Read clamps to 0..32767 while the native bar shows 0..100: 150 reads 150 but shows 100, -3
  // reads and shows 0, 40000 reads 32767 and shows 100.
  for (Case c : {Case{150, 150, 100}, Case{-3, 0, 0}, Case{40000, 32767, 100}, Case{42, 42, 42}}) {
    WriteProperty(kForm, 进度条, Prop::Position, c.written);
    EXPECT_EQ(c.read, ReadInt(kForm, 进度条, Prop::Position));
    EXPECT_EQ(c.shown, SendMessageW(H(进度条), PBM_GETPOS, 0, 0));
  }
}

// Messages that change a control (its class's own PBM_*, SB_*, ..., and the setters of
// the common ones) that reached it; queries do not count.
int pushed = 0;
// True for the listed setters below WM_USER and for any message from WM_USER up to WM_APP.
bool Pushes(UINT m) {
  switch (m) {
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_WINDOWPOSCHANGING:
    case WM_SHOWWINDOW:
    case WM_ENABLE:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case CB_SETCURSEL:
    case EM_REPLACESEL:
    case EM_SETSEL: return true;
    default: return m >= WM_USER && m < WM_APP;
  }
}
// Counts only; every message still goes on to the control through DefSubclassProc.
LRESULT CALLBACK CountPushes(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (Pushes(m)) ++pushed;
  return DefSubclassProc(h, m, wp, lp);
}

FontRecord Font(int size, bool bold) {
  FontRecord f;
  f.size = size;
  f.bold = bold;
  f.face = Text("宋体");
  return f;
}

// Handlers write the same value again and again (the progress bar on every timer tick,
// the signature line every two seconds): only a change reaches the native control, as a
// message, an area to repaint or an event, and a font is made only for a changed record.
TEST_F(Frame, OnlyAChangedValueReachesTheControl) {
  struct Case {
    const char* what;
    int unit;
    std::function<void()> write;
  } cases[] = {
      {"left", 普通按钮, [] { WriteProperty(kForm, 普通按钮, Prop::Left, 120); }},
      {"top", 普通按钮, [] { WriteProperty(kForm, 普通按钮, Prop::Top, 95); }},
      {"width", 普通按钮, [] { WriteProperty(kForm, 普通按钮, Prop::Width, 70); }},
      {"height", 普通按钮, [] { WriteProperty(kForm, 普通按钮, Prop::Height, 26); }},
      {"hidden", 普通按钮, [] { WriteProperty(kForm, 普通按钮, Prop::Visible, false); }},
      {"shown", 普通按钮, [] { WriteProperty(kForm, 普通按钮, Prop::Visible, true); }},
      {"disabled", 普通按钮, [] { WriteProperty(kForm, 普通按钮, Prop::Disabled, true); }},
      {"enabled", 普通按钮, [] { WriteProperty(kForm, 普通按钮, Prop::Disabled, false); }},
      {"caption", 普通按钮, [] { WriteProperty(kForm, 普通按钮, Prop::Caption, Text("别的")); }},
      {"font record", 标签, [] { WriteProperty(kForm, 标签, Prop::Font, Font(11, false)); }},
      {"font field", 标签, [] { WriteFontField(kForm, 标签, FontField::Bold, true); }},
      {"position", 进度条, [] { WriteProperty(kForm, 进度条, Prop::Position, 42); }},
      {"position beyond the range", 进度条, [] { WriteProperty(kForm, 进度条, Prop::Position, 40000); }},
      {"maximum", 进度条, [] { WriteProperty(kForm, 进度条, Prop::Maximum, 80); }},
      {"minimum", 进度条, [] { WriteProperty(kForm, 进度条, Prop::Minimum, 5); }},
      {"label's text colour", 标签, [] { WriteProperty(kForm, 标签, Prop::TextColour, Colour{0x0000FFu}); }},
      {"label's background", 标签, [] { WriteProperty(kForm, 标签, Prop::BackColour, Colour{0x00FF00u}); }},
      {"edit box's content", 单行框, [] { WriteProperty(kForm, 单行框, Prop::Content, Text("内容")); }},
      {"combo box's selection", 列表框, [] { WriteProperty(kForm, 列表框, Prop::Selection, 2); }},
      {"check box's check", 选择框, [] { WriteProperty(kForm, 选择框, Prop::Checked, true); }},
      {"status pane's text", 状态条, [] { StatusSetText(kForm, 状态条, 0, "状态"); }},
  };
  // Gives the status bar pane 0, which the status pane case writes.
  ASSERT_EQ(0, StatusAddPane(kForm, 状态条, ""));
  // Cases run in order against one window, so each starts from the state the one before left:
  // "shown" follows "hidden", and "position beyond the range" (40000) follows 42, so both are real
  // changes.
  for (const Case& c : cases) {
    HWND h = H(c.unit);
    ProcessEvents();
    SetWindowSubclass(h, CountPushes, 1, 0);
    for (bool first : {true, false}) {
      // Paints any pending area first, so GetUpdateRect afterwards reflects only this write.
      UpdateWindow(h);
      pushed = 0;
      seen.clear();
      const int fonts = LiveUnitFonts();
      c.write();
      // Four ways a write can reach the control: a counted message, an invalidated area, a
      // recorded event or a newly made font. The first write must show one, the repeat none.
      const bool reached = pushed > 0 || GetUpdateRect(h, nullptr, FALSE) || !seen.empty() || LiveUnitFonts() != fonts;
      EXPECT_EQ(first, reached) << c.what << (first ? ": the change" : ": the same value again");
    }
    RemoveWindowSubclass(h, CountPushes, 1);
  }
}

TEST_F(Frame, StatusPanesShowTheirTips) {
  EXPECT_EQ(0, StatusAddPane(kForm, 状态条, "一", 60, "第一格的提示"));
  // Icon 32000 does not exist, so the pane gets no icon, which SB_GETICON returning 0 confirms
  // below.
  EXPECT_EQ(1, StatusAddPane(kForm, 状态条, "二", -1, "", 32000));  // no such icon: none
  wchar_t tip[32] = L"";
  SendMessageW(H(状态条), SB_GETTIPTEXTW, MAKEWPARAM(0, 32), reinterpret_cast<LPARAM>(tip));
  EXPECT_EQ(std::wstring(L"第一格的提示"), tip);
  EXPECT_EQ(0, SendMessageW(H(状态条), SB_GETICON, 1, 0));
  // -1 for a unit that is not a status bar.
  EXPECT_EQ(-1, StatusAddPane(kForm, 标签, "不是状态条"));
}

TEST_F(Frame, TimerPeriodRules) {
  WriteProperty(kForm, 时钟, Prop::Period, 30);
  DelayWithEvents(200);
  EXPECT_FALSE(seen.empty()) << "a period above 0 starts the timer";
  // -1 reads back as 0 and stops the timer.
  WriteProperty(kForm, 时钟, Prop::Period, -1);
  EXPECT_EQ(0, ReadInt(kForm, 时钟, Prop::Period));
  // Ticks queued before the stop are drained and then cleared, so only ticks after it would count.
  DelayWithEvents(50);
  seen.clear();
  DelayWithEvents(200);
  EXPECT_TRUE(seen.empty()) << "a negative period stops it";
}

TEST_F(Frame, ComboPickFiresEvenForTheSelectedItem) {
  HWND combo = H(列表框);
  // What the list sends when the user picks its current item.
  SendMessageW(H(窗口), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
  EXPECT_TRUE(seen.empty()) << "delivered later, through a posted message";
  ProcessEvents();
  EXPECT_TRUE(SequenceIs(seen, {{列表框, EventId::ListItemSelected}}));
}

TEST_F(Frame, ModalWindowBlocksTheOthersUntilClosed) {
  bool returned = false;
  // The timer is set before the blocking call, so it fires inside the modal loop.
  SetTimer(nullptr, 0, 300, CloseTheModalWindow);
  returned = LoadWindow(kDialog, nullptr, true);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(IsWindowLoaded(kDialog)) << "LoadWindow returned only after the close";
  EXPECT_TRUE(IsWindowEnabled(H(窗口)));
}

// The window sees a key before the unit with the focus and may keep it; a field that
// types text keeps its own keys (an edit box, a combo box's text field).
TEST_F(Frame, KeysReachTheWindowFirstUnlessTheFocusTypesText) {
  ASSERT_TRUE(LoadWindow(kKeys));
  SetForegroundWindow(WindowHandle(kKeys, 0));
  // The text field of the drop-down combo box (kTyped) is its child window.
  HWND comboField = GetWindow(WindowHandle(kKeys, 键列表), GW_CHILD);
  ASSERT_TRUE(comboField) << "the drop-down combo box has a text field";
  struct Case {
    const char* what;
    HWND focus;
    UINT key;
    std::vector<std::pair<int, int>> want;
  } cases[] = {
      {"kept by the window", WindowHandle(kKeys, 键按钮), 'K', {{键窗口, 'K'}}},
      {"passed on to the button", WindowHandle(kKeys, 键按钮), 'J', {{键窗口, 'J'}, {键按钮, 'J'}}},
      {"the edit box's own", WindowHandle(kKeys, 键框), 'K', {{键框, 'K'}}},
      {"the combo box's text field's own", comboField, 'K', {{键列表, 'K'}}},
  };
  for (const Case& c : cases) {
    keysSeen.clear();
    SetFocus(c.focus);
    ASSERT_EQ(c.focus, GetFocus()) << c.what;
    Key(c.focus, c.key);
    EXPECT_EQ(c.want, keysSeen) << c.what;
  }
  UnloadWindow(kKeys, true);
}

// A width written while the dialog is unloaded is kept and used at its next load.
TEST_F(Frame, CommonPropertiesOfAnUnloadedWindowChangeTheNextLoad) {
  WriteProperty(kDialog, 0, Prop::Width, 260);
  EXPECT_EQ(260, ReadInt(kDialog, 0, Prop::Width));
  ASSERT_TRUE(LoadWindow(kDialog));
  RECT r;
  GetWindowRect(WindowHandle(kDialog, 0), &r);
  EXPECT_EQ(260, r.right - r.left);
  UnloadWindow(kDialog, true);
  // Puts back the row's defined width of 200, so later tests load the dialog at its usual size.
  WriteProperty(kDialog, 0, Prop::Width, 200);
}

}  // namespace
