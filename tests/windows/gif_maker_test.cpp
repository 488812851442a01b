// gif.dll's window, opened from the editor's menu in the test's own process and driven from
// a second thread as a user would: files added through the open dialog and by a drop, a frame made with
// the editor's 截图 and added from the clipboard, a frame moved and its delay changed, the
// animation saved twice to a desktop that already holds a ZanvoGif1.gif.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cross_thread.h"
#include "message_boxes.h"
#include "decode.h"
#include "desktop_state.h"
#include "editor_in_process.h"
#include "editor_process.h"
#include "gbk.h"
#include "gif_encode.h"
#include "ole_drag.h"
#include "test_files.h"
#include "text.h"
#include "test_pictures.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

using test_files::Exists;
using test_files::ReadFileBytes;
using test_files::WriteFileBytes;
using test_pictures::kPng;

// Two frames, blue for 0.3 s then yellow for 0.4 s, 16 x 16.
std::vector<uint8_t> AnimatedGif() {
  std::vector<uint8_t> blue, yellow;
  for (int i = 0; i < 256; ++i) {
    blue.insert(blue.end(), {255, 0, 0, 255});
    yellow.insert(yellow.end(), {0, 255, 255, 255});
  }
  return EncodeGif(16, 16, {{blue.data(), 300}, {yellow.data(), 400}});
}

// ---- The GUI thread's windows, seen from the script's thread ----

using cross_thread::DuringMenuItem;
using cross_thread::FileNameBox;
using cross_thread::Search;
using cross_thread::TextOf;
using cross_thread::Type;
using cross_thread::WaitForWindow;
using cross_thread::WaitUntil;
using editor_process::StatusOf;
using message_boxes::ClassOf;

using cross_thread::Child;
using cross_thread::Click;
using cross_thread::ShowsLabel;

// Drops are made on the GUI thread, where DoDragDrop runs a loop of its own; the script
// asks for one through this window.
struct DropRequest {
  HWND target;
  std::vector<std::wstring> paths;
};

LRESULT CALLBACK DropHelper(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_APP) return DefWindowProcW(h, m, wp, lp);
  const auto* request = reinterpret_cast<const DropRequest*>(lp);
  ole_drag::DataObject data;
  data.AddFiles(request->paths);
  return SUCCEEDED(ole_drag::DragOnto(request->target, &data).hr);
}

HWND MakeDropHelper() {
  WNDCLASSW c{};
  c.lpfnWndProc = DropHelper;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = L"GifMakerTestDrops";
  RegisterClassW(&c);
  return CreateWindowW(c.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
}

class GifMaker : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = test_files::NewTempFolder(L"zanvo_gif_");
    pictures_ = root_ + L"\\图片";
    desktop_ = root_ + L"\\桌面";
    CreateDirectoryW(pictures_.c_str(), nullptr);
    CreateDirectoryW(desktop_.c_str(), nullptr);
    const std::vector<uint8_t> gif = AnimatedGif();
    ready_ = !gif.empty() && WriteFileBytes(pictures_ + L"\\red.png", Bytes(kPng, sizeof kPng).str()) &&
             WriteFileBytes(pictures_ + L"\\anim.gif", Bytes(gif.data(), gif.size()).str()) &&
             WriteFileBytes(desktop_ + L"\\ZanvoGif1.gif", "not ours");
    redirect_ = new desktop_state::DesktopRedirect();
    desktop_state::DesktopRedirect::Set(desktop_);
    loaded_ = LoadEditorInProcess();
  }
  static void TearDownTestSuite() {
    if (IsWindowLoaded(kMainWindow)) UnloadWindow(kMainWindow, true);
    delete redirect_;
    for (const wchar_t* name : {L"ZanvoGif1.gif", L"ZanvoGif2.gif", L"ZanvoGif3.gif", L"ZanvoGif4.gif"})
      DeleteFileW((desktop_ + L"\\" + name).c_str());
    for (const wchar_t* name : {L"red.png", L"anim.gif"}) DeleteFileW((pictures_ + L"\\" + name).c_str());
    SetCurrentDirectoryW(test_files::TempRoot().c_str());
    RemoveDirectoryW(pictures_.c_str());
    RemoveDirectoryW(desktop_.c_str());
    RemoveDirectoryW(root_.c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(ready_);
    ASSERT_TRUE(loaded_);
  }

  static inline std::wstring root_, pictures_, desktop_;
  static inline desktop_state::DesktopRedirect* redirect_ = nullptr;
  static inline bool ready_ = false, loaded_ = false;
};

TEST_F(GifMaker, FramesFromFilesAndTheClipboardMadeIntoAnAnimation) {
  // The editor's canvas shows the red picture; its 截图 is the clipboard frame.
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes(kPng, sizeof kPng));
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 705);
  ProcessEvents();
  const HWND screenshot = H(按钮2);
  const UINT gifItem = MenuItemCommand(菜单Gif制作);
  const DWORD gui = GetCurrentThreadId();
  const HWND dropHelper = MakeDropHelper();
  ASSERT_TRUE(dropHelper);

  const std::string error = DuringMenuItem(H(主窗口), gifItem, [&]() -> std::string {
    HWND win = WaitForWindow(gui, L"", L"Gif制作(测试版)");
    if (!win) return "no window Gif制作(测试版)";
    if (!WaitUntil([&] { return ShowsLabel(win, L"共0帧"); })) return "the window does not start empty";
    HWND addFiles = Child(win, L"Button", L"加入图片"), addClipboard = Child(win, L"Button", L"加入剪贴板图片");
    HWND up = Child(win, L"Button", L"上移"), save = Child(win, L"Button", L"保存"), delay = Child(win, L"Edit");
    if (!addFiles || !addClipboard || !up || !save || !delay) return "a button or the delay box is missing";
    if (TextOf(delay) != L"0.1") return "the delay does not start at 0.1";

    // Two files at once from the open dialog: the PNG and the GIF's two frames.
    PostMessageW(addFiles, BM_CLICK, 0, 0);
    HWND dialog = WaitForWindow(gui, L"#32770", L"加入图片");
    if (!dialog) return "no open dialog 加入图片";
    // The dialog starts in the program's folder: the folder first, then the two names.
    Type(FileNameBox(dialog), pictures_);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    Sleep(500);
    Type(FileNameBox(dialog), L"\"red.png\" \"anim.gif\"");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    if (!WaitUntil([&] { return ShowsLabel(win, L"共3帧，已选第3帧"); }))
      return "the files did not add three frames: " + StatusOf(win).str();
    if (!ShowsLabel(win, L"1  0.1秒") || !ShowsLabel(win, L"2  0.3秒") || !ShowsLabel(win, L"【3】0.4秒"))
      return "the strip does not show the frames' delays";

    // The PNG again, dropped on the window.
    DropRequest drop{win, {pictures_ + L"\\red.png"}};
    DWORD_PTR dropped = 0;
    SendMessageTimeoutW(dropHelper, WM_APP, 0, reinterpret_cast<LPARAM>(&drop), SMTO_NORMAL, cross_thread::kWaitMs,
                        &dropped);
    if (!dropped || !WaitUntil([&] { return ShowsLabel(win, L"共4帧，已选第4帧"); }))
      return "the dropped file was not added: " + StatusOf(win).str();

    // 截图 in the editor, then the clipboard's picture as the fifth frame.
    Click(screenshot);
    if (!desktop_state::ClipboardHasBitmap()) return "截图 left no bitmap";
    Click(addClipboard);
    if (!WaitUntil([&] { return ShowsLabel(win, L"共5帧，已选第5帧"); })) return "the clipboard frame was not added";

    // Moved up before the dropped frame, then shown 0.5 s.
    Click(up);
    if (!ShowsLabel(win, L"共5帧，已选第4帧")) return "上移 did not move the frame";
    Type(delay, L"0.5");
    if (!WaitUntil([&] { return ShowsLabel(win, L"【4】0.5秒"); })) return "the delay did not apply";

    // The preview plays what would be saved.
    Click(Child(win, L"Button", L"预览"));
    if (!WaitUntil([&] { return StatusOf(win) == Text("预览已更新"); })) return "no preview: " + StatusOf(win).str();

    // Saved twice: new names each time, the file already there left alone.
    for (const wchar_t* name : {L"ZanvoGif2.gif", L"ZanvoGif3.gif"}) {
      Click(save);
      if (!WaitUntil([&] { return Exists(desktop_ + L"\\" + name) && StatusOf(win) == Text("已保存至桌面"); }))
        return "not saved as " + FromWide(name).str() + ": " + StatusOf(win).str();
    }
    PostMessageW(win, WM_CLOSE, 0, 0);
    return std::string();
  });
  ASSERT_EQ("", error);

  EXPECT_EQ("not ours", ReadFileBytes(desktop_ + L"\\ZanvoGif1.gif"));
  const std::string saved = ReadFileBytes(desktop_ + L"\\ZanvoGif2.gif");
  EXPECT_EQ(saved, ReadFileBytes(desktop_ + L"\\ZanvoGif3.gif"));
  const Picture p = DecodePicture(Bytes(saved));
  ASSERT_EQ(5u, p.frames.size());
  EXPECT_EQ(16, p.width) << "the first frame's size";
  EXPECT_EQ(16, p.height);
  const int delays[] = {100, 300, 400, 500, 100};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(delays[i], p.frames[i].delay_ms) << i;
  auto colour = [&](int frame) {
    const uint8_t* px = &p.frames[frame].pixels[(8 * 16 + 8) * 4];
    return (px[2] << 16) | (px[1] << 8) | px[0];
  };
  EXPECT_EQ(0xFF0000, colour(0));
  EXPECT_EQ(0x0000FF, colour(1));
  EXPECT_EQ(0xFFFF00, colour(2));
  EXPECT_EQ(0xFF0000, colour(4));
}

// Runs after the test above: the frames stay from one opening to the next.
TEST_F(GifMaker, FramesStayAndCanBeRemovedPlayedOnceAndPaged) {
  const UINT gifItem = MenuItemCommand(菜单Gif制作);
  const DWORD gui = GetCurrentThreadId();
  const std::string error = DuringMenuItem(H(主窗口), gifItem, [&]() -> std::string {
    HWND win = WaitForWindow(gui, L"", L"Gif制作(测试版)");
    if (!win) return "no window Gif制作(测试版)";
    if (!WaitUntil([&] { return ShowsLabel(win, L"共5帧，已选第4帧"); }))
      return "the frames of the last opening are gone";

    // The first frame chosen in the strip and removed; the next one is chosen then.
    HWND first = nullptr;
    for (HWND c = GetWindow(win, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (ClassOf(c) == L"WTPicture" && (!first || [&] {
            RECT a, b;
            GetWindowRect(c, &a);
            GetWindowRect(first, &b);
            return a.top < b.top || (a.top == b.top && a.left < b.left);
          }()))
        first = c;
    if (!first) return "no previews";
    PostMessageW(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(first, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    if (!WaitUntil([&] { return ShowsLabel(win, L"共5帧，已选第1帧"); })) return "a click on the preview chose nothing";
    Click(Child(win, L"Button", L"删除"));
    if (!ShowsLabel(win, L"共4帧，已选第1帧") || !ShowsLabel(win, L"【1】0.3秒"))
      return "删除 did not remove the frame";

    Click(Child(win, L"Button", L"无限循环"));
    Click(Child(win, L"Button", L"保存"));
    if (!WaitUntil([&] { return Exists(desktop_ + L"\\ZanvoGif4.gif") && StatusOf(win) == Text("已保存至桌面"); }))
      return "not saved as ZanvoGif4.gif: " + StatusOf(win).str();

    // Seven frames fill more than the strip: it pages to the chosen one and back.
    for (int i = 0; i < 3; ++i) Click(Child(win, L"Button", L"加入剪贴板图片"));
    if (!WaitUntil([&] { return ShowsLabel(win, L"共7帧，已选第7帧"); })) return "the clipboard frames were not added";
    if (!ShowsLabel(win, L"【7】0.1秒") || ShowsLabel(win, L"1  0.3秒")) return "the strip does not show the 7th frame";
    Click(Child(win, L"Button", L"上一页"));
    if (!ShowsLabel(win, L"1  0.3秒") || ShowsLabel(win, L"【7】0.1秒")) return "上一页 did not show the first frames";
    Click(Child(win, L"Button", L"下一页"));
    if (!ShowsLabel(win, L"【7】0.1秒")) return "下一页 did not show the 7th frame";
    PostMessageW(win, WM_CLOSE, 0, 0);
    return std::string();
  });
  ASSERT_EQ("", error);
  const std::string saved = ReadFileBytes(desktop_ + L"\\ZanvoGif4.gif");
  const Picture p = DecodePicture(Bytes(saved));
  ASSERT_EQ(4u, p.frames.size());
  EXPECT_EQ(300, p.frames[0].delay_ms) << "the blue frame is first now";
  const std::string netscape = "NETSCAPE2.0";
  EXPECT_EQ(saved.end(), std::search(saved.begin(), saved.end(), netscape.begin(), netscape.end()))
      << "played once: no loop block";
}

}  // namespace
