// zanvo.exe installed in a folder whose name GBK cannot write ("Zoë Ørsted", as a user
// name with letters of another language makes it), with the desktop beside it and
// pictures named with an emoji, driven from outside as a user would: every file is read
// and written under exactly its name, and nothing lands under the look-alike name a
// best-fit conversion would make of it.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cross_thread.h"
#include "decode.h"
#include "desktop_state.h"
#include "editor_process.h"
#include "editor_windows.h"
#include "encode.h"
#include "ole_drag.h"
#include "test_files.h"
#include "test_pictures.h"

using namespace zanvo;

namespace {

using cross_thread::Child;
using cross_thread::FileNameBox;
using cross_thread::ShowsLabel;
using cross_thread::Type;
using cross_thread::WaitForWindow;
using cross_thread::WaitUntil;
using editor_process::BuildPath;
using editor_process::RunningEditor;
using editor_process::StatusOf;
using test_files::Exists;
using test_files::FilesIn;
using test_files::ReadFileBytes;
using test_files::WriteFileBytes;

const wchar_t kHome[] = L"Zo\u00EB \u00D8rsted";

// The name as code page 936 writes it with best fit and reads it back: what a careless
// conversion would create or look for. Empty when that is no usable name.
std::wstring LookAlike(const std::wstring& name) {
  char bytes[MAX_PATH * 2] = {};
  wchar_t back[MAX_PATH] = {};
  WideCharToMultiByte(936, 0, name.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
  MultiByteToWideChar(936, 0, bytes, -1, back, MAX_PATH);
  const std::wstring lookAlike = back;
  return lookAlike == name || lookAlike.find(L'?') != std::wstring::npos ? std::wstring() : lookAlike;
}

// A 16 x 16 picture of one colour (B, G, R).
std::string PngOf(uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {b, g, r, 255});
  const std::vector<uint8_t> png = EncodePng({pixels.data(), 16, 16});
  return std::string(png.begin(), png.end());
}

// The colour at (8, 8) of a saved picture, 0xRRGGBB, or -1 when it is no picture.
long ColourInside(const std::string& file) {
  const Picture p = DecodePicture(Bytes(file));
  if (p.empty() || p.width < 9 || p.height < 9) return -1;
  const uint8_t* px = &p.frames[0].pixels[(8 * static_cast<size_t>(p.width) + 8) * 4];
  return px[2] << 16 | px[1] << 8 | px[0];
}

// Within what JPEG's rounding does to a flat colour.
bool Near(long colour, long want) {
  if (colour < 0) return false;
  for (int shift : {0, 8, 16})
    if (std::abs(((colour >> shift) & 0xFF) - ((want >> shift) & 0xFF)) > 24) return false;
  return true;
}

class PathsOutsideGbk : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    root_ = test_files::FreshTempFolder(L"zanvo_paths_");
    home_ = root_ + L"\\" + kHome;
    install_ = home_ + L"\\Zanvo";
    desktop_ = home_ + L"\\Desktop";
    pictures_ = home_ + L"\\Pictures";
    red_ = pictures_ + L"\\\U0001F600.png";
    blue_ = pictures_ + L"\\\U0001F60E 蓝.png";
    for (const std::wstring& f : {home_, install_, desktop_, pictures_}) CreateDirectoryW(f.c_str(), nullptr);
    // The look-alike folders exist, so a write meant for the real ones would succeed there.
    const std::wstring lookAlike = LookAlike(kHome);
    if (!lookAlike.empty()) {
      lookAlike_ = root_ + L"\\" + lookAlike;
      for (const wchar_t* sub : {L"", L"\\Zanvo", L"\\Desktop", L"\\Pictures"})
        CreateDirectoryW((lookAlike_ + sub).c_str(), nullptr);
    }
    const std::wstring companions = BuildPath(ZANVO_COMPANION_DIR);
    ready_ = CopyFileW(BuildPath(ZANVO_EXE).c_str(), (install_ + L"\\zanvo.exe").c_str(), FALSE) &&
             CopyFileW((companions + L"\\herald.dll").c_str(), (install_ + L"\\herald.dll").c_str(), FALSE) &&
             CopyFileW((companions + L"\\gif.dll").c_str(), (install_ + L"\\gif.dll").c_str(), FALSE) &&
             // Stands in for update.exe: it leaves update_ran.txt beside itself.
             CopyFileW(BuildPath(ZANVO_EXPORT_HELPER).c_str(), (install_ + L"\\update.exe").c_str(), FALSE) &&
             WriteFileBytes(
                 red_, std::string(reinterpret_cast<const char*>(test_pictures::kPng), sizeof test_pictures::kPng)) &&
             WriteFileBytes(blue_, PngOf(255, 0, 0));
    redirect_ = new desktop_state::DesktopRedirect();
    desktop_state::DesktopRedirect::Set(desktop_);
  }
  static void TearDownTestSuite() {
    delete redirect_;
    test_files::RemoveTree(root_);
    OleUninitialize();
  }
  void SetUp() override {
    ASSERT_TRUE(ready_);
    test_files::EmptyFolder(desktop_);
  }
  void TearDown() override {
    if (lookAlike_.empty()) return;
    for (const wchar_t* sub : {L"", L"\\Zanvo", L"\\Desktop", L"\\Pictures"})
      EXPECT_EQ(std::vector<std::wstring>(), FilesIn(lookAlike_ + sub)) << "written under a look-alike name";
  }

  // zanvo.exe of the installation, started from another current folder.
  static HWND Start(RunningEditor& run) { return run.started() ? run.WaitForMainWindow() : nullptr; }
  static std::wstring Exe() { return install_ + L"\\zanvo.exe"; }

  static inline std::wstring root_, home_, install_, desktop_, pictures_, red_, blue_, lookAlike_;
  static inline desktop_state::DesktopRedirect* redirect_ = nullptr;
  static inline bool ready_ = false;
};

TEST_F(PathsOutsideGbk, TheStartFindsTheProgramFolder) {
  ASSERT_TRUE(WriteFileBytes(install_ + L"\\zanvo.exe.old", "set aside by an update"));
  RunningEditor run(Exe(), root_);
  const HWND main = Start(run);
  ASSERT_NE(nullptr, main);
  EXPECT_TRUE(editor_process::Poll([&] { return !Exists(install_ + L"\\zanvo.exe.old"); }))
      << "the start removes what an update set aside";
  PostMessageW(main, WM_COMMAND, MenuItemCommand(editor::菜单检查更新), 0);
  EXPECT_TRUE(editor_process::Poll([&] { return Exists(install_ + L"\\update_ran.txt"); }))
      << "检查更新 starts update.exe beside the program";
}

TEST_F(PathsOutsideGbk, PicturesOpenedAndDroppedAreSavedToTheDesktop) {
  RunningEditor run(Exe(), root_);
  const HWND main = Start(run);
  ASSERT_NE(nullptr, main);
  const DWORD gui = GetWindowThreadProcessId(main, nullptr);

  // 本地图片, then 保存.
  PostMessageW(main, WM_COMMAND, MenuItemCommand(editor::菜单本地图片), 0);
  HWND dialog = WaitForWindow(gui, L"#32770", L"打开-选择一个图片");
  ASSERT_NE(nullptr, dialog);
  Type(FileNameBox(dialog), red_);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  EXPECT_TRUE(WaitUntil([&] { return cross_thread::TextOf(main) == L"本地图片：" + red_; }))
      << "the title shows the real name";
  PostMessageW(editor_process::ChildWithText(main, L"保存"), BM_CLICK, 0, 0);
  const bool saved = WaitUntil([&] { return FilesIn(desktop_).size() == 1; });
  EXPECT_TRUE(saved) << "保存: " << StatusOf(main).str();
  if (saved) {
    const std::wstring name = FilesIn(desktop_)[0];
    EXPECT_EQ(0u, name.rfind(L"Zanvo", 0));
    EXPECT_TRUE(Near(ColourInside(ReadFileBytes(desktop_ + L"\\" + name)), 0xFF0000)) << "the opened picture";
  }
  EXPECT_TRUE(WaitUntil([&] { return StatusOf(main) == Text(""); }));

  // A drop, then 另存为 under a name with an emoji.
  ole_drag::DataObject data;
  data.AddFiles({blue_});
  ole_drag::DragOnto(main, &data);
  EXPECT_TRUE(WaitUntil([&] { return cross_thread::TextOf(main) == L"本地图片：" + blue_; })) << "the dropped picture";
  const HWND canvas = editor_process::ChildAt(main, 10, 10);
  ASSERT_NE(nullptr, canvas);
  PostMessageW(canvas, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 20));
  PostMessageW(canvas, WM_RBUTTONUP, 0, MAKELPARAM(30, 20));
  const HWND menu = WaitForWindow(gui, L"#32768", L"");
  ASSERT_NE(nullptr, menu);
  // 撤销 重做 复制 粘贴 保存 另存为…: the keys pass over a greyed item too, not over a line.
  for (int i = 0; i < 6; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  dialog = WaitForWindow(gui, L"#32770", L"另存为");
  ASSERT_NE(nullptr, dialog);
  const std::wstring chosen = desktop_ + L"\\\U0001F60E 另存.png";
  Type(FileNameBox(dialog), chosen);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  ASSERT_TRUE(WaitUntil([&] { return Exists(chosen); })) << "另存为: " << StatusOf(main).str();
  EXPECT_TRUE(WaitUntil([&] { return StatusOf(main) == Text("已保存"); })) << StatusOf(main).str();
  EXPECT_EQ(0x0000FF, ColourInside(ReadFileBytes(chosen))) << "the dropped picture, as PNG";
  EXPECT_EQ(saved ? 2u : 1u, FilesIn(desktop_).size());
}

TEST_F(PathsOutsideGbk, TheGifMakerAddsAPictureAndSavesToTheDesktop) {
  RunningEditor run(Exe(), root_);
  const HWND main = Start(run);
  ASSERT_NE(nullptr, main);
  const DWORD gui = GetWindowThreadProcessId(main, nullptr);
  PostMessageW(main, WM_COMMAND, MenuItemCommand(editor::菜单Gif制作), 0);
  const HWND win = WaitForWindow(gui, L"", L"Gif制作(测试版)");
  ASSERT_NE(nullptr, win);
  const HWND add = Child(win, L"Button", L"加入图片"), save = Child(win, L"Button", L"保存");
  ASSERT_TRUE(add && save);

  PostMessageW(add, BM_CLICK, 0, 0);
  const HWND dialog = WaitForWindow(gui, L"#32770", L"加入图片");
  ASSERT_NE(nullptr, dialog);
  Type(FileNameBox(dialog), red_);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  ASSERT_TRUE(WaitUntil([&] { return ShowsLabel(win, L"共1帧，已选第1帧"); })) << StatusOf(win).str();

  PostMessageW(save, BM_CLICK, 0, 0);
  const std::wstring gif = desktop_ + L"\\ZanvoGif1.gif";
  EXPECT_TRUE(WaitUntil([&] { return Exists(gif) && StatusOf(win) == Text("已保存至桌面"); })) << StatusOf(win).str();
  EXPECT_EQ(0xFF0000, ColourInside(ReadFileBytes(gif)));
  PostMessageW(win, WM_CLOSE, 0, 0);
}

}  // namespace
