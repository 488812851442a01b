// The canvas's context menu in the editor's main window, opened by the right button on
// the canvas and on a caption and by the keyboard, read and answered from a second thread
// as a user would: its items, 描边, 撤销 and 重做, each command against its button, and 另存为 in every
// type read back by the project's decoders.
#include <gtest/gtest.h>
#include <windows.h>
#include <dlgs.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cross_thread.h"
#include "decode.h"
#include "desktop_state.h"
#include "allocation.h"
#include "editor_in_process.h"
#include "editor_process.h"
#include "encode.h"
#include "files.h"
#include "gbk.h"
#include "gif_encode.h"
#include "small_volume.h"
#include "test_files.h"
#include "text.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

using cross_thread::FileNameBox;
using cross_thread::TextOf;
using cross_thread::Type;
using cross_thread::WaitForWindow;
using cross_thread::WaitUntil;
using editor_process::StatusOf;

// An item of the open menu as the user sees it.
struct Item {
  std::wstring text;
  bool checked = false;
  bool enabled = true;
  bool operator==(const Item& o) const { return text == o.text && checked == o.checked && enabled == o.enabled; }
};

std::vector<Item> ItemsOf(HMENU menu) {
  std::vector<Item> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
    const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
    if (state & MF_SEPARATOR) continue;
    items.push_back({text, (state & MF_CHECKED) != 0, (state & (MF_GRAYED | MF_DISABLED)) == 0});
  }
  return items;
}

std::string Narrow(const std::wstring& w) { return FromWide(w).str(); }

std::string Describe(const std::vector<Item>& items) {
  std::string s;
  for (const Item& i : items) s += Narrow(i.text) + (i.checked ? "[v]" : "") + (i.enabled ? " " : "(off) ");
  return s;
}

// Runs `script` on a second thread while this thread runs the runtime's loop (where the
// menu and its command run) until the script ends.
std::string WhileLooping(std::function<std::string()> script) {
  return cross_thread::During(
      H(主窗口), [] {}, std::move(script));
}

class CanvasMenu : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop_ = test_files::NewTempFolder(L"zanvo_menu_");
    redirect_ = new desktop_state::DesktopRedirect();
    desktop_state::DesktopRedirect::Set(desktop_);
    loaded_ = LoadEditorInProcess();
  }
  static void TearDownTestSuite() {
    if (IsWindowLoaded(kMainWindow)) UnloadWindow(kMainWindow, true);
    delete redirect_;
    EmptyDesktop();
    RemoveDirectoryW(desktop_.c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(loaded_);
    EmptyDesktop();
  }

  static std::vector<std::wstring> DesktopFiles() { return test_files::FilesIn(desktop_); }
  static void EmptyDesktop() {
    for (const std::wstring& name : DesktopFiles()) DeleteFileW((desktop_ + L"\\" + name).c_str());
  }

  // Right-clicks `unit` a few pixels into it.
  static void RightClick(int unit) {
    PostMessageW(H(unit), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 20));
    PostMessageW(H(unit), WM_RBUTTONUP, 0, MAKELPARAM(30, 20));
  }

  // Waits for the menu, notes its items and chooses `choice` (nothing: Esc); "" when all
  // went as asked.
  static std::string Answer(DWORD gui, std::vector<Item>* items, const std::wstring& choice) {
    HWND menu = WaitForWindow(gui, L"#32768", L"");
    if (!menu) return "no context menu";
    DWORD_PTR handle = 0;
    SendMessageTimeoutW(menu, MN_GETHMENU, 0, 0, SMTO_NORMAL, cross_thread::kWaitMs, &handle);
    *items = ItemsOf(reinterpret_cast<HMENU>(handle));
    int downs = -1;
    for (size_t i = 0; i < items->size(); ++i)
      if ((*items)[i].text == choice) downs = static_cast<int>(i) + 1;
    if (!choice.empty() && downs < 0) {
      PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
      return "no item " + Narrow(choice) + " in " + Describe(*items);
    }
    for (int i = 0; i < downs; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, choice.empty() ? VK_ESCAPE : VK_RETURN, 0);
    if (!WaitUntil([&] { return !IsWindowVisible(menu); })) return "the menu stayed open";
    return std::string();
  }

  // Right-clicks `unit`, chooses `choice` and returns the items seen.
  static std::vector<Item> Choose(int unit, const std::wstring& choice, std::function<std::string()> after = {}) {
    const DWORD gui = GetCurrentThreadId();
    std::vector<Item> items;
    RightClick(unit);
    const std::string error = WhileLooping([&]() -> std::string {
      std::string e = Answer(gui, &items, choice);
      if (e.empty() && after) e = after();
      return e;
    });
    EXPECT_EQ("", error);
    return items;
  }

  static inline std::wstring desktop_;
  static inline desktop_state::DesktopRedirect* redirect_ = nullptr;
  static inline bool loaded_ = false;
};

// With a still picture (or none) 保存为动图 is there but cannot be chosen.
const std::vector<Item> kCanvasItems = {{L"复制"}, {L"粘贴"}, {L"保存"}, {L"另存为…"}, {L"保存为动图", false, false}};

// 撤销 and 重做 come first, each enabled while there is a step to take back or do again.
std::vector<Item> WithHistory(bool undo, bool redo, std::vector<Item> rest = kCanvasItems) {
  std::vector<Item> items = {{L"撤销", false, undo}, {L"重做", false, redo}};
  items.insert(items.end(), rest.begin(), rest.end());
  return items;
}

// The items after 撤销 and 重做, whose state depends on what happened before.
std::vector<Item> PastHistory(std::vector<Item> items) {
  if (items.size() >= 2 && items[0].text == L"撤销" && items[1].text == L"重做")
    items.erase(items.begin(), items.begin() + 2);
  return items;
}

std::vector<Item> WithOutline(bool checked, bool undo, bool redo = false) {
  std::vector<Item> items = kCanvasItems;
  items.push_back({L"描边", checked});
  return WithHistory(undo, redo, items);
}

TEST_F(CanvasMenu, ItemsOnTheCanvasAndOnACaptionWithItsOutline) {
  struct Case {
    const char* what;
    int unit;
    const wchar_t* choice;
    std::vector<Item> items;
    bool outlineAfter;  // wb1's
  };
  const Case cases[] = {
      {"the canvas", 图片框1, L"", WithHistory(false, false), false},
      {"a caption, outline off", wb1, L"描边", WithOutline(false, false), true},
      {"a caption, outline on", wb1, L"", WithOutline(true, true), true},
      {"the canvas does not change the caption", 图片框1, L"", WithHistory(true, false), true},
      {"a caption, outline taken off", wb1, L"描边", WithOutline(true, true), false},
      {"the outline taken off undone", 图片框1, L"撤销", WithHistory(true, false), true},
      {"and done again", 图片框1, L"重做", WithHistory(true, true), false},
      {"both undone", wb1, L"撤销", WithOutline(false, true), true},
      {"nothing left to undo", wb1, L"撤销", WithOutline(true, true, true), false},
      {"both to redo", 图片框1, L"", WithHistory(false, true), false},
  };
  // wb1 lies over the canvas.
  WriteProperty(kMainWindow, wb1, Prop::Left, 20);
  WriteProperty(kMainWindow, wb1, Prop::Top, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Item> items = Choose(c.unit, c.choice);
    EXPECT_EQ(c.items, items) << Describe(items);
    EXPECT_EQ(c.outlineAfter, ReadBool(kMainWindow, wb1, Prop::Outline));
    EXPECT_FALSE(ReadBool(kMainWindow, wb2, Prop::Outline)) << "per caption";
  }
}

TEST_F(CanvasMenu, CommandsDoWhatTheirButtonsDo) {
  ASSERT_TRUE(desktop_state::PutClipboardText(L"before"));
  HWND main = H(主窗口);
  // 复制 as 截图: a bitmap on the clipboard and 截图's status text.
  Choose(图片框1, L"复制", [&]() -> std::string {
    if (!WaitUntil([&] { return StatusOf(main) == Text("已复制到粘贴板"); })) return "复制: " + StatusOf(main).str();
    return std::string();
  });
  EXPECT_TRUE(desktop_state::ClipboardHasBitmap());
  // 粘贴 as Ctrl+V: the clipboard's picture on the canvas.
  WriteProperty(kMainWindow, 主窗口, Prop::Caption, Text("Zanvo"));
  Choose(图片框1, L"粘贴");
  EXPECT_EQ(Text("剪贴板图片"), ReadText(kMainWindow, 主窗口, Prop::Caption));
  EXPECT_FALSE(ReadBytes(kMainWindow, 图片框1, Prop::Picture).empty());
  // 保存 as 保存: a JPEG on the desktop and its status text.
  Choose(图片框1, L"保存", [&]() -> std::string {
    if (!WaitUntil([&] { return StatusOf(main) == Text("已保存至桌面"); })) return "保存: " + StatusOf(main).str();
    return std::string();
  });
  std::vector<std::wstring> files = DesktopFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(0u, files[0].rfind(L"Zanvo", 0));
  const Bytes saved = ReadWholeFile(FromWide(desktop_ + L"\\" + files[0]));
  EXPECT_EQ(PictureFormat::kJpeg, RecognisePicture(saved.data(), saved.size()));
}

// Blocks of 50 x 50 in 25 colours, each colour from its block's column and row, so that a
// picture moved, mirrored or cut shows.
std::vector<uint8_t> Blocks(int width, int height) {
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
      const int column = x / 50, row = y / 50;
      p[0] = static_cast<uint8_t>(240 - 40 * row);
      p[1] = static_cast<uint8_t>(30 + 50 * row);
      p[2] = static_cast<uint8_t>(20 + 50 * column);
      p[3] = 255;
    }
  return bgra;
}

// How far the colours of a decoded picture lie from `want`: the largest difference of
// one channel and their mean over every channel of every pixel.
struct Distance {
  int largest = 0;
  double mean = 0;
};
Distance DistanceOf(const Picture& got, const std::vector<uint8_t>& want) {
  Distance d;
  if (got.frames.empty() || got.frames[0].pixels.size() != want.size()) return {255, 255};
  const std::vector<uint8_t>& p = got.frames[0].pixels;
  double sum = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    if (i % 4 == 3) continue;
    const int diff = std::abs(p[i] - want[i]);
    d.largest = std::max(d.largest, diff);
    sum += diff;
  }
  d.mean = sum / (want.size() / 4 * 3);
  return d;
}

TEST_F(CanvasMenu, SaveAsWritesEachType) {
  HWND main = H(主窗口);
  const DWORD gui = GetCurrentThreadId();
  // A picture of the canvas's size at its top-left, nothing over it: the canvas shows it
  // pixel for pixel, and so must each saved file.
  const int width = ReadInt(kMainWindow, 图片框1, Prop::Width), height = ReadInt(kMainWindow, 图片框1, Prop::Height);
  const std::vector<uint8_t> shown = Blocks(width, height);
  const std::vector<uint8_t> png = EncodePng({shown.data(), width, height});
  WriteProperty(kMainWindow, 图片框1, Prop::DisplayMode, 0);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes(png.data(), png.size()));
  const int overlays[] = {wb1, wb2, wb3, 透明标签1};
  for (int o : overlays) WriteProperty(kMainWindow, o, Prop::Visible, false);
  ProcessEvents();
  struct Case {
    const wchar_t* typed;
    const wchar_t* file;  // what lands on the desktop
    PictureFormat format;
    int largest;  // the largest difference of a channel allowed; lossless: none
    double mean;  // and of their mean
  };
  const Case cases[] = {
      {L"图片.png", L"图片.png", PictureFormat::kPng, 0, 0},
      {L"photo.jpg", L"photo.jpg", PictureFormat::kJpeg, 64, 2},
      {L"plain.bmp", L"plain.bmp", PictureFormat::kBmp, 0, 0},
      {L"still.gif", L"still.gif", PictureFormat::kGif, 16, 1},
      {L"untyped", L"untyped.png", PictureFormat::kPng, 0, 0},  // PNG is the type chosen at first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.typed));
    Choose(图片框1, L"另存为…", [&]() -> std::string {
      HWND dialog = WaitForWindow(gui, L"#32770", L"另存为");
      if (!dialog) return "no save dialog 另存为";
      Type(FileNameBox(dialog), desktop_ + L"\\" + c.typed);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      if (!WaitUntil([&] { return StatusOf(main) == Text("已保存"); })) return "not saved: " + StatusOf(main).str();
      return std::string();
    });
    const Bytes bytes = ReadWholeFile(FromWide(desktop_ + L"\\" + c.file));
    EXPECT_EQ(c.format, RecognisePicture(bytes.data(), bytes.size()));
    const Picture p = DecodePicture(bytes);
    EXPECT_EQ(width, p.width);
    EXPECT_EQ(height, p.height);
    const Distance d = DistanceOf(p, shown);
    EXPECT_LE(d.largest, c.largest) << "mean " << d.mean;
    EXPECT_LE(d.mean, c.mean) << "largest " << d.largest;
  }
  for (int o : overlays) WriteProperty(kMainWindow, o, Prop::Visible, true);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
}

// A visible dialog of the GUI thread other than `dialog`: the question before replacing.
HWND Question(DWORD gui, HWND dialog) {
  HWND ask = nullptr;
  WaitUntil([&] {
    for (ask = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); ask;
         ask = FindWindowExW(nullptr, ask, L"#32770", nullptr))
      if (ask != dialog && IsWindowVisible(ask) && GetWindowThreadProcessId(ask, nullptr) == gui) return true;
    return false;
  });
  return ask;
}

BOOL CALLBACK CloseDialog(HWND h, LPARAM) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (IsWindowVisible(h) && lstrcmpW(cls, L"#32770") == 0) PostMessageW(h, WM_CLOSE, 0, 0);
  return TRUE;
}

// A script that went wrong closes what it left open, so the handler returns and the test
// fails instead of hanging.
std::string Abandon(DWORD gui, const std::string& error) {
  for (int i = 0; i < 20; ++i) {
    EnumThreadWindows(gui, CloseDialog, 0);
    Sleep(200);
  }
  return error;
}

void Confirm(HWND dialog) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// A bare name with each type chosen in the list, over a file of the name the type gives:
// the dialog asks about that very file (no other file of the name is there to ask about);
// "否" writes nothing, "是" replaces it whole and writes no other file.
TEST_F(CanvasMenu, SaveAsAsksAboutTheFileItWrites) {
  HWND main = H(主窗口);
  const DWORD gui = GetCurrentThreadId();
  struct Case {
    int type;  // in the dialog's list, from 0
    const wchar_t* file;
    PictureFormat format;
  };
  const Case cases[] = {{0, L"假期.png", PictureFormat::kPng},
                        {1, L"假期.jpg", PictureFormat::kJpeg},
                        {2, L"假期.bmp", PictureFormat::kBmp},
                        {3, L"假期.gif", PictureFormat::kGif}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.file));
    EmptyDesktop();
    const std::wstring existing = desktop_ + L"\\" + c.file;
    ASSERT_TRUE(test_files::WriteFileBytes(existing, "not a picture"));
    for (bool replace : {false, true}) {
      Choose(图片框1, L"另存为…", [&]() -> std::string {
        HWND dialog = WaitForWindow(gui, L"#32770", L"另存为");
        if (!dialog) return "no save dialog 另存为";
        HWND types = GetDlgItem(dialog, cmb1);
        SendMessageW(types, CB_SETCURSEL, c.type, 0);
        for (WORD note : {CBN_SELCHANGE, CBN_SELENDOK})
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, note), reinterpret_cast<LPARAM>(types));
        Type(FileNameBox(dialog), desktop_ + L"\\假期");
        Confirm(dialog);
        HWND ask = Question(gui, dialog);
        if (!ask) return Abandon(gui, "no question before replacing");
        PostMessageW(ask, WM_COMMAND, replace ? IDYES : IDNO, 0);
        if (replace) {
          if (!WaitUntil([&] { return StatusOf(main) == Text("已保存"); }))
            return Abandon(gui, "not saved: " + StatusOf(main).str());
          return std::string();
        }
        if (!WaitUntil([&] { return IsWindowVisible(dialog) && !IsWindow(ask); }))
          return Abandon(gui, "the dialog closed");
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        if (!WaitUntil([&] { return !IsWindow(dialog); })) return Abandon(gui, "the dialog stayed open");
        return std::string();
      });
      EXPECT_EQ(std::vector<std::wstring>{c.file}, DesktopFiles());
      const Bytes bytes = ReadWholeFile(FromWide(existing));
      if (!replace) {
        EXPECT_EQ("not a picture", bytes.str());
        continue;
      }
      EXPECT_EQ(c.format, RecognisePicture(bytes.data(), bytes.size()));
      EXPECT_EQ(ReadInt(kMainWindow, 图片框1, Prop::Width), DecodePicture(bytes).width);
    }
  }
}

// A disk that is full: 另存为 over a picture keeps it byte for byte, 保存 leaves no part of
// a file, and both say "保存失败".
TEST_F(CanvasMenu, AFullDiskKeepsEveryFileAsItWas) {
  const std::wstring volume = small_volume::Folder();
  if (volume.empty()) GTEST_SKIP() << small_volume::kNoVolume;
  HWND main = H(主窗口);
  const DWORD gui = GetCurrentThreadId();
  const std::wstring desktop = volume + L"\\桌面";
  test_files::RemoveTree(desktop);
  ASSERT_TRUE(CreateDirectoryW(desktop.c_str(), nullptr));
  desktop_state::DesktopRedirect::Set(desktop);
  const std::wstring original = desktop + L"\\原图.bmp";
  const std::string kept(30000, 'o');
  ASSERT_TRUE(test_files::WriteFileBytes(original, kept));
  ASSERT_TRUE(small_volume::FillLeaving(desktop, L"filler", 0));
  const std::vector<std::wstring> before = test_files::FilesIn(desktop);

  Choose(图片框1, L"另存为…", [&]() -> std::string {
    HWND dialog = WaitForWindow(gui, L"#32770", L"另存为");
    if (!dialog) return "no save dialog 另存为";
    Type(FileNameBox(dialog), original);
    Confirm(dialog);
    HWND ask = Question(gui, dialog);
    if (!ask) return Abandon(gui, "no question before replacing");
    PostMessageW(ask, WM_COMMAND, IDYES, 0);
    if (!WaitUntil([&] { return StatusOf(main) == Text("保存失败"); }))
      return Abandon(gui, "另存为: " + StatusOf(main).str());
    return std::string();
  });
  EXPECT_EQ(kept, test_files::ReadFileBytes(original));
  EXPECT_EQ(before, test_files::FilesIn(desktop));

  Choose(图片框1, L"保存", [&]() -> std::string {
    if (!WaitUntil([&] { return StatusOf(main) == Text("保存失败"); })) return "保存: " + StatusOf(main).str();
    return std::string();
  });
  EXPECT_EQ(before, test_files::FilesIn(desktop));
  desktop_state::DesktopRedirect::Set(desktop_);
  test_files::RemoveTree(desktop);
}

TEST_F(CanvasMenu, KeysOpenItOutsideTheEditBoxesOnly) {
  const DWORD gui = GetCurrentThreadId();
  struct Case {
    const char* what;
    int focus;
    UINT key;
    bool shift;
    bool opens;
  };
  const Case cases[] = {
      {"the menu key on a button", 按钮2, VK_APPS, false, true},
      {"Shift+F10 on a check box", 选择框2, VK_F10, true, true},
      {"the menu key in an edit box", 编辑框1, VK_APPS, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFocus(H(c.focus));
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = c.shift ? 0x80 : 0;
    SetKeyboardState(keys);
    PostMessageW(H(c.focus), c.key == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, c.key, 1);
    PostMessageW(H(c.focus), c.key == VK_F10 ? WM_SYSKEYUP : WM_KEYUP, c.key, 0xC0000001);
    std::vector<Item> items;
    const std::string error = WhileLooping([&]() -> std::string {
      if (!c.opens) {
        // The edit box may open a menu of its own; the canvas's must not open.
        HWND menu = nullptr;
        WaitUntil(
            [&] {
              menu = FindWindowW(L"#32768", nullptr);
              return menu && IsWindowVisible(menu);
            },
            1000);
        if (!menu || !IsWindowVisible(menu)) return std::string();
        DWORD_PTR handle = 0;
        SendMessageTimeoutW(menu, MN_GETHMENU, 0, 0, SMTO_NORMAL, cross_thread::kWaitMs, &handle);
        const std::vector<Item> seen = ItemsOf(reinterpret_cast<HMENU>(handle));
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        WaitUntil([&] { return !IsWindowVisible(menu); });
        for (const Item& item : seen)
          for (const Item& canvas : WithOutline(false, false))
            if (item.text == canvas.text) return "a menu with the canvas's items opened: " + Describe(seen);
        return std::string();
      }
      return Answer(gui, &items, L"");
    });
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ("", error);
    if (c.opens) { EXPECT_EQ(kCanvasItems, PastHistory(items)) << Describe(items); }
  }
}

// Three frames of 60 x 40, blue, green and yellow for 0.1, 0.2 and 0.3 s, played three times.
Bytes ThreeFrameGif() {
  std::vector<std::vector<uint8_t>> frames(3);
  const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 255, 255, 255}};
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < 60 * 40; ++i) frames[f].insert(frames[f].end(), colours[f], colours[f] + 4);
  GifEncodeOptions options;
  options.loop_count = 3;
  const std::vector<uint8_t> gif =
      EncodeGif(60, 40, {{frames[0].data(), 100}, {frames[1].data(), 200}, {frames[2].data(), 300}}, options);
  return Bytes(gif.data(), gif.size());
}

// The loop block's count as stored (plays it + 1 times), -1 without one.
int StoredLoops(const std::string& gif) {
  const size_t at = gif.find("NETSCAPE2.0");
  if (at == std::string::npos || at + 15 > gif.size()) return -1;
  return static_cast<uint8_t>(gif[at + 13]) | static_cast<uint8_t>(gif[at + 14]) << 8;
}

// A window that lies over the editor during a save.
struct Cover {
  HWND hwnd;
  Cover() {
    RECT r;
    GetWindowRect(H(主窗口), &r);
    hwnd = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  }
  ~Cover() { DestroyWindow(hwnd); }
};

TEST_F(CanvasMenu, AnimationIsSavedWithTheCaptionInEveryFrame) {
  HWND main = H(主窗口);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, ThreeFrameGif());
  WriteProperty(kMainWindow, 图片框1, Prop::DisplayMode, 0);
  WriteProperty(kMainWindow, wb1, Prop::Caption, Text("动图"));
  WriteProperty(kMainWindow, wb1, Prop::TextColour, Colour{RGB(255, 0, 0)});
  WriteProperty(kMainWindow, wb1, Prop::Left, 20);
  WriteProperty(kMainWindow, wb1, Prop::Top, 20);
  WriteProperty(kMainWindow, wb1, Prop::Visible, true);
  const Value font = ReadProperty(kMainWindow, wb1, Prop::Font);
  WriteFontField(kMainWindow, wb1, FontField::Size, 20);
  WriteFontField(kMainWindow, wb1, FontField::Bold, true);
  ProcessEvents();
  const int width = ReadInt(kMainWindow, 图片框1, Prop::Width), height = ReadInt(kMainWindow, 图片框1, Prop::Height);

  std::vector<std::string> saved;
  for (bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "covered by another window" : "in view");
    EmptyDesktop();
    std::unique_ptr<Cover> cover(covered ? new Cover : nullptr);
    std::vector<Item> items = PastHistory(Choose(图片框1, L"保存为动图", [&]() -> std::string {
      if (!WaitUntil([&] { return StatusOf(main) == Text("已保存至桌面"); }))
        return "not saved: " + StatusOf(main).str();
      return std::string();
    }));
    ASSERT_EQ(5u, items.size());
    EXPECT_TRUE(items[4].enabled) << "保存为动图 while the animation plays";
    std::vector<std::wstring> files = DesktopFiles();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(0u, files[0].rfind(L"Zanvo", 0));
    EXPECT_EQ(4u, files[0].size() - files[0].rfind(L".gif"));
    const std::string gif = test_files::ReadFileBytes(desktop_ + L"\\" + files[0]);
    const Picture p = DecodePicture(Bytes(gif));
    ASSERT_EQ(3u, p.frames.size());
    EXPECT_EQ(width, p.width);
    EXPECT_EQ(height, p.height);
    EXPECT_EQ(2, StoredLoops(gif)) << "the source's loop count";
    const int delays[] = {100, 200, 300};
    const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFFFF00};
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE(f);
      EXPECT_EQ(delays[f], p.frames[f].delay_ms);
      auto at = [&](int x, int y) {
        const uint8_t* px = &p.frames[f].pixels[(static_cast<size_t>(y) * p.width + x) * 4];
        return static_cast<uint32_t>(px[2] << 16 | px[1] << 8 | px[0]);
      };
      EXPECT_EQ(colours[f], at(2, 30)) << "the frame's picture";
      int red = 0;
      for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 80; ++x) {
          const uint32_t c = at(x, y);
          red += (c >> 16) > 0xE0 && ((c >> 8) & 0xFF) < 0x20 && (c & 0xFF) < 0x20;
        }
      EXPECT_GT(red, 20) << "the caption's letters";
    }
    saved.push_back(gif);
  }
  EXPECT_EQ(saved[0], saved[1]) << "a window over the editor makes no difference";

  // 另存为 GIF while the animation plays: the same animation under the chosen name.
  const DWORD gui = GetCurrentThreadId();
  Choose(图片框1, L"另存为…", [&]() -> std::string {
    HWND dialog = WaitForWindow(gui, L"#32770", L"另存为");
    if (!dialog) return "no save dialog 另存为";
    Type(FileNameBox(dialog), desktop_ + L"\\动图.gif");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    if (!WaitUntil([&] { return StatusOf(main) == Text("已保存"); })) return "not saved: " + StatusOf(main).str();
    return std::string();
  });
  EXPECT_EQ(saved[0], test_files::ReadFileBytes(desktop_ + L"\\动图.gif"));

  // No memory for the frames: the save fails and the editor keeps running.
  EmptyDesktop();
  SetAllocationLimit(static_cast<size_t>(width) * height * 4 - 1);
  Choose(图片框1, L"保存为动图", [&]() -> std::string {
    if (!WaitUntil([&] { return StatusOf(main) == Text("保存失败"); })) return "no failure: " + StatusOf(main).str();
    return std::string();
  });
  SetAllocationLimit(0);
  EXPECT_TRUE(IsWindowLoaded(kMainWindow));
  EXPECT_TRUE(DesktopFiles().empty());
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
  WriteProperty(kMainWindow, wb1, Prop::TextColour, Colour{RGB(0, 0, 0)});
  WriteProperty(kMainWindow, wb1, Prop::Font, font);
}

// A second 保存为动图 while the first runs: the first composes its frames on this thread,
// which handles no event between the two, so the first is still at its start when the
// second comes. The second is refused; the first saves once.
TEST_F(CanvasMenu, ASecondAnimatedSaveWhileOneRunsIsRefused) {
  HWND main = H(主窗口);
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, ThreeFrameGif());
  SaveAnimation(Event());
  EXPECT_EQ(Text("正在保存动图").str(), StatusOf(main).str());
  SaveAnimation(Event());
  EXPECT_EQ(Text("正在保存动图，请稍候").str(), StatusOf(main).str());
  bool saved = false;
  for (DWORD start = GetTickCount(); !saved && GetTickCount() - start < cross_thread::kWaitMs;) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    ProcessEvents();
    saved = StatusOf(main) == Text("已保存至桌面");
  }
  EXPECT_TRUE(saved) << StatusOf(main).str();
  EXPECT_EQ(1u, DesktopFiles().size());
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
}

}  // namespace
