// The main window as a user works it, in the test's own process: a file dropped while the
// welcome text still shows, "关闭" after a picture, and Enter in the edit boxes. Files are
// dropped through real OLE drags and keys go through the runtime's message loop.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decode_fixtures.h"
#include "desktop_state.h"
#include "editor_in_process.h"
#include "editor_process.h"
#include "files.h"
#include "gbk.h"
#include "key_presses.h"
#include "main_window_views.h"
#include "ole_drag.h"
#include "program.h"
#include "temp_folder.h"
#include "text.h"
#include "text_printing.h"

using namespace zanvo;
using namespace zanvo::editor;
using namespace zanvo::fixtures;

namespace {

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
const int kSide = 250;  // the canvas's size as the window starts

Indexed Filled(Rgba colour) { return Indexed{kSide, kSide, std::vector<uint8_t>(kSide * kSide, 0), {colour}}; }

Bytes B(const ByteVec& v) { return Bytes(v.data(), v.size()); }

// A red picture as large as the canvas, and an animation that turns it blue and back
// every tenth of a second.
Bytes RedPng() { return B(MakePng(Filled({255, 0, 0}), PngKind::kRgb)); }
Bytes BlinkingGif() {
  return B(MakeGif(kSide, kSide, {{255, 0, 0}, {0, 0, 255}},
                   {{.image = Filled({255, 0, 0}), .delay_cs = 10}, {.image = Filled({0, 0, 255}), .delay_cs = 10}}));
}

// Pictures in a folder of the test's own, named as a user might name them.
class PictureFiles {
 public:
  PictureFiles() {
    folder_ = test_files::NewTempFolder(L"zanvo_use_");
    ready_ = WriteWholeFile(FromWide(Png()), RedPng()) && WriteWholeFile(FromWide(Gif()), BlinkingGif());
  }
  ~PictureFiles() {
    DeleteFileW(Png().c_str());
    DeleteFileW(Gif().c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  bool ready() const { return ready_; }
  std::wstring Png() const { return folder_ + L"\\红色 图片.png"; }
  std::wstring Gif() const { return folder_ + L"\\闪烁.gif"; }

 private:
  std::wstring folder_;
  bool ready_ = false;
};

ole_drag::DragResult DropFile(const std::wstring& path) {
  ole_drag::DataObject data;
  data.AddFiles({path});
  return ole_drag::DragOnto(H(图片框1), &data);
}

// Runs events until `done` holds (bounded, generous).
template <class F>
bool WaitFor(F done, int ms = 15000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(ms);) {
    if (done()) return true;
    DelayWithEvents(20);
  }
  return done();
}

// ---- A drop during the welcome ----

// What the drop left, seen inside the created handler's welcome delay.
struct WelcomeDrop {
  std::wstring file;
  bool done = false;
  Text statusAfter;
  DWORD effect = 0xFFFF;
  int widthAfter = 0;
  Text captionAfter;
  int redAfter = 0;
};
WelcomeDrop welcome;

// Ticks from before the load; the first tick that finds the welcome text showing drags
// the file onto the canvas, inside the delay (nothing ends the delay while it drags).
void CALLBACK DropDuringWelcome(HWND, UINT, UINT_PTR id, DWORD) {
  if (!IsWindowLoaded(kMainWindow) || StatusText() != Text("欢迎使用")) return;
  KillTimer(nullptr, id);
  ole_drag::DragResult r = DropFile(welcome.file);
  welcome.done = true;
  welcome.effect = r.effect;
  welcome.statusAfter = StatusText();
  welcome.widthAfter = MainWidth();
  welcome.captionAfter = MainCaption();
  welcome.redAfter = ShootCanvas().Count(kRed);
}

TEST(WelcomeDelay, FileDroppedWhileTheWelcomeShowsIsShownAtOnceAndStays) {
  PictureFiles files;
  ASSERT_TRUE(files.ready());
  ASSERT_FALSE(IsWindowLoaded(kMainWindow));
  welcome = WelcomeDrop();
  welcome.file = files.Png();
  UINT_PTR timer = SetTimer(nullptr, 0, 10, DropDuringWelcome);
  ASSERT_NE(0u, timer);
  bool loaded = LoadEditorInProcess();
  KillTimer(nullptr, timer);
  ASSERT_TRUE(loaded);

  const Text caption = JoinText("本地图片：", FromWide(files.Png()));
  ASSERT_TRUE(welcome.done) << "no tick came while the welcome showed";
  EXPECT_EQ(Text("欢迎使用"), welcome.statusAfter) << "the drop was handled inside the welcome";
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), welcome.effect) << "the source is told nothing was done";
  EXPECT_EQ(690, welcome.widthAfter);
  EXPECT_EQ(caption, welcome.captionAfter);
  EXPECT_EQ(kSide * kSide, welcome.redAfter) << "the canvas showed the picture at once";

  // The rest of start-up runs as usual and undoes nothing of the drop.
  EXPECT_EQ(Text("可将图片文件拖动至本窗口"), StatusText());
  EXPECT_EQ(690, MainWidth());
  EXPECT_EQ(caption, MainCaption());
  EXPECT_EQ(RedPng(), ReadBytes(kMainWindow, 图片框1, Prop::Picture));
  EXPECT_EQ(kSide * kSide, ShootCanvas().Count(kRed));
  EXPECT_FALSE(IsWindowVisible(H(wb2)));
  EXPECT_FALSE(IsWindowVisible(H(wb3)));
  UnloadWindow(kMainWindow, true);
}

// ---- The loaded window in use ----

class MainWindowInUse : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new PictureFiles;
    loaded_ = LoadEditorInProcess();
  }
  static void TearDownTestSuite() {
    if (IsWindowLoaded(kMainWindow)) UnloadWindow(kMainWindow, true);
    delete files_;
    files_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(files_->ready());
    ASSERT_TRUE(loaded_);
    SetForegroundWindow(H(主窗口));
    ProcessEvents();
  }

  static inline PictureFiles* files_ = nullptr;
  static inline bool loaded_ = false;
};

int Background() { return ShootCanvas().Count(GetSysColor(COLOR_BTNFACE)); }

// "关闭" takes the picture away whatever it was, an animation included, and leaves the
// window as it starts; the window itself stays.
TEST_F(MainWindowInUse, CloseItemNarrowsTheWindowAndLeavesAnEmptyCanvas) {
  struct Case {
    const char* what;
    std::wstring file;  // dropped first; none: nothing was open
    COLORREF waitFor;   // a colour the canvas shows before "关闭"
  };
  const Case cases[] = {
      {"nothing open", L"", 0},
      {"a picture", files_->Png(), kRed},
      {"an animation, once it has turned blue", files_->Gif(), kBlue},
      {"the picture again after an animation", files_->Png(), kRed},
  };
  const UINT close = editor_process::MenuCommand(H(主窗口), "关闭");
  ASSERT_NE(0u, close);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.file.empty()) {
      DropFile(c.file);
      ASSERT_EQ(690, MainWidth());
      ASSERT_EQ(JoinText("本地图片：", FromWide(c.file)), MainCaption());
      ASSERT_TRUE(WaitFor([&] { return ShootCanvas().Count(c.waitFor) == kSide * kSide; }));
    }

    PostMessageW(H(主窗口), WM_COMMAND, close, 0);
    ProcessEvents();
    ASSERT_TRUE(IsWindowLoaded(kMainWindow)) << "the close item closes the picture, not the window";
    EXPECT_EQ(270, MainWidth());
    EXPECT_EQ(Text("Zanvo"), MainCaption());
    EXPECT_TRUE(ReadBytes(kMainWindow, 图片框1, Prop::Picture).empty());
    EXPECT_EQ(kSide * kSide, Background()) << "no picture on the canvas";
    // An animation that went on would paint its next frame within a tenth of a second.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 1000;) {
      DelayWithEvents(20);
      if (Background() != kSide * kSide) {
        ADD_FAILURE() << "the canvas painted a picture again after the close item";
        break;
      }
    }
  }
}

// The status texts in the order they showed, watched from a timer that ticks while a
// handler waits in its delay.
std::vector<Text> statusSeen;
void CALLBACK WatchStatus(HWND, UINT, UINT_PTR, DWORD) {
  Text now = StatusText();
  if (statusSeen.empty() || statusSeen.back() != now) statusSeen.push_back(now);
}

// Enter in a one-line box clicks the default button "截图": the canvas goes to the
// clipboard and the status says so; the box keeps its content and the focus.
TEST_F(MainWindowInUse, EnterInTheSizeBoxesClicksScreenshot) {
  for (int box : {x, y}) {
    SCOPED_TRACE(box == x ? "x" : "y");
    ASSERT_TRUE(desktop_state::PutClipboardText(L"before"));
    const Text content = ReadText(kMainWindow, box, Prop::Content);
    SetFocus(H(box));
    ASSERT_EQ(H(box), GetFocus());
    statusSeen.clear();
    UINT_PTR timer = SetTimer(nullptr, 0, 20, WatchStatus);
    key_presses::Press(H(box), VK_RETURN);
    KillTimer(nullptr, timer);

    EXPECT_NE(statusSeen.end(), std::find(statusSeen.begin(), statusSeen.end(), Text("已复制到粘贴板")))
        << "the default button (screenshot) was not clicked";
    EXPECT_EQ(Text(""), StatusText()) << "the message went after its three seconds";
    EXPECT_TRUE(desktop_state::ClipboardHasBitmap());
    EXPECT_EQ(L"", desktop_state::ClipboardText());
    EXPECT_EQ(content, ReadText(kMainWindow, box, Prop::Content));
    EXPECT_EQ(H(box), GetFocus());
  }
}

// Enter in a multi-line box starts a new line there ("回车可转行") and clicks nothing; a
// caption follows its box, line break included. The signature box refuses the line
// break when its 16 bytes have no room for it, and still clicks nothing.
TEST_F(MainWindowInUse, EnterInMultiLineBoxesMakesANewLineInstead) {
  // The signature box takes input only while its check box is on (the timer's next tick).
  SendMessageW(H(选择框1), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([] { return IsWindowEnabled(H(banquan)) != 0; }));

  struct Case {
    const char* what;
    int box;
    int overlay;  // the caption that follows it, or -1
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"caption box 1", 编辑框1, wb1, "第一行", "第一行\r\n"},
      {"caption box 2, empty", 编辑框2, wb2, "", "\r\n"},
      {"caption box 3, two lines", 编辑框3, wb3, "上\r\n下", "上\r\n下\r\n"},
      {"signature", banquan, -1, "ZanvoV1.3出品", "ZanvoV1.3出品\r\n"},
      {"signature, 15 of 16 bytes", banquan, -1, "ZanvoV1.3出品12", "ZanvoV1.3出品12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteProperty(kMainWindow, c.box, Prop::Content, Text(c.before));
    int end = GetWindowTextLengthW(H(c.box));
    SendMessageW(H(c.box), EM_SETSEL, end, end);
    ASSERT_TRUE(desktop_state::PutClipboardText(L"before"));
    const Text status = StatusText();
    SetFocus(H(c.box));
    ASSERT_EQ(H(c.box), GetFocus());

    key_presses::Press(H(c.box), VK_RETURN);

    EXPECT_EQ(Text(c.after), ReadText(kMainWindow, c.box, Prop::Content));
    if (c.overlay >= 0) { EXPECT_EQ(Text(c.after), ReadText(kMainWindow, c.overlay, Prop::Caption)); }
    EXPECT_EQ(L"before", desktop_state::ClipboardText()) << "the default button (screenshot) was clicked";
    EXPECT_EQ(status, StatusText());
    EXPECT_EQ(H(c.box), GetFocus());
  }

  for (int box : {编辑框1, 编辑框2, 编辑框3}) WriteProperty(kMainWindow, box, Prop::Content, Text());
  WriteProperty(kMainWindow, banquan, Prop::Content, Text("ZanvoV1.3出品"));
  SendMessageW(H(选择框1), BM_CLICK, 0, 0);
  WaitFor([] { return !IsWindowEnabled(H(banquan)); });
}

}  // namespace
