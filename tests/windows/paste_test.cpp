// Ctrl+V in the running main window: what the clipboard holds decides what reaches the
// canvas; in a content box the edit box pastes its text as usual.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop_state.h"
#include "editor_in_process.h"
#include "editor_process.h"
#include "gbk.h"
#include "key_presses.h"
#include "main_window_views.h"
#include "message_boxes.h"
#include "temp_folder.h"
#include "text.h"
#include "test_pictures.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

using message_boxes::WindowText;
using test_pictures::kPng;

std::string Png() { return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng); }

// A 16 x 16 red DIB: 24-bit rows with a plain header, or 32-bit with a V5 header.
std::string RedDib(bool v5) {
  const int side = 16, bpp = v5 ? 32 : 24, row = (bpp * side + 31) / 32 * 4;
  std::string dib(v5 ? sizeof(BITMAPV5HEADER) : sizeof(BITMAPINFOHEADER), '\0');
  auto* h = reinterpret_cast<BITMAPV5HEADER*>(dib.data());
  h->bV5Size = static_cast<DWORD>(dib.size());
  h->bV5Width = side;
  h->bV5Height = side;
  h->bV5Planes = 1;
  h->bV5BitCount = static_cast<WORD>(bpp);
  h->bV5SizeImage = static_cast<DWORD>(row * side);
  if (v5) {
    h->bV5Compression = BI_BITFIELDS;
    h->bV5RedMask = 0x00FF0000, h->bV5GreenMask = 0x0000FF00, h->bV5BlueMask = 0x000000FF;
    h->bV5AlphaMask = 0xFF000000;
  }
  std::string pixel = v5 ? std::string("\x00\x00\xff\xff", 4) : std::string("\x00\x00\xff", 3);
  for (int y = 0; y < side; ++y) {
    std::string line;
    for (int x = 0; x < side; ++x) line += pixel;
    line.resize(row, '\0');
    dib += line;
  }
  return dib;
}

// A list of files as the shell puts it on the clipboard.
std::string FileList(const std::vector<std::wstring>& paths) {
  std::wstring names;
  for (const std::wstring& p : paths) names += p + L'\0';
  names += L'\0';
  DROPFILES head{};
  head.pFiles = sizeof head;
  head.fWide = TRUE;
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  bytes.append(reinterpret_cast<const char*>(names.data()), names.size() * sizeof(wchar_t));
  return bytes;
}

struct Item {
  UINT format;
  std::string bytes;
};

bool PutClipboard(const std::vector<Item>& items) {
  if (!desktop_state::OpenClipboardPatiently()) return false;
  EmptyClipboard();
  bool all = true;
  for (const Item& item : items) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, item.bytes.size());
    if (!mem) return CloseClipboard(), false;
    std::memcpy(GlobalLock(mem), item.bytes.data(), item.bytes.size());
    GlobalUnlock(mem);
    if (!SetClipboardData(item.format, mem)) GlobalFree(mem), all = false;
  }
  CloseClipboard();
  return all;
}

Item Text16(const std::wstring& text) {
  return {CF_UNICODETEXT,
          std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t))};
}

// Ctrl+V as the keyboard delivers it to the focused control: Ctrl held in the thread's
// key state, V down and up through the runtime's message loop.
void PressCtrlV(HWND focus) {
  SetFocus(focus);
  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE before = keys[VK_CONTROL];
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  key_presses::Press(focus, 'V');
  keys[VK_CONTROL] = before;
  SetKeyboardState(keys);
}

class Paste : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = test_files::NewTempFolder(L"zanvo_paste_");
    HANDLE f = CreateFileW(File().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    filesReady_ = f != INVALID_HANDLE_VALUE && WriteFile(f, kPng, sizeof kPng, &written, nullptr) && CloseHandle(f);
    loaded_ = LoadEditorInProcess();
  }
  static void TearDownTestSuite() {
    if (IsWindowLoaded(kMainWindow)) UnloadWindow(kMainWindow, true);
    DeleteFileW(File().c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(filesReady_);
    ASSERT_TRUE(loaded_);
    SetForegroundWindow(H(主窗口));
    WriteProperty(kMainWindow, 主窗口, Prop::Width, 270);
    WriteProperty(kMainWindow, 主窗口, Prop::Caption, Text("Zanvo"));
    WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes("old", 3));
    WriteProperty(kMainWindow, 编辑框1, Prop::Content, Text());
    ProcessEvents();
  }
  static std::wstring File() { return folder_ + L"\\红色 图片.png"; }

  static inline std::wstring folder_;
  static inline bool filesReady_ = false, loaded_ = false;
};

TEST_F(Paste, APictureOnTheClipboardBecomesTheCanvas) {
  const UINT png = RegisterClipboardFormatW(L"PNG");
  const struct Case {
    const char* name;
    std::vector<Item> items;
    int focus;
    std::string canvas;  // empty: not compared byte for byte
  } cases[] = {
      {"a DIB, focus on a button", {{CF_DIB, RedDib(false)}}, 按钮2, ""},
      {"a V5 DIB, focus on the window", {{CF_DIBV5, RedDib(true)}}, 主窗口, ""},
      {"PNG before the DIB beside it", {{CF_DIB, RedDib(false)}, {png, Png()}}, 组合框1, Png()},
      {"a picture and text", {Text16(L"文字"), {png, Png()}}, 选择框1, Png()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_TRUE(PutClipboard(c.items));
    PressCtrlV(H(c.focus));
    EXPECT_EQ(Text("剪贴板图片"), MainCaption());
    EXPECT_EQ(705, MainWidth());
    if (!c.canvas.empty()) { EXPECT_EQ(Bytes(c.canvas), CanvasPicture()); }
    EXPECT_TRUE(CanvasShowsRed());
  }
  // The 24-bit DIB arrives as a BMP file: its file header, then the DIB as it was.
  ASSERT_TRUE(PutClipboard({{CF_DIB, RedDib(false)}}));
  PressCtrlV(H(按钮2));
  const std::string bmp = CanvasPicture().str();
  ASSERT_GT(bmp.size(), 14u);
  EXPECT_EQ("BM", bmp.substr(0, 2));
  EXPECT_EQ(std::string("\x36\0\0\0", 4), bmp.substr(10, 4)) << "pixels right after the 40-byte header";
  EXPECT_EQ(RedDib(false), bmp.substr(14, RedDib(false).size()));
}

TEST_F(Paste, AFileListLoadsItsFirstFileAsADropDoes) {
  ASSERT_TRUE(PutClipboard({{CF_HDROP, FileList({File(), folder_ + L"\\second.png"})}}));
  PressCtrlV(H(主窗口));
  EXPECT_EQ(JoinText("本地图片：", FromWide(File())), MainCaption());
  EXPECT_EQ(690, MainWidth());
  EXPECT_EQ(Bytes(Png()), CanvasPicture());
  EXPECT_TRUE(CanvasShowsRed());
}

TEST_F(Paste, NothingElseChangesAnything) {
  const struct Case {
    const char* name;
    std::vector<Item> items;
  } cases[] = {
      {"text only", {Text16(L"不是图片")}},
      {"an empty clipboard", {}},
      {"a DIB that is only a header", {{CF_DIB, std::string(RedDib(false), 0, 8)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PutClipboard(c.items));
    PressCtrlV(H(按钮2));
    EXPECT_EQ(Text("Zanvo"), MainCaption());
    EXPECT_EQ(270, MainWidth());
    EXPECT_EQ(Bytes("old", 3), CanvasPicture());
  }
}

TEST_F(Paste, InAContentBoxTheTextIsPastedThere) {
  ASSERT_TRUE(PutClipboard({Text16(L"你好")}));
  PressCtrlV(H(编辑框1));
  EXPECT_EQ(L"你好", WindowText(H(编辑框1)));
  EXPECT_EQ(Bytes("old", 3), CanvasPicture());

  // A picture on the clipboard is not the content box's: nothing happens at all.
  ASSERT_TRUE(PutClipboard({{CF_DIB, RedDib(false)}}));
  PressCtrlV(H(编辑框1));
  EXPECT_EQ(L"你好", WindowText(H(编辑框1)));
  EXPECT_EQ(Text("Zanvo"), MainCaption());
  EXPECT_EQ(Bytes("old", 3), CanvasPicture());
}

// Clipboard history, remote desktop or an input method may hold the clipboard for a
// moment when Ctrl+V is pressed: the paste waits for it, on the canvas and in a text box.
TEST_F(Paste, WhileAnotherProgramHoldsTheClipboardForAMomentCtrlVStillPastes) {
  const struct Case {
    const char* name;
    Item item;
    int focus;
  } cases[] = {
      {"a picture onto the canvas", {CF_DIB, RedDib(false)}, 按钮2},
      {"text into a content box", Text16(L"你好"), 编辑框1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_TRUE(PutClipboard({c.item}));
    HANDLE holder = desktop_state::HoldClipboardElsewhere(editor_process::BuildPath(ZANVO_EXPORT_HELPER), 100);
    ASSERT_NE(nullptr, holder);
    PressCtrlV(H(c.focus));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder, 30000));
    CloseHandle(holder);
    if (c.focus == 编辑框1) {
      EXPECT_EQ(L"你好", WindowText(H(编辑框1)));
    } else {
      EXPECT_EQ(Text("剪贴板图片"), MainCaption());
      EXPECT_TRUE(CanvasShowsRed());
    }
  }
}

TEST_F(Paste, WhatTheScreenshotButtonCopiedPastesBack) {
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes(Png()));
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 705);
  ASSERT_TRUE(PutClipboard({}));
  SendMessageW(H(按钮2), BM_CLICK, 0, 0);  // 截图: the canvas goes to the clipboard as a bitmap
  ASSERT_TRUE(desktop_state::ClipboardHasBitmap());
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
  PressCtrlV(H(按钮2));
  EXPECT_EQ(Text("剪贴板图片"), MainCaption());
  EXPECT_EQ("BM", CanvasPicture().str().substr(0, 2));
  EXPECT_TRUE(CanvasShowsRed());
}

}  // namespace
