// "保存" and "截图" through the running main window: the files on the redirected desktop,
// their bytes against the screen, their names, failures, and the clipboard as another
// process reads it. The last suite runs zanvo.exe itself for the names of a fresh run.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop_state.h"
#include "controls.h"
#include "decode.h"
#include "clock.h"
#include "clock_steps.h"
#include "editor_process.h"
#include "editor_windows.h"
#include "externals.h"
#include "files.h"
#include "gbk.h"
#include "program.h"
#include "screen_capture.h"
#include "temp_folder.h"
#include "text.h"
#include "window_runtime.h"

using namespace zanvo;
using namespace zanvo::editor;
using editor_process::BuildPath;

using desktop_state::ClipboardText;
using desktop_state::DesktopRedirect;
using desktop_state::PutClipboardText;

namespace {

HWND H(int unit) { return WindowHandle(kMainWindow, unit); }

Text StatusText(HWND bar) {
  wchar_t buf[256] = {};
  SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buf));
  return FromWide(buf);
}

std::string ScreenRows(const RECT& r);
RECT CanvasOnScreen();

// What a click shows one second into the handler's delay (the status text and the
// screen under the canvas), and the status text after the handler.
struct Shown {
  Text during;
  std::string canvas;
  Text after;
};

Shown shown;

void LookOneSecondIn(uint32_t passed) {
  if (passed != 1000) return;
  shown.during = StatusText(H(状态条1));
  shown.canvas = ScreenRows(CanvasOnScreen());
}

// The handler's delay runs on a test clock that moves on half a second at a time.
Shown Click(int button) {
  shown = {Text("(no look)"), std::string(), Text()};
  {
    TestClock clock;
    test::ClockSteps steps(clock, 500, LookOneSecondIn);
    SendMessageW(H(button), BM_CLICK, 0, 0);  // returns when the handler has finished
  }
  shown.after = StatusText(H(状态条1));
  return shown;
}

// The timer's next tick, on a test clock.
void NextTick() {
  TestClock clock;
  clock.Advance(2000);
  ProcessEvents();
}

uint32_t U16(const Bytes& b, size_t at) { return b.data()[at] | b.data()[at + 1] << 8; }
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// The screen under a rectangle as 24-bit bottom-up rows, laid out like a BMP's pixels.
std::string ScreenRows(const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int rowSize = (24 * w + 31) / 32 * 4;
  std::string rows(static_cast<size_t>(rowSize) * h, '\0');
  const std::vector<COLORREF> pixels = screen_capture::Pixels(nullptr, r.left, r.top, w, h);
  if (pixels.empty()) return rows;
  for (int y = 0; y < h; ++y) {
    char* row = &rows[static_cast<size_t>(h - 1 - y) * rowSize];
    for (int x = 0; x < w; ++x) {
      const COLORREF c = pixels[static_cast<size_t>(y) * w + x];
      row[3 * x] = static_cast<char>(GetBValue(c));
      row[3 * x + 1] = static_cast<char>(GetGValue(c));
      row[3 * x + 2] = static_cast<char>(GetRValue(c));
    }
  }
  return rows;
}

// Pixel rows compared without printing them: the number of differing bytes.
size_t Differences(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

RECT CanvasOnScreen() {
  RECT r;
  GetWindowRect(H(图片框1), &r);
  return r;
}

// A saved file read back by the project's decoder.
Picture Decoded(const Bytes& file) { return DecodePicture(file); }

COLORREF PixelAt(const Picture& picture, int x, int y) {
  const uint8_t* p = picture.frames[0].pixels.data() + (static_cast<size_t>(y) * picture.width + x) * 4;
  return RGB(p[2], p[1], p[0]);
}

// Within what JPEG's rounding does to a flat colour.
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 12 && std::abs(GetGValue(a) - GetGValue(b)) <= 12 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 12;
}

// How many pixels of a region are not near `colour`.
int CountOther(const Picture& picture, RECT region, COLORREF colour) {
  int n = 0;
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) n += !Near(PixelAt(picture, x, y), colour);
  return n;
}

// How far a decoded picture is from the screen's rows (24-bit, bottom-up): the largest
// difference of one channel, and the mean over all channels.
struct Distance {
  int largest = 0;
  double mean = 0;
};
Distance FromScreen(const std::string& rows, const Picture& picture) {
  Distance d;
  int w = picture.width, h = picture.height;
  size_t rowSize = (24 * w + 31) / 32 * 4;
  if (rows.size() != rowSize * h) return {256, 256};
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        int screen = static_cast<unsigned char>(rows[rowSize * (h - 1 - y) + 3 * x + c]);
        int saved = picture.frames[0].pixels[(static_cast<size_t>(y) * w + x) * 4 + c];
        d.largest = std::max(d.largest, std::abs(screen - saved));
        sum += std::abs(screen - saved);
      }
  d.mean = sum / (3.0 * w * h);
  return d;
}

// The folder's files by name, in GBK.
std::vector<Text> FilesIn(const std::wstring& folder) {
  std::vector<Text> names;
  for (const std::wstring& name : test_files::FilesIn(folder)) names.push_back(FromWide(name));
  std::sort(names.begin(), names.end(), [](const Text& a, const Text& b) { return a.str() < b.str(); });
  return names;
}

void Empty(const std::wstring& folder) {
  for (const Text& name : FilesIn(folder)) DeleteFileW((folder + L"\\" + ToWide(name)).c_str());
}

Text InFolder(const std::wstring& folder, const Text& name) { return JoinText(FromWide(folder), "\\", name); }

// The numbers a generator starting at state 1 draws: the numbers of a run's saves.
std::vector<int32_t> RunSequence(int count) {
  std::vector<int32_t> numbers;
  uint32_t state = 1;
  for (int i = 0; i < count; ++i) {
    state = state * 214013u + 2531011u;
    numbers.push_back(static_cast<int32_t>((state >> 16) & 0x7FFF) % 100000);
  }
  return numbers;
}

// The wall clock stopped at a given moment; ticks keep running for the delays.
class FixedClock {
 public:
  explicit FixedClock(DateFields at) {
    moment() = at;
    Clock c = StandardClock();
    c.localTime = [] { return moment(); };
    old_ = SetClock(c);
  }
  ~FixedClock() { SetClock(old_); }

 private:
  static DateFields& moment() {
    static DateFields m;
    return m;
  }
  Clock old_;
};

void PressCanvasSize(const wchar_t* width, const wchar_t* height) {
  SetWindowTextW(H(x), width);
  SetWindowTextW(H(y), height);
  SendMessageW(H(按钮1), BM_CLICK, 0, 0);
  ProcessEvents();
}

class Export : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    test_windows::StartWindowRuntime({&kMainWindowDef});
    InstallEditorExternals();
    redirect = new DesktopRedirect;
    desktop = test_files::NewTempFolder(L"zanvo_desktop_");
    DesktopRedirect::Set(desktop);
    ASSERT_TRUE(test::WithTimePassing([] { return LoadWindow(kMainWindow); }));  // the welcome delay
  }
  static void TearDownTestSuite() {
    UnloadWindow(kMainWindow, true);
    Empty(desktop);
    RemoveDirectoryW(desktop.c_str());
    delete redirect;
  }
  void SetUp() override {
    DesktopRedirect::Set(desktop);
    Empty(desktop);
    ASSERT_EQ(JoinText(FromWide(desktop), "\\"), SpecialFolder(3)) << "the desktop follows the shell folder key";
  }

  // Saves and returns the one new file's name and bytes.
  static void SaveOne(Text* name, Bytes* bytes, std::string* screen) {
    Shown shown = Click(按钮3);
    *screen = shown.canvas;
    EXPECT_EQ(Text("已保存至桌面"), shown.during);
    EXPECT_EQ(Text(""), shown.after);
    std::vector<Text> files = FilesIn(desktop);
    ASSERT_EQ(1u, files.size());
    *name = files[0];
    *bytes = ReadWholeFile(InFolder(desktop, files[0]));
  }

  static DesktopRedirect* redirect;
  static std::wstring desktop;
};
DesktopRedirect* Export::redirect = nullptr;
std::wstring Export::desktop;

TEST_F(Export, SavedFileIsTheCanvasAsAJpeg) {
  struct Case {
    const wchar_t* width;
    const wchar_t* height;
    int w, h;
  };
  const Case cases[] = {{L"250", L"250", 250, 250}, {L"100", L"50", 100, 50}, {L"7", L"3", 7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    PressCanvasSize(c.width, c.height);
    Empty(desktop);
    Text name;
    Bytes jpeg;
    std::string screen;
    SaveOne(&name, &jpeg, &screen);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(0xFF, jpeg.data()[0]);
    EXPECT_EQ(0xD8, jpeg.data()[1]);
    Picture picture = Decoded(jpeg);
    ASSERT_EQ(1u, picture.frames.size());
    EXPECT_EQ(c.w, picture.width);
    EXPECT_EQ(c.h, picture.height);
    if (picture.width != c.w || picture.height != c.h) continue;
    Distance d = FromScreen(screen, picture);
    EXPECT_LE(d.largest, 64) << "the pixels are the screen's";
    EXPECT_LE(d.mean, 3.0) << "the pixels are the screen's";
  }
  PressCanvasSize(L"250", L"250");
}

TEST_F(Export, OnlyWhatTheScreenShowsInsideTheCanvasLeaves) {
  PressCanvasSize(L"250", L"250");
  // wb1 lies over the right edge of the canvas; wb2 is hidden over its left part.
  WriteProperty(kMainWindow, wb1, Prop::Caption, Text("超出边缘的文字"));
  WriteProperty(kMainWindow, wb1, Prop::Left, 200);
  WriteProperty(kMainWindow, wb1, Prop::Top, 40);
  WriteProperty(kMainWindow, wb2, Prop::Caption, Text("隐藏的文字隐藏的文字"));
  WriteProperty(kMainWindow, wb2, Prop::Left, 20);
  WriteProperty(kMainWindow, wb2, Prop::Top, 120);
  ASSERT_FALSE(IsWindowVisible(H(wb2)));
  // The signature line, shown by its check box at the next tick of the timer.
  SendMessageW(H(选择框1), BM_CLICK, 0, 0);
  NextTick();
  ASSERT_TRUE(IsWindowVisible(H(透明标签1)));
  ASSERT_EQ(241, ReadInt(kMainWindow, 透明标签1, Prop::Top));
  DelayWithEvents(500);

  Text name;
  Bytes jpeg;
  std::string screen;
  SaveOne(&name, &jpeg, &screen);
  Picture saved = Decoded(jpeg);
  ASSERT_EQ(250, saved.width);
  ASSERT_EQ(250, saved.height);
  EXPECT_LE(FromScreen(screen, saved).mean, 3.0) << "the pixels are the screen's";

  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // In canvas coordinates (the canvas sits at 10, 10): wb1 from x 190, wb2 from x 10.
  EXPECT_GT(CountOther(saved, {190, 30, 250, 78}, face), 10) << "the part of wb1 inside the canvas";
  EXPECT_GT(CountOther(saved, {246, 30, 250, 78}, face), 0) << "wb1's text runs up to the cut";
  EXPECT_EQ(0, CountOther(saved, {0, 100, 180, 160}, face)) << "no trace of the hidden wb2";
  int grey = 0;
  for (int y = 231; y < 247; ++y)
    for (int x = 2; x < 154; ++x) grey += Near(PixelAt(saved, x, y), RGB(0xC0, 0xC0, 0xC0));
  EXPECT_GT(grey, 10) << "the signature line is in the picture";

  SendMessageW(H(选择框1), BM_CLICK, 0, 0);
  NextTick();
  EXPECT_FALSE(IsWindowVisible(H(透明标签1)));
  WriteProperty(kMainWindow, wb1, Prop::Left, 395);
  WriteProperty(kMainWindow, wb1, Prop::Top, 2);
  WriteProperty(kMainWindow, wb1, Prop::Caption, Text("文本1"));
}

TEST_F(Export, AnOutlinedCaptionKeepsItsOutlineInTheSavedPicture) {
  PressCanvasSize(L"250", L"250");
  const Value font = ReadProperty(kMainWindow, wb1, Prop::Font);
  WriteProperty(kMainWindow, wb1, Prop::Caption, Text("描边 Outline"));
  WriteProperty(kMainWindow, wb1, Prop::Left, 20);
  WriteProperty(kMainWindow, wb1, Prop::Top, 60);
  WriteFontField(kMainWindow, wb1, FontField::Size, 20);
  WriteFontField(kMainWindow, wb1, FontField::Bold, true);
  // Yellow is light: a black outline. The canvas without a picture is nearly white.
  WriteProperty(kMainWindow, wb1, Prop::TextColour, Colour{RGB(255, 255, 0)});
  // In canvas coordinates (the canvas sits at 10, 10).
  const RECT letters{10, 50, 234, 98};
  auto count = [&](const Picture& p, COLORREF colour) {
    int n = 0;
    for (int y = letters.top; y < letters.bottom; ++y)
      for (int x = letters.left; x < letters.right; ++x) n += Near(PixelAt(p, x, y), colour);
    return n;
  };
  for (bool outline : {true, false}) {
    SCOPED_TRACE(outline);
    WriteProperty(kMainWindow, wb1, Prop::Outline, outline);
    Empty(desktop);
    Text name;
    Bytes jpeg;
    std::string screen;
    SaveOne(&name, &jpeg, &screen);
    Picture saved = Decoded(jpeg);
    ASSERT_EQ(250, saved.width);
    ASSERT_EQ(250, saved.height);
    int yellow = count(saved, RGB(255, 255, 0)), black = count(saved, RGB(0, 0, 0));
    EXPECT_GT(yellow, 50) << "the letters are in the picture";
    if (outline)
      EXPECT_GT(black, yellow / 2) << "so is their black outline";
    else
      EXPECT_EQ(0, black) << "no outline without 描边";
  }
  WriteProperty(kMainWindow, wb1, Prop::Outline, false);
  WriteProperty(kMainWindow, wb1, Prop::TextColour, Colour{RGB(0, 0, 0)});
  WriteProperty(kMainWindow, wb1, Prop::Font, font);
  WriteProperty(kMainWindow, wb1, Prop::Left, 395);
  WriteProperty(kMainWindow, wb1, Prop::Top, 2);
  WriteProperty(kMainWindow, wb1, Prop::Caption, Text("文本1"));
}

TEST_F(Export, NamesCarryTheRunsNumbersAndTheDateTime) {
  std::vector<int32_t> numbers = RunSequence(3);
  ASSERT_EQ(41, numbers[0]);
  struct Case {
    DateFields at;
    const char* stamp;
    bool earlierFileThere;  // a file of the first name exists already
  };
  const Case cases[] = {
      {{2016, 7, 9, 14, 43, 12}, "2016年7月9日14时43分12秒", false},
      {{2016, 7, 9, 0, 0, 0}, "2016年7月9日", false},
      {{2016, 12, 31, 23, 5, 0}, "2016年12月31日23时5分", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    Empty(desktop);
    FixedClock clock(c.at);
    SeedRandom(1);  // the generator as every run starts it
    Text first = JoinText("Zanvo", ToText(numbers[0]), c.stamp, ".jpg");
    Text second = JoinText("Zanvo", ToText(numbers[1]), c.stamp, ".jpg");
    Text third = JoinText("Zanvo", ToText(numbers[2]), c.stamp, ".jpg");
    Bytes earlier("an earlier picture", 18);
    if (c.earlierFileThere) { ASSERT_TRUE(WriteWholeFile(InFolder(desktop, first), earlier)); }

    for (int save = 0; save < 2; ++save) EXPECT_EQ(Text("已保存至桌面"), Click(按钮3).during);

    std::vector<Text> expected =
        c.earlierFileThere ? std::vector<Text>{first, second, third} : std::vector<Text>{first, second};
    std::sort(expected.begin(), expected.end(), [](const Text& a, const Text& b) { return a.str() < b.str(); });
    EXPECT_EQ(expected, FilesIn(desktop));
    if (c.earlierFileThere) { EXPECT_EQ(earlier, ReadWholeFile(InFolder(desktop, first))) << "not overwritten"; }
    Picture saved = Decoded(ReadWholeFile(InFolder(desktop, second)));
    EXPECT_EQ(250, saved.width);
    EXPECT_EQ(250, saved.height);
  }
}

// Under ctest a fixture makes this folder read-only (immutable: root ignores mode bits).
std::wstring ReadOnlyFolder() {
  const char* path = getenv("ZANVO_READONLY_FOLDER");
  return path ? BuildPath(path) : std::wstring();
}

bool Writable(const std::wstring& folder) {
  std::wstring probe = folder + L"\\probe.tmp";
  HANDLE f = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  CloseHandle(f);
  DeleteFileW(probe.c_str());
  return true;
}

// The drive root a path without desktop folder would have pointed into.
std::wstring CurrentDriveRoot() {
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  return std::wstring(current, 2);
}

size_t ZanvoFilesIn(const std::wstring& folder) {
  std::vector<Text> files = FilesIn(folder);
  return std::count_if(files.begin(), files.end(), [](const Text& name) { return name.str().rfind("Zanvo", 0) == 0; });
}

TEST_F(Export, SaveThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  struct Case {
    std::wstring folder;
    Text special;  // what the shell then reports as the desktop
  };
  // A desktop folder that does not exist cannot be determined: the shell gives nothing.
  std::vector<Case> cases = {{desktop + L"\\no such folder", Text()}};
  std::wstring readOnly = ReadOnlyFolder();
  if (!readOnly.empty() && !Writable(readOnly)) {
    cases.push_back({readOnly, JoinText(FromWide(readOnly), "\\")});
  } else {
    ADD_FAILURE() << "no read-only folder from the ctest fixture; only the missing desktop is tried";
  }
  size_t inRoot = ZanvoFilesIn(CurrentDriveRoot());

  for (const Case& c : cases) {
    SCOPED_TRACE(FromWide(c.folder).c_str());
    DesktopRedirect::Set(c.folder);
    ASSERT_EQ(c.special, SpecialFolder(3));
    Shown shown = Click(按钮3);
    EXPECT_EQ(Text("保存失败"), shown.during);
    EXPECT_EQ(Text(""), shown.after);
    EXPECT_TRUE(FilesIn(c.folder).empty());
    EXPECT_EQ(inRoot, ZanvoFilesIn(CurrentDriveRoot())) << "nothing lands in the root of the drive";
  }
  DesktopRedirect::Set(desktop);
  EXPECT_TRUE(FilesIn(desktop).empty());
}

TEST_F(Export, AnEmptyCanvasSavesAndCopiesNothing) {
  PressCanvasSize(L"abc", L"50");  // a canvas 0 pixels wide
  ASSERT_EQ(0, ReadInt(kMainWindow, 图片框1, Prop::Width));
  EXPECT_TRUE(ComposePictureBox(kMainWindow, 图片框1).empty());
  Shown saved = Click(按钮3);
  EXPECT_EQ(Text("保存失败"), saved.during);
  EXPECT_TRUE(FilesIn(desktop).empty()) << "no 0-byte file";

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  Shown copied = Click(按钮2);
  EXPECT_EQ(Text("复制失败"), copied.during);
  EXPECT_EQ(Text(""), copied.after);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  CloseClipboard();
  PressCanvasSize(L"250", L"250");
}

// ---- The clipboard ----

std::wstring HelperPath() { return BuildPath(ZANVO_EXPORT_HELPER); }

// Runs the helper with arguments; its exit code, or -1 when it did not end in time.
int RunHelper(const std::wstring& args, HANDLE* keep = nullptr) {
  std::wstring line = L"\"" + HelperPath() + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -2;
  CloseHandle(pi.hThread);
  if (keep) {
    *keep = pi.hProcess;
    return 0;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

TEST_F(Export, CopyLeavesTheCanvasOnTheClipboardForOtherPrograms) {
  struct Case {
    const wchar_t* width;
    const wchar_t* height;
    int w, h;
  };
  for (const Case& c : {Case{L"250", L"250", 250, 250}, Case{L"100", L"50", 100, 50}}) {
    SCOPED_TRACE(c.w);
    PressCanvasSize(c.width, c.height);
    ASSERT_TRUE(PutClipboardText(L"before"));
    Shown shown = Click(按钮2);
    EXPECT_EQ(Text("已复制到粘贴板"), shown.during);
    EXPECT_EQ(Text(""), shown.after);

    std::wstring out = desktop + L"\\clipboard.bmp";
    ASSERT_EQ(0, RunHelper(L"read \"" + out + L"\"")) << "another process finds a bitmap";
    Bytes bmp = ReadWholeFile(FromWide(out));
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(uint32_t(c.w), U32(bmp, 18));
    EXPECT_EQ(uint32_t(c.h), U32(bmp, 22));
    EXPECT_EQ(0u, Differences(shown.canvas, bmp.str().substr(54))) << "the same pixels as the screen";
    DeleteFileW(out.c_str());
  }
  PressCanvasSize(L"250", L"250");
}

TEST_F(Export, CopyWhileAnotherProgramHoldsTheClipboardFails) {
  ASSERT_TRUE(PutClipboardText(L"kept"));
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, L"ZanvoExportTestHeld");
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"ZanvoExportTestRelease");
  HANDLE holder = nullptr;
  ASSERT_EQ(0, RunHelper(L"hold ZanvoExportTestHeld ZanvoExportTestRelease", &holder));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held, 30000)) << "the helper holds the clipboard open";

  Shown shown = Click(按钮2);
  SetEvent(release);
  EXPECT_EQ(Text("复制失败"), shown.during);
  EXPECT_EQ(Text(""), shown.after);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder, 30000));
  CloseHandle(holder);
  CloseHandle(held);
  CloseHandle(release);

  EXPECT_EQ(L"kept", ClipboardText()) << "the clipboard keeps its content";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  CloseClipboard();
}

// Clipboard history, remote desktop or an input method may hold the clipboard for a
// moment when 截图 is pressed: the copy waits for it, and the main window owns the
// bitmap wherever the focus is.
TEST_F(Export, CopyWhileAnotherProgramHoldsTheClipboardForAMomentSucceeds) {
  ASSERT_TRUE(PutClipboardText(L"before"));
  SetFocus(nullptr);
  HANDLE holder = desktop_state::HoldClipboardElsewhere(HelperPath(), 100);
  ASSERT_NE(nullptr, holder);
  Shown shown = Click(按钮2);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder, 30000));
  CloseHandle(holder);
  EXPECT_EQ(Text("已复制到粘贴板"), shown.during);
  EXPECT_TRUE(desktop_state::ClipboardHasBitmap());
  EXPECT_EQ(H(主窗口), GetClipboardOwner());
}

// ---- A fresh run of zanvo.exe ----

TEST_F(Export, EveryRunOfTheProgramNumbersItsSavesAlike) {
  std::vector<int32_t> numbers = RunSequence(2);
  editor_process::RunningEditor run(BuildPath(ZANVO_EXE));
  ASSERT_TRUE(run.started());
  HWND main = run.WaitForMainWindow();
  ASSERT_NE(nullptr, main);
  HWND save = editor_process::ChildWithText(main, L"保存");
  ASSERT_NE(nullptr, save);

  for (int i = 0; i < 2; ++i) {
    Text before = ToText(CurrentTime());
    PostMessageW(save, BM_CLICK, 0, 0);
    ASSERT_TRUE(editor_process::Poll([&] { return FilesIn(desktop).size() == size_t(i + 1); }));
    Text after = ToText(CurrentTime());
    // The name holds the moment of the click: the stamp before or after it.
    Text early = JoinText("Zanvo", ToText(numbers[i]), before, ".jpg");
    Text late = JoinText("Zanvo", ToText(numbers[i]), after, ".jpg");
    std::vector<Text> files = FilesIn(desktop);
    bool found = std::find(files.begin(), files.end(), early) != files.end() ||
                 std::find(files.begin(), files.end(), late) != files.end();
    EXPECT_TRUE(found) << "save " << i + 1 << " is numbered " << numbers[i];
    EXPECT_TRUE(editor_process::Poll([&] { return editor_process::StatusOf(main) == Text(""); }));
  }
}

}  // namespace
