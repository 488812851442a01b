// The three picture sources in the running main window: the open dialog and the
// network-picture window answered from a second thread as a user would answer them,
// files dropped through real OLE drags, and pictures from the test HTTP server.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <dlgs.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

#include "cross_thread.h"
#include "message_boxes.h"
#include "editor_in_process.h"
#include "main_window_views.h"
#include "gbk.h"
#include "ole_drag.h"
#include "program.h"
#include "temp_folder.h"
#include "test_http_server.h"
#include "text.h"
#include "test_pictures.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

using test_pictures::kPng;
// Text saved under a .png name. It is always written and compared without its terminating NUL
// (sizeof - 1), so the canvas must hold exactly these bytes.
const char kNotAPicture[] = "这不是图片\r\n";

Bytes Png() { return Bytes(kPng, sizeof kPng); }

// ---- The main window, seen from the GUI thread ----

int Width() { return MainWidth(); }
Text Caption() { return MainCaption(); }

// The items under 文件 › 加入图片: 0 本地图片, 1 网络图片.
UINT AddPictureItem(int index) {
  // The first menu of the bar (文件), then its first item's submenu (加入图片). GetMenuItemID turns an
  // item's position into the command id that DuringMenuItem uses.
  HMENU add = GetSubMenu(GetSubMenu(GetMenu(H(主窗口)), 0), 0);
  return GetMenuItemID(add, index);
}

// ---- The GUI thread's windows, seen from the second thread ----

using cross_thread::DuringMenuItem;
using cross_thread::FileNameBox;
using cross_thread::TextOf;
using cross_thread::Type;
using cross_thread::WaitForWindow;
using cross_thread::WaitUntil;
using message_boxes::ClassOf;

// EnumChildWindows callback: appends the text of each Static child with non-empty text to the
// vector passed in lp, so a message box's wording can be compared as a list. It returns TRUE so
// that enumeration goes on over every child.
BOOL CALLBACK CollectStatic(HWND h, LPARAM lp) {
  if (ClassOf(h) == L"Static" && !TextOf(h).empty())
    reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(TextOf(h));
  return TRUE;
}

// ---- Answering the open dialog ----

struct DialogSeen {
  std::wstring fileNameBox;
  // Starts true, so the test's EXPECT_FALSE fails unless the dialog was actually found and its
  // check box was seen hidden.
  bool readOnlyShown = true;
};

// TypeAndOpen types a path and presses OK; Open presses OK on whatever the dialog proposes; Cancel
// presses Cancel; Close sends WM_CLOSE as the title-bar button would.
enum class Answer { TypeAndOpen, Open, Cancel, Close };

// Runs on the second thread while the GUI thread is inside the menu command. An empty string means
// success; any other string names the failure, and the callers assert against it.
std::string AnswerOpenDialog(DWORD gui, Answer answer, const std::wstring& path, DialogSeen* seen) {
  HWND dialog = WaitForWindow(gui, L"#32770", L"打开-选择一个图片");
  if (!dialog) return "no open dialog titled 打开-选择一个图片";
  HWND box = FileNameBox(dialog);
  if (!box) return "the dialog has no file-name box";
  seen->fileNameBox = TextOf(box);
  // chx1 from dlgs.h is the common dialog's read-only check box. It counts as shown only when it
  // exists and is visible.
  HWND readOnly = GetDlgItem(dialog, chx1);
  seen->readOnlyShown = readOnly && IsWindowVisible(readOnly);
  switch (answer) {
    // Falls through, so the typed path is confirmed by the same OK as Answer::Open.
    case Answer::TypeAndOpen: Type(box, path); [[fallthrough]];
    case Answer::Open:
      // Posted rather than sent, so this thread never blocks on the dialog's thread. The lParam
      // carries the button's handle, as a real click would.
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      break;
    case Answer::Cancel:
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      break;
    case Answer::Close: PostMessageW(dialog, WM_CLOSE, 0, 0); break;
  }
  // The answer only counts once the dialog has really gone; the checks that follow rely on the GUI
  // thread having handled the choice.
  if (!WaitUntil([&] { return !IsWindow(dialog); })) return "the open dialog stayed open";
  return std::string();
}

// ---- Answering the network-picture window ----

struct NetworkSeen {
  // A text the box never holds by itself, so an expected empty start fails when the window was
  // never reached.
  std::wstring addressAtStart = L"(not seen)";
  RECT rect{};
  bool mainDisabled = false;
  std::wstring messageTitle;
  std::vector<std::wstring> messageTexts;
  bool stayedAfterMessage = false;
};

// Types each address in turn and presses "加入"; an empty one must bring up the message,
// which is answered with OK. An empty list leaves with Esc instead.
std::string AnswerNetworkWindow(DWORD gui, HWND main, const std::vector<std::wstring>& addresses, NetworkSeen* seen) {
  HWND window = WaitForWindow(gui, L"WTWindow", L"载入网络图片");
  if (!window) return "no window titled 载入网络图片";
  HWND box = FindWindowExW(window, nullptr, L"Edit", nullptr);
  HWND add = FindWindowExW(window, nullptr, L"Button", L"加入");
  if (!box || !add) return "the window lacks its edit box or its 加入 button";
  seen->addressAtStart = TextOf(box);
  GetWindowRect(window, &seen->rect);
  // Polled rather than read once, so a main window that is disabled just after the network window
  // appears still counts as modal.
  seen->mainDisabled = WaitUntil([&] { return !IsWindowEnabled(main); });
  if (addresses.empty()) {
    // Esc is posted as a key press and a key release; the release's lParam 0xC0000001 is a repeat
    // count of 1 with the previous-state and transition bits set.
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(box, WM_KEYUP, VK_ESCAPE, 0xC0000001);
  }
  for (const std::wstring& address : addresses) {
    Type(box, address);
    PostMessageW(add, BM_CLICK, 0, 0);
    // Pressing 加入 on a non-empty address ends the list, so later entries are never typed. Only an
    // empty address leads to the message box. With {L"", L"   "}, the empty one brings up the
    // message and the three spaces end the loop.
    if (!address.empty()) break;
    HWND message = WaitForWindow(gui, L"#32770", L"信息：");
    if (!message) return "no message box for the empty address";
    seen->messageTitle = TextOf(message);
    EnumChildWindows(message, CollectStatic, reinterpret_cast<LPARAM>(&seen->messageTexts));
    PostMessageW(message, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(message, IDOK)));
    if (!WaitUntil([&] { return !IsWindow(message); })) return "the message box stayed open";
    Sleep(200);  // gives a wrongly closing window the time to go
    seen->stayedAfterMessage = IsWindow(window) && IsWindowVisible(window);
  }
  // Every path ends with the window closing by itself: after a non-empty address or after Esc.
  if (!WaitUntil([&] { return !IsWindow(window); })) return "the network-picture window stayed open";
  return std::string();
}

// ---- Files for the sources ----

bool WriteBytes(const std::wstring& path, const void* data, DWORD size) {
  // CREATE_ALWAYS truncates a file left from an earlier run; a write that stops short counts as a
  // failure.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(f, data, size, &written, nullptr) && written == size;
  CloseHandle(f);
  return ok;
}

class Sources : public testing::Test {
 protected:
  // Runs once for the whole suite. The folder name holds a space and Chinese characters, and
  // served.jpg sits in root_ so a server started on root_ can serve it. Failures are only recorded
  // here and asserted in SetUp, so each test reports them.
  static void SetUpTestSuite() {
    root_ = test_files::NewTempFolder(L"zanvo_sources_");
    folder_ = root_ + L"\\图片 甲";
    CreateDirectoryW(folder_.c_str(), nullptr);
    CreateDirectoryW(Sub(L"文件夹").c_str(), nullptr);
    filesReady_ = WriteBytes(Sub(L"picture.jpg"), kPng, sizeof kPng) &&
                  WriteBytes(Sub(L"文本.png"), kNotAPicture, sizeof kNotAPicture - 1) &&
                  WriteBytes(root_ + L"\\served.jpg", kPng, sizeof kPng);

    loaded_ = LoadEditorInProcess();
  }
  static void TearDownTestSuite() {
    if (IsWindowLoaded(kMainWindow)) UnloadWindow(kMainWindow, true);
    // The open dialog may have made the picture folder the current folder.
    SetCurrentDirectoryW(root_.c_str());
    for (const wchar_t* name : {L"picture.jpg", L"文本.png"}) DeleteFileW(Sub(name).c_str());
    DeleteFileW((root_ + L"\\served.jpg").c_str());
    RemoveDirectoryW(Sub(L"文件夹").c_str());
    RemoveDirectoryW(folder_.c_str());
    // Moves the current folder off root_ before removing it, since a process's current directory
    // cannot be removed.
    SetCurrentDirectoryW(test_files::TempRoot().c_str());
    RemoveDirectoryW(root_.c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(filesReady_);
    ASSERT_TRUE(loaded_);
    // Brings the main window forward so the menu commands and dialogs of each test start from it.
    SetForegroundWindow(H(主窗口));
    ProcessEvents();
  }

  static std::wstring Sub(const std::wstring& name) { return folder_ + L"\\" + name; }

  static inline std::wstring root_, folder_;
  static inline bool filesReady_ = false, loaded_ = false;
};

TEST_F(Sources, OpenDialogDrivenLikeAUser) {
  const DWORD gui = GetCurrentThreadId();
  const UINT local = AddPictureItem(0);
  DialogSeen seen;

  // Cancelled before any choice: nothing changes.
  ASSERT_EQ("", DuringMenuItem(H(主窗口), local, [&] { return AnswerOpenDialog(gui, Answer::Cancel, L"", &seen); }));
  EXPECT_EQ(L"", seen.fileNameBox);
  EXPECT_FALSE(seen.readOnlyShown) << "the read-only check box is hidden";
  // The untouched window: caption Zanvo, width 270, no picture and no chosen path.
  EXPECT_EQ(Text("Zanvo"), Caption());
  EXPECT_EQ(270, Width());
  EXPECT_TRUE(CanvasPicture().empty());
  EXPECT_TRUE(ChosenPicturePath().empty());

  // A .jpg holding a PNG: its bytes reach the canvas unchanged.
  const Text picture = FromWide(Sub(L"picture.jpg"));
  ASSERT_EQ("", DuringMenuItem(H(主窗口), local,
                               [&] { return AnswerOpenDialog(gui, Answer::TypeAndOpen, Sub(L"picture.jpg"), &seen); }));
  EXPECT_EQ(JoinText("本地图片：", picture), Caption());
  // Loading a picture widens the window from 270 to 705.
  EXPECT_EQ(705, Width());
  EXPECT_EQ(Png(), CanvasPicture());
  EXPECT_TRUE(CanvasShowsRed()) << "shown as PNG";
  EXPECT_EQ(ToBytes(picture), ChosenPicturePath());
  EXPECT_EQ(picture, ReadText(kMainWindow, 通用对话框1, Prop::FileName));

  // The second opening starts with the previous choice; a text file named .png.
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 270);
  const Text text = FromWide(Sub(L"文本.png"));
  ASSERT_EQ("", DuringMenuItem(H(主窗口), local,
                               [&] { return AnswerOpenDialog(gui, Answer::TypeAndOpen, Sub(L"文本.png"), &seen); }));
  // The dialog may show either the bare name or the full path of the previous choice; both are
  // accepted.
  EXPECT_TRUE(seen.fileNameBox == L"picture.jpg" || seen.fileNameBox == Sub(L"picture.jpg")) << seen.fileNameBox;
  EXPECT_EQ(JoinText("本地图片：", text), Caption());
  EXPECT_EQ(705, Width());
  EXPECT_EQ(Bytes(kNotAPicture, sizeof kNotAPicture - 1), CanvasPicture());
  EXPECT_FALSE(CanvasShowsRed()) << "no picture";
  EXPECT_EQ(ToBytes(text), ChosenPicturePath());

  // Opened without typing: the dialog was in the previous folder with the previous name.
  ASSERT_EQ("", DuringMenuItem(H(主窗口), local, [&] { return AnswerOpenDialog(gui, Answer::Open, L"", &seen); }));
  EXPECT_TRUE(seen.fileNameBox == L"文本.png" || seen.fileNameBox == Sub(L"文本.png")) << seen.fileNameBox;
  EXPECT_EQ(text, ReadText(kMainWindow, 通用对话框1, Prop::FileName));
  EXPECT_EQ(JoinText("本地图片：", text), Caption());

  // Cancelled or closed after a choice: still nothing changes.
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Png());
  // The canvas and width are set to known values first, so any change made by a cancelled or
  // closed dialog would show.
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 300);
  for (Answer answer : {Answer::Cancel, Answer::Close}) {
    ASSERT_EQ("", DuringMenuItem(H(主窗口), local, [&] { return AnswerOpenDialog(gui, answer, L"", &seen); }));
    EXPECT_EQ(JoinText("本地图片：", text), Caption());
    EXPECT_EQ(300, Width());
    EXPECT_EQ(Png(), CanvasPicture());
    EXPECT_EQ(ToBytes(text), ChosenPicturePath());
    EXPECT_EQ(text, ReadText(kMainWindow, 通用对话框1, Prop::FileName));
  }
}

TEST_F(Sources, FilesDroppedAnywhereOnTheWindow) {
  // `cleared` is empty: several files or a folder leave the canvas empty, yet the caption lists
  // what was dropped.
  const Bytes text(kNotAPicture, sizeof kNotAPicture - 1), cleared;
  struct Case {
    int unit;  // where the drop lands
    std::vector<std::wstring> paths;
    std::wstring caption;  // what follows "本地图片："
    Bytes canvas;
  } cases[] = {
      {图片框1, {Sub(L"picture.jpg")}, Sub(L"picture.jpg"), Png()},
      {状态条1,
       {Sub(L"picture.jpg"), Sub(L"文本.png")},
       Sub(L"picture.jpg") + L"\r\n" + Sub(L"文本.png") + L"\r\n",
       cleared},
      {主窗口, {Sub(L"文件夹")}, Sub(L"文件夹"), cleared},
      {图片框1, {Sub(L"文本.png")}, Sub(L"文本.png"), text},
  };
  // A path that no drop produces, to show that a drop never writes the dialog's path.
  const Bytes chosen = ToBytes("D:\\before.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(FromWide(c.caption).str());
    WriteProperty(kMainWindow, 主窗口, Prop::Width, 270);
    WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes("old", 3));
    ChosenPicturePath() = chosen;
    ole_drag::DataObject data;
    data.AddFiles(c.paths);
    ole_drag::DragResult r = ole_drag::DragOnto(H(c.unit), &data);
    // The drop is handled, yet the source is told nothing was done, so it does not move or delete
    // the files.
    EXPECT_EQ(DROPEFFECT_NONE, r.effect) << "the source is told nothing was done";
    EXPECT_EQ(JoinText("本地图片：", FromWide(c.caption)), Caption());
    EXPECT_EQ(690, Width());
    EXPECT_EQ(c.canvas, CanvasPicture());
    EXPECT_EQ(c.canvas == Png(), CanvasShowsRed());
    EXPECT_EQ(chosen, ChosenPicturePath()) << "a drop leaves the dialog's path alone";
  }
  // Resets the shared path so that later tests start without a choice.
  ChosenPicturePath() = Bytes();
}

TEST_F(Sources, NetworkPictureWindow) {
  test_http::Server server;
  ASSERT_EQ("", server.Start(root_));
  const DWORD gui = GetCurrentThreadId();
  const UINT network = AddPictureItem(1);
  const HWND main = H(主窗口);

  // Empty: the message, and the window stays; three spaces: fetched, failed, closed.
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Png());
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 270);
  NetworkSeen seen;
  ASSERT_EQ("", DuringMenuItem(H(主窗口), network, [&] {
              return AnswerNetworkWindow(gui, main, {L"", L"   "}, &seen);
            }));
  EXPECT_EQ(L"", seen.addressAtStart);
  // The network window is expected to be 359 × 141.
  EXPECT_EQ(359, seen.rect.right - seen.rect.left);
  EXPECT_EQ(141, seen.rect.bottom - seen.rect.top);
  // Centred horizontally: on a screen 1024 pixels wide this gives (1024 - 359) / 2 = 332.
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 359) / 2, seen.rect.left) << "centred";
  EXPECT_TRUE(seen.mainDisabled) << "modal";
  EXPECT_EQ(L"信息：", seen.messageTitle);
  EXPECT_EQ(std::vector<std::wstring>{L"不能为空！"}, seen.messageTexts);
  EXPECT_TRUE(seen.stayedAfterMessage);
  EXPECT_FALSE(IsWindowLoaded(kNetworkWindow));
  // The three spaces were fetched as an address and failed; the canvas is emptied and the caption
  // keeps the spaces untrimmed.
  EXPECT_TRUE(CanvasPicture().empty()) << "the failed fetch cleared the canvas";
  EXPECT_EQ(Text("网络图片：   "), Caption());
  EXPECT_EQ(705, Width());
  EXPECT_TRUE(IsWindowEnabled(main));

  // The server's picture; the window is made anew, so its box is empty again.
  const std::string url = server.Url("/file/served.jpg");
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 270);
  NetworkSeen second;
  ASSERT_EQ("", DuringMenuItem(H(主窗口), network,
                               [&] { return AnswerNetworkWindow(gui, main, {test_http::Widen(url)}, &second); }));
  EXPECT_EQ(L"", second.addressAtStart);
  EXPECT_EQ(Png(), CanvasPicture());
  EXPECT_TRUE(CanvasShowsRed());
  EXPECT_EQ(JoinText("网络图片：", Text(url)), Caption());
  EXPECT_EQ(705, Width());

  // Esc closes it without touching the main window.
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 300);
  NetworkSeen third;
  // An empty address list makes AnswerNetworkWindow leave with Esc.
  ASSERT_EQ("", DuringMenuItem(H(主窗口), network, [&] { return AnswerNetworkWindow(gui, main, {}, &third); }));
  EXPECT_EQ(Png(), CanvasPicture());
  EXPECT_EQ(JoinText("网络图片：", Text(url)), Caption());
  EXPECT_EQ(300, Width());
  EXPECT_TRUE(IsWindowEnabled(main));

  server.Stop();
}

// A picture that trickles in: both windows answer meanwhile, a second "加入" starts no
// second fetch, and the picture still arrives and shows, also when its window was closed
// before it came.
TEST_F(Sources, NetworkPictureFromASlowServer) {
  test_http::Server server;
  ASSERT_EQ("", server.Start(root_));
  const DWORD gui = GetCurrentThreadId();
  const UINT network = AddPictureItem(1);
  const HWND main = H(主窗口);
  struct Case {
    const char* what;
    bool closeWindow;
  };
  const Case cases[] = {{"the window left open", false}, {"the window closed meanwhile", true}};
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A query of its own per case, so the log tells the cases' requests apart.
    const std::string path = "/trickle/served.jpg?piece=8&pause=600&case=" + std::to_string(++serial);
    const std::string url = server.Url(path);
    WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
    WriteProperty(kMainWindow, 主窗口, Prop::Width, 270);
    std::string requestsDuringFetch;
    ASSERT_EQ(
        "", DuringMenuItem(main, network, [&]() -> std::string {
          HWND window = WaitForWindow(gui, L"WTWindow", L"载入网络图片");
          if (!window) return "no window titled 载入网络图片";
          HWND box = FindWindowExW(window, nullptr, L"Edit", nullptr);
          HWND add = FindWindowExW(window, nullptr, L"Button", L"加入");
          Type(box, test_http::Widen(url));
          PostMessageW(add, BM_CLICK, 0, 0);
          // Waits until the server has seen exactly one request for this path; the probes below
          // then run while the body is still arriving.
          if (!WaitUntil([&] { return server.Requests(path) == 1; })) return "the fetch never started";
          // Five rounds of WM_GETTEXT to both windows, each with a 5-second timeout; a GUI thread
          // blocked by the fetch would fail to answer.
          for (int probe = 0; probe < 5; ++probe) {
            for (HWND h : {main, window}) {
              wchar_t text[64] = {};
              DWORD_PTR done = 0;
              if (!SendMessageTimeoutW(h, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &done))
                return "a window did not answer while the picture was on its way";
            }
          }
          PostMessageW(add, BM_CLICK, 0, 0);
          // If the window is already gone, the picture arrived too early for the probes to show
          // anything.
          if (!IsWindow(window)) return "the picture arrived before the probes were done";
          // In the closing case the window goes before the picture arrives, and the picture must
          // still reach the canvas.
          if (c.closeWindow) PostMessageW(window, WM_CLOSE, 0, 0);
          if (!WaitUntil([&] { return !IsWindow(window); })) return "the network-picture window stayed open";
          return std::string();
        }));
    EXPECT_EQ(1, server.Requests(path)) << "a second 加入 fetched again";
    EXPECT_EQ(Png(), CanvasPicture());
    EXPECT_TRUE(CanvasShowsRed());
    EXPECT_EQ(JoinText("网络图片：", Text(url)), Caption());
    EXPECT_EQ(705, Width());
    EXPECT_TRUE(IsWindowEnabled(main));
  }
  server.Stop();
}

}  // namespace
