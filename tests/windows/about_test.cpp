// The about window and the menu items that hand work to something outside the editor:
// the window in-process, the launches through zanvo.exe running from a folder of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "clock_steps.h"
#include "controls.h"
#include "editor_process.h"
#include "editor_windows.h"
#include "externals.h"
#include "gbk.h"
#include "message_boxes.h"
#include "program.h"
#include "test_files.h"
#include "window_runtime.h"
#include "version_info.h"

using namespace zanvo;
using namespace zanvo::editor;
using editor_process::BuildPath;
using test_files::NewTempFolder;

namespace {

// Every check below reaches the about window's units through this, by the unit ids of the about
// namespace.
HWND A(int unit) { return WindowHandle(kAboutWindow, unit); }

Text WindowText(HWND h) { return FromWide(message_boxes::WindowText(h)); }

// The outer size, frame and caption included, which the fold test compares with the window's
// Height property.
int OuterHeight(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r.bottom - r.top;
}

// A click on "联系我" as the message queue delivers it.
void ClickContactLink() {
  // Posted rather than sent, so the two clicks reach the label in order through the about window's
  // modal loop; the point (5, 5) lies inside the 48 × 24 label.
  PostMessageW(A(about::标签4), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(A(about::标签4), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// zanvo.exe builds its menu from the same definition as the main window loaded here, so
// a command id found here selects the same item there.
UINT MenuCommand(const char* label) { return editor_process::MenuCommand(WindowHandle(kMainWindow), label); }

// Opens the about window through its menu item and runs one step per timer tick while
// it is open (its modal loop runs them), then closes it with Esc. Returns once closed;
// every step must have run by then, or the window never opened (or closed early).
void WithAboutOpen(std::vector<std::function<void()>> steps) {
  // These are static because the timer procedure is a captureless lambda that can reach only
  // statics; each call resets them, so two calls must never overlap.
  static std::vector<std::function<void()>> script;
  static size_t next;
  script = std::move(steps);
  next = 0;
  // A thread timer with no window. Ticks that come before the about window has loaded do nothing,
  // so the first step waits for it; each later tick runs one step, and the tick after the last
  // step kills the timer and posts Esc.
  const UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
    if (!IsWindowLoaded(kAboutWindow)) return;
    if (next < script.size()) {
      script[next++]();
      return;
    }
    KillTimer(nullptr, id);
    PostMessageW(A(about::窗口), WM_KEYDOWN, VK_ESCAPE, 0);
  });
  // Sending blocks until the menu handler returns, which happens only once the modal about window
  // has closed, so every step runs inside this call.
  SendMessageW(WindowHandle(kMainWindow), WM_COMMAND, MenuCommand("关于"), 0);
  // Killed here as well in case the window never opened or closed early; the count check then
  // reports how many steps are missing.
  KillTimer(nullptr, timer);
  EXPECT_EQ(script.size(), next) << "steps run while the about window was open";
}

// Width and height from a PNG's header or a JPEG's frame header; 0 × 0 otherwise.
std::pair<int, int> PictureSize(const Bytes& b) {
  const unsigned char* p = b.data();
  auto be16 = [&](size_t at) { return p[at] << 8 | p[at + 1]; };
  // For a PNG, offsets 18 and 22 hold the low 16 bits of the big-endian width and height, which is
  // enough for these pictures.
  if (b.size() > 24 && p[0] == 0x89 && p[1] == 'P') return {be16(18), be16(22)};
  // For a JPEG, the walk goes from marker to marker after the start bytes until a start-of-frame
  // marker C0 to C3 is found, where the height sits at +5 and the width at +7. It stops at a byte
  // that is not FF or when fewer than ten bytes remain.
  for (size_t at = 2; b.size() >= 2 && at + 9 < b.size();) {
    if (p[at] != 0xFF) break;
    int marker = p[at + 1];
    if (marker >= 0xC0 && marker <= 0xC3) return {be16(at + 7), be16(at + 5)};
    // The step is 2 for the marker plus the segment length, which counts its own two bytes; a
    // segment of length 16 at offset 2 moves the walk to offset 20.
    at += 2 + be16(at + 2);
  }
  return {0, 0};
}

class Editor : public testing::Test {
 protected:
  // Set up once for the whole suite: a runtime that knows both window definitions, the editor's
  // externals, and then the main window, loaded while the clock passes.
  static void SetUpTestSuite() {
    test_windows::StartWindowRuntime({&kMainWindowDef, &kAboutWindowDef});
    InstallEditorExternals();
    ASSERT_TRUE(test::WithTimePassing([] { return LoadWindow(kMainWindow); }));  // the welcome delay
  }
  static void TearDownTestSuite() { UnloadWindow(kMainWindow, true); }
};

// The centre of a picture box on the screen is not its background: its picture shows.
bool ShowsAPicture(int unit) {
  // One screen pixel at the box's centre is sampled, so the box must be on screen and uncovered; a
  // picture whose centre pixel matches the button-face colour would read as no picture.
  RECT r;
  GetWindowRect(A(unit), &r);
  HDC screen = GetDC(nullptr);
  COLORREF centre = GetPixel(screen, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ReleaseDC(nullptr, screen);
  return centre != GetSysColor(COLOR_BTNFACE);
}

void CheckUnitsAndPictures() {
  EXPECT_EQ(Text("关于软件"), WindowText(A(about::窗口)));
  RECT r;
  GetWindowRect(A(about::窗口), &r);
  // The collapsed outer size; once the contact section is folded out, the height becomes 392.
  EXPECT_EQ(361, r.right - r.left);
  EXPECT_EQ(215, r.bottom - r.top);
  // Only the horizontal position is checked against the screen; the top is not.
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 361) / 2, r.left) << "centred";
  EXPECT_FALSE(GetWindowLongPtrW(A(about::窗口), GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  struct Case {
    int unit;
    int left, top, width, height;
    const char* text;
  };
  const Case cases[] = {
      {about::标签6, 197, 336, 80, 24, "捐助 ￥2.00"},
      {about::图片框3, 195, 192, 140, 140, ""},
      {about::图片框2, 24, 192, 140, 140, ""},
      {about::标签4, 301, 152, 48, 24, "联系我"},
      {about::标签2, 131, 52, 162, 24, "版本：V1.3.79 Build(160709)"},
      {about::标签1, 128, 24, 120, 24, "Zanvo"},
      {about::图片框1, 23, 16, 80, 80, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RECT u;
    GetWindowRect(A(c.unit), &u);
    // The two points of the RECT are mapped from screen coordinates to the about window's client
    // coordinates, which is what the table holds.
    MapWindowPoints(HWND_DESKTOP, A(about::窗口), reinterpret_cast<POINT*>(&u), 2);
    EXPECT_EQ(c.left, u.left);
    EXPECT_EQ(c.top, u.top);
    EXPECT_EQ(c.width, u.right - u.left);
    EXPECT_EQ(c.height, u.bottom - u.top);
    EXPECT_EQ(Text(c.text), WindowText(A(c.unit)));
    EXPECT_FALSE(GetWindowLongPtrW(A(c.unit), GWL_STYLE) & WS_TABSTOP);
  }

  struct Picture {
    int unit;
    unsigned char first;
    int width, height, mode;
  };
  // The first byte tells the data's kind (FF opens a JPEG, 89 a PNG signature). The sizes are
  // those of the stored pictures, not of their 140 × 140 or 80 × 80 boxes.
  const Picture pictures[] = {
      {about::图片框3, 0xFF, 376, 379, 1}, {about::图片框2, 0x89, 306, 306, 2}, {about::图片框1, 0x89, 256, 256, 2}};
  for (const Picture& p : pictures) {
    Bytes bytes = ReadBytes(kAboutWindow, p.unit, Prop::Picture);
    ASSERT_FALSE(bytes.empty()) << p.width;
    EXPECT_EQ(p.first, bytes.data()[0]) << "JPEG or PNG data";
    EXPECT_EQ(std::make_pair(p.width, p.height), PictureSize(bytes));
    EXPECT_EQ(p.mode, ReadInt(kAboutWindow, p.unit, Prop::DisplayMode));
  }

  EXPECT_EQ(0xE03058u, ReadColour(kAboutWindow, about::标签4, Prop::TextColour).bgr);
  // The same LOGFONTW is reused for the second font, and GetObjectW overwrites it whole. A
  // negative lfHeight gives the character height in pixels.
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(A(about::标签4), WM_GETFONT, 0, 0)), sizeof lf, &lf);
  EXPECT_EQ(-12, lf.lfHeight);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_EQ(0x0080FFu, ReadColour(kAboutWindow, about::标签1, Prop::TextColour).bgr);
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(A(about::标签1), WM_GETFONT, 0, 0)), sizeof lf, &lf);
  EXPECT_EQ(-24, lf.lfHeight);
  EXPECT_EQ(700, lf.lfWeight);
  EXPECT_EQ(Text("SimHei"), FromWide(lf.lfFaceName));
}

TEST_F(Editor, AboutUnitsSitWhereTheTableSaysWithOurPictures) {
  // The flag is static because the step is a captureless lambda, and it is reset because statics
  // outlive a single run. It proves the step ran apart from the count check.
  static bool checked;
  checked = false;
  WithAboutOpen({[] {
    CheckUnitsAndPictures();
    EXPECT_TRUE(ShowsAPicture(about::图片框1));
    checked = true;
  }});
  EXPECT_TRUE(checked);
}

TEST_F(Editor, ContactLinkFoldsTheContactSectionOutAndIn) {
  // Static so that the captureless check lambdas can read it; the first step fills it in before
  // any check uses it.
  static RECT start;
  // Client coordinates of the bottom of the visible area.
  static auto visibleBottom = [] {
    RECT c;
    GetClientRect(A(about::窗口), &c);
    return c.bottom;
  };
  struct Step {
    int height;
    const char* caption;
  };
  auto check = [](Step s) {
    return [s] {
      EXPECT_EQ(s.height, OuterHeight(A(about::窗口)));
      EXPECT_EQ(s.height, ReadInt(kAboutWindow, about::窗口, Prop::Height));
      EXPECT_EQ(Text(s.caption), WindowText(A(about::标签4)));
      RECT now;
      GetWindowRect(A(about::窗口), &now);
      EXPECT_EQ(start.left, now.left) << "the top-left corner stays";
      EXPECT_EQ(start.top, now.top);
    };
  };
  // Each click and the check after it are separate ticks 300 ms apart, so the click has been
  // handled before the check. The last check leaves the window expanded, so the Esc closes it that
  // way, and the reopened window must be collapsed again.
  WithAboutOpen({
      [] {
        GetWindowRect(A(about::窗口), &start);
        EXPECT_EQ(215, OuterHeight(A(about::窗口)));
        // 192 is the top of the two lower picture boxes in the table, and 336 is the top of 标签6.
        EXPECT_LE(visibleBottom(), 192) << "the contact section starts below the visible area";
        ClickContactLink();
      },
      [&] {
        check({392, "收起"})();
        EXPECT_GE(visibleBottom(), 336) << "the pictures and their labels come into view";
        EXPECT_TRUE(ShowsAPicture(about::图片框2));
        EXPECT_TRUE(ShowsAPicture(about::图片框3));
      },
      ClickContactLink, check({215, "联系我"}), ClickContactLink, check({392, "收起"}),  // closed while expanded
  });
  EXPECT_FALSE(IsWindowLoaded(kAboutWindow));
  WithAboutOpen({check({215, "联系我"})});  // opens collapsed again
}

TEST_F(Editor, AboutWindowIsModalOverTheMainWindow) {
  static std::vector<std::string> seen;
  seen.clear();
  WithAboutOpen({[] {
    // The states go into one list, recorded inside the modal loop and again after it, so that a
    // failure shows the whole sequence. A window owned by another gets no taskbar button.
    seen.push_back(IsWindowEnabled(WindowHandle(kMainWindow)) ? "main enabled" : "main disabled");
    seen.push_back(GetWindow(A(about::窗口), GW_OWNER) == HiddenOwnerWindow() ? "no taskbar button" : "own button");
  }});
  seen.push_back(IsWindowLoaded(kAboutWindow) ? "still open" : "closed");
  seen.push_back(IsWindowEnabled(WindowHandle(kMainWindow)) ? "main enabled" : "main disabled");
  std::vector<std::string> expected = {"main disabled", "no taskbar button", "closed", "main enabled"};
  EXPECT_EQ(expected, seen);
}

// ---- The launches, through zanvo.exe in a folder of its own ----

void RemoveFolder(const std::wstring& folder) {
  // Deletes the files of one level only, with every result ignored; the entries . and .. simply
  // fail, and a subfolder would keep RemoveDirectoryW from removing the folder.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

// Any attributes count as existing, so a folder of that name counts too.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A program folder holding zanvo.exe, herald.dll and the files asked for.
class CopiedProgram {
 public:
  // report.dll is copied only on request. Copy results are not checked here; a missing file shows
  // up later when the editor is started from this folder.
  CopiedProgram(const std::wstring& name, bool withReport) : folder_(NewTempFolder(name)) {
    std::wstring companions = BuildPath(ZANVO_COMPANION_DIR);
    CopyFileW(BuildPath(ZANVO_EXE).c_str(), (folder_ + L"\\zanvo.exe").c_str(), FALSE);
    CopyFileW((companions + L"\\herald.dll").c_str(), (folder_ + L"\\herald.dll").c_str(), FALSE);
    if (withReport) CopyFileW((companions + L"\\report.dll").c_str(), (folder_ + L"\\report.dll").c_str(), FALSE);
  }
  // Each test declares this before RunningEditor, so the folder goes after the editor's run object
  // has gone.
  ~CopiedProgram() { RemoveFolder(folder_); }
  const std::wstring& path() const { return folder_; }
  std::wstring exe() const { return folder_ + L"\\zanvo.exe"; }

 private:
  std::wstring folder_;
};

TEST_F(Editor, CheckForUpdatesStartsUpdateExeOfTheProgramFolderWhereverTheCurrentFolderIs) {
  CopiedProgram program(L"zanvo_program_", true);
  std::wstring elsewhere = NewTempFolder(L"zanvo_pictures_");
  // The same helper serves as update.exe in both folders, and the file it leaves shows which copy
  // was started.
  std::wstring standIn = BuildPath(ZANVO_EXPORT_HELPER);
  // The same stand-in in both folders: each marks the folder it ran from.
  ASSERT_TRUE(CopyFileW(standIn.c_str(), (program.path() + L"\\update.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(standIn.c_str(), (elsewhere + L"\\update.exe").c_str(), FALSE));
  std::wstring picture = elsewhere + L"\\picture.png";
  ASSERT_TRUE(CopyFileW(BuildPath(ZANVO_PRESET_PICTURE).c_str(), picture.c_str(), FALSE));

  editor_process::RunningEditor run(program.exe(), elsewhere);
  HWND main = run.WaitForMainWindow();
  ASSERT_NE(nullptr, main);

  // The open dialog: choosing a file in the other folder makes it the current folder.
  UINT local = MenuCommand("本地图片");
  ASSERT_NE(0u, local);
  PostMessageW(main, WM_COMMAND, local, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(editor_process::Poll(
      [&] { return (dialog = editor_process::TopWindowOf(run.pid(), L"", L"#32770")) != nullptr; }));
  // 0x47c is the file name box of the system open dialog; a full path there followed by IDOK opens
  // that file.
  SendMessageTimeoutW(GetDlgItem(dialog, 0x47c), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(picture.c_str()), SMTO_NORMAL,
                      5000, nullptr);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(editor_process::Poll([&] { return !IsWindow(dialog); }));
  // The caption leaves "Zanvo" once a picture is loaded.
  ASSERT_TRUE(editor_process::Poll([&] { return editor_process::TextOf(main) != Text("Zanvo"); }))
      << "the picture was taken";

  UINT update = MenuCommand("检查更新");
  ASSERT_NE(0u, update);
  PostMessageW(main, WM_COMMAND, update, 0);
  EXPECT_TRUE(editor_process::Poll([&] { return Exists(program.path() + L"\\update_ran.txt"); }));
  // The open dialog has made elsewhere the current folder, so a launch by relative name would have
  // marked that folder instead of the program folder.
  EXPECT_FALSE(Exists(elsewhere + L"\\update_ran.txt")) << "not the one in the current folder";
  // A zero wait that times out means the process is still running.
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(run.process(), 0)) << "the editor goes on";
  RemoveFolder(elsewhere);
}

TEST_F(Editor, FeedbackWithoutReportDllEndsTheProgramNamingLibraryAndFunction) {
  CopiedProgram program(L"zanvo_noreport_", false);
  editor_process::RunningEditor run(program.exe());
  HWND main = run.WaitForMainWindow();
  ASSERT_NE(nullptr, main);
  UINT feedback = MenuCommand("意见反馈");
  ASSERT_NE(0u, feedback);
  PostMessageW(main, WM_COMMAND, feedback, 0);

  HWND box = nullptr;
  ASSERT_TRUE(editor_process::Poll(
      [&] { return (box = editor_process::TopWindowOf(run.pid(), L"错误", L"#32770")) != nullptr; }));
  // 0xFFFF is the id of a message box's text control.
  Text message = editor_process::TextOf(GetDlgItem(box, 0xFFFF));
  EXPECT_NE(std::string::npos, message.str().find("运行时出错!")) << message.str();
  EXPECT_NE(std::string::npos, message.str().find("无法找到指定DLL库文件“report.dll”中的输出命令“反馈”"))
      << message.str();
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  // Pressing OK ends the editor; its exit code -1 reads back as the DWORD 0xFFFFFFFF.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(run.process(), 20000));
  DWORD code = 0;
  GetExitCodeProcess(run.process(), &code);
  EXPECT_EQ(static_cast<DWORD>(-1), code);
}

// ---- What ships with zanvo.exe ----

TEST(ProgramFile, CarriesIconVersionAndManifestAndThePresetPictures) {
  std::wstring exe = BuildPath(ZANVO_EXE);
  // Loaded as data and image resources only, so its resources can be read without running any of
  // its code.
  HMODULE file = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(nullptr, file);
  // The window class loads icon 1 of the program file (group icon, type 14); the manifest is type 24.
  EXPECT_NE(nullptr, FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)));
  HRSRC manifest = FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(nullptr, manifest);
  // The manifest is not null-terminated, so its length comes from SizeofResource.
  std::string text(static_cast<const char*>(LockResource(LoadResource(file, manifest))),
                   SizeofResource(file, manifest));
  EXPECT_NE(std::string::npos, text.find("Microsoft.Windows.Common-Controls"));
  EXPECT_NE(std::string::npos, text.find("version=\"6.0.0.0\""));
  FreeLibrary(file);

  version_info::VersionInfo info = version_info::Read(exe);
  ASSERT_TRUE(info.found);
  EXPECT_EQ(MAKELONG(3, 1), info.fixed.dwProductVersionMS);
  EXPECT_EQ(MAKELONG(0, 79), info.fixed.dwProductVersionLS);
  EXPECT_EQ(std::wstring(L"Zanvo"), info.Text(L"ProductName"));

  // "预设表情" opens this folder: our own pictures beside the program.
  std::wstring images = exe.substr(0, exe.rfind(L'\\')) + L"\\images\\";
  int pictures = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((images + L"*.png").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    // Only non-empty PNG files count toward the three.
    do pictures += found.nFileSizeLow > 0;
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  EXPECT_GE(pictures, 3);
}

}  // namespace
