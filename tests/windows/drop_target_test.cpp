// DropTarget on the test's own window, through real OLE drags (DoDragDrop).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "controls.h"
#include "gbk.h"
#include "ole_drag.h"
#include "program.h"
#include "window.h"
#include "window_runtime.h"

using namespace zanvo;
using ole_drag::DataObject;
using ole_drag::DragOnto;

namespace {

// The window's number, and its units in the order of the table's rows, so each name doubles as the
// unit number the runtime reports (窗口 0 through 按钮 5).
enum { kForm = 20 };
enum FormUnit { 窗口, 拖放1, 拖放2, 拖放3, 编辑框, 按钮 };

using Seen = std::tuple<int, EventId, Text>;
// Every event Record receives, as (unit, event, text) in the order they fired; tests clear it
// before each drag they count.
std::vector<Seen> seen;
// Overwritten by each call of Record, so after several events it holds only the last one's paths.
std::vector<std::wstring> droppedPaths;  // of the last event
// Set only by the test of a handler that unloads the window; SetUp resets it so other tests keep
// their window through the drop.
bool unloadInHandler = false;

// The only handler any unit binds, so `seen` lists exactly the events the targets raised.
Reply Record(const Event& e) {
  seen.emplace_back(e.unit, e.id, e.text);
  droppedPaths = e.paths;
  if (unloadInHandler) UnloadWindow(kForm, true);
  return Reply::None;
}

constexpr WindowSettings kFormWindow{.position = Place::AsDefined};
// Files only: 拖放1 and 拖放3 use it, so turning AcceptFiles off leaves 拖放1 accepting nothing at all.
constexpr DropTargetSettings kFiles{.acceptFiles = true};
constexpr DropTargetSettings kEverything{
    .acceptText = true, .acceptHtml = true, .acceptUrl = true, .acceptFiles = true};

// Two bindings per unit: the form's target reports HTML and files, the edit box's text
// and URLs; both accept what their settings say.
// clang-format off
constexpr UnitDef kUnits[] = {
    {0, Kind::Window, "", "", 100, 100, 320, 200, "拖放测试", kShown, kFormWindow},
    {1, Kind::DropTarget, "拖放1", "", 0, 0, 0, 0, "", 0, kFiles,
     {{EventId::HtmlDropped, Record}, {EventId::FilesDropped, Record}}},
    {2, Kind::DropTarget, "拖放2", "", 0, 0, 0, 0, "", 0, kEverything,
     {{EventId::TextDropped, Record}, {EventId::UrlDropped, Record}}},
    {3, Kind::DropTarget, "拖放3", "", 0, 0, 0, 0, "", 0, kFiles},
    {4, Kind::EditBox, "编辑框", "", 10, 10, 140, 60, "", kShownTab, EditBoxSettings{.multiLine = true}},
    {5, Kind::Button, "按钮", "", 10, 120, 80, 24, "按钮", kShownTab, {}},
};
// clang-format on
static_assert(RowsInOrder(kUnits));
static_assert(SettingsMatchKinds(kUnits));
// The unit count comes from the array, six here, so a row added to the table is counted without an
// edit.
const WindowDef kFormDef{kForm, kUnits, sizeof kUnits / sizeof kUnits[0]};

HWND H(int unit) { return WindowHandle(kForm, unit); }

// A registered format name yields the same number in every call, so the data objects built here
// and the drop target agree on it.
UINT Registered(const wchar_t* name) { return RegisterClipboardFormatW(name); }

// The bytes of the "HTML Format" clipboard data around a UTF-8 fragment.
std::string HtmlFormat(const std::string& utf8) {
  // All four offsets are -1, so the fragment is not located through the header; the appended NUL
  // ends the block, which the concatenated std::string would not otherwise include.
  return "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:-1\r\nEndFragment:-1\r\n<html><body>" + utf8 +
         "</body></html>" + std::string(1, '\0');
}

class DropTargetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { test_windows::StartWindowRuntime({&kFormDef}); }
  // Each test starts with a freshly loaded form: 拖放1 on the form window, 拖放2 on the edit box, and
  // 拖放3 left unregistered for the tests to place.
  void SetUp() override {
    seen.clear();
    unloadInHandler = false;
    ASSERT_TRUE(LoadWindow(kForm));
    ASSERT_TRUE(RegisterDropWindow(kForm, 拖放1, H(窗口)));
    ASSERT_TRUE(RegisterDropWindow(kForm, 拖放2, H(编辑框)));
    ProcessEvents();
  }
  // Some tests unload the form themselves, so unloading here is only done while it is still
  // loaded.
  void TearDown() override {
    if (IsWindowLoaded(kForm)) UnloadWindow(kForm, true);
    ProcessEvents();
  }
};

// The drop lands on the button, which has no target of its own, and is reported by 拖放1 on the form
// window. One path is passed as it is; several are each followed by CRLF, the last one included.
TEST_F(DropTargetTest, DroppedPathsAsOneText) {
  struct Case {
    std::vector<std::wstring> paths;
    const char* text;
  } cases[] = {
      {{L"C:\\pictures\\one.png"}, "C:\\pictures\\one.png"},
      {{L"C:\\图片\\表情.gif"}, "C:\\图片\\表情.gif"},
      {{L"C:\\a.png", L"D:\\文件夹", L"C:\\c d\\e.jpg"}, "C:\\a.png\r\nD:\\文件夹\r\nC:\\c d\\e.jpg\r\n"},
      {{L"C:\\only folder"}, "C:\\only folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    seen.clear();
    DataObject data;
    data.AddFiles(c.paths);
    ole_drag::DragResult r = DragOnto(H(按钮), &data);
    EXPECT_EQ(DRAGDROP_S_DROP, r.hr);
    EXPECT_EQ(DROPEFFECT_NONE, r.effect) << "the source is told nothing was done";
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(Seen(拖放1, EventId::FilesDropped, Text(c.text)), seen[0]);
    EXPECT_EQ(c.paths, droppedPaths) << "and each path whole";
  }
}

// The cursor shown follows what the source allows: with copy and move allowed it shows copy, with
// move alone it shows move; the final effect handed back is still none.
TEST_F(DropTargetTest, CopyCursorWhileDraggingAndNeverAMoveForTheSource) {
  for (DWORD allowed : {DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE), DWORD(DROPEFFECT_MOVE)}) {
    SCOPED_TRACE(allowed);
    seen.clear();
    DataObject data;
    data.AddFiles({L"C:\\x.png"});
    ole_drag::DragResult r = DragOnto(H(窗口), &data, allowed);
    ASSERT_FALSE(r.feedback.empty());
    DWORD shown = allowed & DROPEFFECT_COPY ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    EXPECT_EQ(shown, r.feedback.back());
    EXPECT_EQ(DROPEFFECT_NONE, r.effect);
    EXPECT_EQ(1u, seen.size());
  }
}

// With AcceptFiles off, 拖放1 takes neither files nor text, so every feedback step and the final
// effect are none and no event fires.
TEST_F(DropTargetTest, NothingAcceptedShowsNoDropAndFiresNothing) {
  WriteProperty(kForm, 拖放1, Prop::AcceptFiles, false);
  EXPECT_FALSE(ReadBool(kForm, 拖放1, Prop::AcceptFiles));
  DataObject files, text;
  files.AddFiles({L"C:\\x.png"});
  text.AddWide(CF_UNICODETEXT, L"文字");  // not accepted by the form's target either
  for (DataObject* data : {&files, &text}) {
    SCOPED_TRACE(data == &files ? "files" : "text");
    ole_drag::DragResult r = DragOnto(H(窗口), data);
    EXPECT_TRUE(r.letGo) << "the drag reached the window and was let go there";
    EXPECT_FALSE(r.feedback.empty());
    EXPECT_EQ(DROPEFFECT_NONE, r.effect);
    for (DWORD f : r.feedback) EXPECT_EQ(DWORD(DROPEFFECT_NONE), f);
    EXPECT_TRUE(seen.empty());
  }
}

// 拖放2 binds handlers for text and URLs only, so the files in `all` raise nothing; text is reported
// before the URL.
TEST_F(DropTargetTest, KindsInTheirOrderAndTextOnlyWithoutHtml) {
  DataObject all;
  all.AddFiles({L"C:\\x.png"});
  all.AddWide(Registered(L"UniformResourceLocatorW"), L"http://例子.cn/a");
  all.AddWide(CF_UNICODETEXT, L"中文字");
  DragOnto(H(编辑框), &all);
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(Seen(拖放2, EventId::TextDropped, Text("中文字")), seen[0]);
  EXPECT_EQ(Seen(拖放2, EventId::UrlDropped, Text("http://例子.cn/a")), seen[1]);

  seen.clear();
  DataObject withHtml;
  // The length 6 keeps "plain"'s terminating NUL in the data; the URL below is 11 characters plus
  // its NUL, hence 12.
  withHtml.Add(CF_TEXT, std::string("plain", 6));
  withHtml.Add(Registered(L"HTML Format"), HtmlFormat("<b>x</b>"));
  withHtml.Add(Registered(L"UniformResourceLocator"), std::string("http://a.b/", 12));
  DragOnto(H(编辑框), &withHtml);
  // 拖放2 accepts HTML but binds no handler for it; the HTML still suppresses the text event,
  // leaving only the URL.
  ASSERT_EQ(1u, seen.size()) << "no text when the data carries HTML";
  EXPECT_EQ(Seen(拖放2, EventId::UrlDropped, Text("http://a.b/")), seen[0]);

  // HTML arrives in the system code page, before the files.
  seen.clear();
  WriteProperty(kForm, 拖放1, Prop::AcceptHtml, true);
  DataObject htmlAndFiles;
  htmlAndFiles.AddFiles({L"C:\\y.png"});
  htmlAndFiles.Add(Registered(L"HTML Format"), HtmlFormat("\xE8\xA1\xA8\xE6\x83\x85"));  // 表情 in UTF-8
  DragOnto(H(窗口), &htmlAndFiles);
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(EventId::HtmlDropped, std::get<1>(seen[0]));
  EXPECT_NE(std::string::npos, std::get<2>(seen[0]).str().find("<body>表情</body>"));
  EXPECT_EQ(Seen(拖放1, EventId::FilesDropped, Text("C:\\y.png")), seen[1]);
}

// Registration fails for a unit already registered, for a unit that is not a drop target, for a
// window holding another target, and for a null window.
TEST_F(DropTargetTest, RegisteringTwiceOrANonTargetFails) {
  EXPECT_FALSE(RegisterDropWindow(kForm, 拖放1, H(按钮))) << "already registered";
  EXPECT_FALSE(RegisterDropWindow(kForm, 按钮, H(按钮))) << "not a drop target";
  EXPECT_FALSE(RegisterDropWindow(kForm, 拖放3, H(窗口))) << "the window has a target already";
  EXPECT_FALSE(RegisterDropWindow(kForm, 拖放3, nullptr));
  EXPECT_TRUE(RegisterDropWindow(kForm, 拖放3, H(按钮)));
}

// The popup is no part of the form, so only the unload can have freed it; registering it a second
// time after reloading proves the old registration was revoked.
TEST_F(DropTargetTest, UnloadingRevokesTheRegistration) {
  HWND outside = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(RegisterDropWindow(kForm, 拖放3, outside));
  UnloadWindow(kForm, true);
  ASSERT_TRUE(LoadWindow(kForm));
  EXPECT_TRUE(RegisterDropWindow(kForm, 拖放3, outside)) << "the old registration was revoked";
  UnloadWindow(kForm, true);
  DestroyWindow(outside);
}

// HTML fires before files, and the handler unloads the form on that first event, so the files
// event never fires and the drag still ends with no effect.
TEST_F(DropTargetTest, AHandlerMayUnloadTheWindowDuringTheDrop) {
  WriteProperty(kForm, 拖放1, Prop::AcceptHtml, true);
  unloadInHandler = true;
  DataObject data;
  data.AddFiles({L"C:\\y.png"});
  data.Add(Registered(L"HTML Format"), HtmlFormat("x"));
  ole_drag::DragResult r = DragOnto(H(窗口), &data);
  EXPECT_EQ(DROPEFFECT_NONE, r.effect);
  ASSERT_EQ(1u, seen.size()) << "nothing fires after the unit is gone";
  EXPECT_EQ(EventId::HtmlDropped, std::get<1>(seen[0]));
  EXPECT_FALSE(IsWindowLoaded(kForm));
}

}  // namespace
