// update.exe with the real update.dll, started as the editor starts it: from a program
// folder of its own holding both, a config.ini naming the test's servers and usually a
// "date" folder. tools/http_server.py serves the release page, tools/ftp_server.py the
// update server's layout, both on 127.0.0.1. The test reads the window as a user sees
// it, answers the boxes, closes the window and watches how the process ends.
#include "test_ftp_server.h"
#include "test_http_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_process.h"
#include "gbk.h"
#include "message_boxes.h"
#include "test_files.h"
#include "text_printing.h"

using editor_process::BuildPath;
using editor_process::ChildAt;
using editor_process::Poll;
using test_files::Exists;
using test_files::ReadFileBytes;
using test_files::WriteFileBytes;

namespace {

const zanvo::Text kNotes("修正若干问题\r\n新增动态表情");
const std::wstring kNotesWide = zanvo::ToWide(kNotes);
const wchar_t kUpdateWindow[] = L"在线更新";

std::wstring TempPath(const std::wstring& name) { return test_files::TempPath(name, test_files::NextSuffix()); }

// A program folder: update.exe, update.dll, and what the case puts there.
class ProgramFolder {
 public:
  ProgramFolder() : path_(TempPath(L"zanvo_update_")) {
    CreateDirectoryW(path_.c_str(), nullptr);
    CopyFileW(BuildPath(ZANVO_UPDATE_EXE).c_str(), (path_ + L"\\update.exe").c_str(), FALSE);
    CopyFileW(BuildPath(ZANVO_UPDATE_DLL).c_str(), (path_ + L"\\update.dll").c_str(), FALSE);
  }
  ~ProgramFolder() {
    for (const wchar_t* f : {L"\\date\\updatelog.txt", L"\\config.ini", L"\\update.exe", L"\\update.dll"})
      DeleteFileW((path_ + f).c_str());
    RemoveDirectoryW((path_ + L"\\date").c_str());
    RemoveDirectoryW(path_.c_str());
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  void MakeDateFolder() { CreateDirectoryW((path_ + L"\\date").c_str(), nullptr); }
  bool WriteConfig(const std::string& text) { return WriteFileBytes(path_ + L"\\config.ini", text); }
  std::wstring Notes() const { return path_ + L"\\date\\updatelog.txt"; }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// update.exe running in its folder, as the editor's shell start leaves it; ended on scope
// exit unless it has ended by itself.
class Updater : public editor_process::RunningEditor {
 public:
  explicit Updater(const ProgramFolder& folder) : RunningEditor(folder.path() + L"\\update.exe", folder.path()) {}
};

std::wstring TextAt(HWND window, int left, int top) {
  HWND c = ChildAt(window, left, top);
  if (!c) return L"(no control)";
  return zanvo::ToWide(editor_process::TextOf(c));
}

// What the update window shows, read from outside.
struct Shown {
  std::wstring newest;   // 标签1
  std::wstring version;  // 标签5
  std::wstring size;     // 标签7
  std::wstring notes;    // 编辑框1
  bool buttonEnabled = false;
};

Shown Read(HWND window) {
  Shown s;
  s.notes = TextAt(window, 8, 32);
  s.version = TextAt(window, 68, 128);
  s.newest = TextAt(window, 68, 152);
  s.size = TextAt(window, 68, 176);
  HWND button = ChildAt(window, 192, 129);
  s.buttonEnabled = button && IsWindowEnabled(button);
  return s;
}

// Where the release check ended: the ready window (`按钮1` enabled again) or the box of
// the current branch, with the window as it was read then.
struct Outcome {
  bool ready = false;
  HWND window = nullptr;
  HWND box = nullptr;
  message_boxes::Box boxText;
  Shown shown;
};

Outcome WaitForCheck(const Updater& u) {
  Outcome o;
  Poll(
      [&] {
        o.window = editor_process::TopWindowOf(u.pid(), kUpdateWindow);
        if ((o.box = message_boxes::BoxOf(u.pid()))) return true;
        if (!o.window) return !u.running();
        HWND button = ChildAt(o.window, 192, 129);
        return o.ready = button && IsWindowEnabled(button);
      },
      60000);
  if (o.window) o.shown = Read(o.window);
  if (o.box) o.boxText = {message_boxes::WindowText(o.box), message_boxes::BoxMessage(o.box)};
  return o;
}

void AnswerOk(HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

class UpdateComponentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pageRoot_ = new std::wstring(TempPath(L"zanvo_pages_"));
    ftpRoot_ = new std::wstring(TempPath(L"zanvo_server_"));
    CreateDirectoryW(pageRoot_->c_str(), nullptr);
    CreateDirectoryW(ftpRoot_->c_str(), nullptr);
    CreateDirectoryW((*ftpRoot_ + L"\\zanvo").c_str(), nullptr);
    WriteFileBytes(*ftpRoot_ + L"\\zanvo\\updatelog.txt", kNotes.str());
    http_ = new test_http::Server;
    ftp_ = new test_ftp::Server;
    problem_ = new std::string(http_->Start(*pageRoot_));
    if (problem_->empty()) *problem_ = ftp_->Start(*ftpRoot_, *ftpRoot_ + L".log");
    // Where config.ini says nothing, the component goes to these instead of the real
    // servers: nothing listens at either.
    WriteFileBytes(*ftpRoot_ + L".defaults.ini",
                   "[update]\r\nhost=127.0.0.1\r\nport=1\r\naddress=http://127.0.0.1:1/release.htm\r\n");
    SetEnvironmentVariableW(L"ZANVO_UPDATE_DEFAULTS", (*ftpRoot_ + L".defaults.ini").c_str());
  }
  static void TearDownTestSuite() {
    ftp_->Stop();
    http_->Stop();
    for (int n = 1; n <= pages_; ++n) DeleteFileW((*pageRoot_ + L"\\page" + std::to_wstring(n) + L".htm").c_str());
    RemoveDirectoryW(pageRoot_->c_str());
    for (const wchar_t* f : {L"\\zanvo\\zanvo.exe", L"\\zanvo\\Zanvo.exe", L"\\zanvo\\updatelog.txt"})
      DeleteFileW((*ftpRoot_ + f).c_str());
    RemoveDirectoryW((*ftpRoot_ + L"\\zanvo").c_str());
    RemoveDirectoryW(ftpRoot_->c_str());
    DeleteFileW((*ftpRoot_ + L".log").c_str());
    SetEnvironmentVariableW(L"ZANVO_UPDATE_DEFAULTS", nullptr);
    DeleteFileW((*ftpRoot_ + L".defaults.ini").c_str());
    delete ftp_;
    delete http_;
    delete problem_;
    delete pageRoot_;
    delete ftpRoot_;
  }
  void SetUp() override { ASSERT_EQ("", *problem_) << "test servers"; }

  // The release page under a name of its own; its address.
  static std::string Page(const std::string& text) {
    std::string name = "page" + std::to_string(++pages_) + ".htm";
    WriteFileBytes(*pageRoot_ + L"\\" + test_http::Widen(name), text);
    return http_->Url("/file/" + name);
  }

  // The server's folder "/zanvo/" lists exactly one program file of that name and size.
  static void ServeProgram(const wchar_t* name, DWORD size) {
    DeleteFileW((*ftpRoot_ + L"\\zanvo\\zanvo.exe").c_str());
    DeleteFileW((*ftpRoot_ + L"\\zanvo\\Zanvo.exe").c_str());
    WriteFileBytes(*ftpRoot_ + L"\\zanvo\\" + name, std::string(size, 'z'));
  }

  // config.ini naming the test's servers; `i` null leaves the key out. With the server
  // down the port is one where nothing listens.
  static std::string Config(const char* i, const std::string& address, bool serverDown = false) {
    std::string text = "[info]\r\n";
    if (i) text += std::string("i=") + i + "\r\n";
    text += "ii=1.3.7\r\n[update]\r\nhost=127.0.0.1\r\nport=" + std::to_string(serverDown ? 1 : ftp_->port()) +
            "\r\naccount=" + test_ftp::kUser + "\r\npassword=" + test_ftp::kPassword + "\r\naddress=" + address +
            "\r\n";
    return text;
  }

  static inline test_http::Server* http_ = nullptr;
  static inline test_ftp::Server* ftp_ = nullptr;
  static inline std::string* problem_ = nullptr;
  static inline std::wstring* pageRoot_ = nullptr;
  static inline std::wstring* ftpRoot_ = nullptr;
  static inline int pages_ = 0;
};

// Nothing listens there.
const char kUnreachable[] = "http://127.0.0.1:1/release.htm";
const char kRelease7[] = "<html>+++++7+++++ =====2.0===== -----zanvo-----</html>";

// Release ids that differ: the ready window with notes, versions and size; closing it
// returns from `更新` and the host ends with 0.
TEST_F(UpdateComponentTest, DifferingReleasesShowTheReadyWindow) {
  struct Case {
    const char* what;
    std::string page;  // the release page's text; empty: unreachable
    const char* i;
    const wchar_t* program;  // the name listed in "/zanvo/"
    DWORD size;
    bool dateFolder;
    std::wstring newest, size_shown, notes;
    const char* oldNotes = nullptr;  // left in "date" by an earlier check
    bool serverDown = false;
    bool config = true;
    const char* version = "1.3.7";
  } cases[] = {
      {"newer release", kRelease7, "6", L"zanvo.exe", 1234567, true, L"2.0", L"1205.631835938 KB", kNotesWide},
      {"empty program", kRelease7, "6", L"zanvo.exe", 0, true, L"2.0", L"0 KB", kNotesWide},
      {"one +++++ gives an empty id", "+++++7 =====2.0=====", "7", L"zanvo.exe", 1536, true, L"2.0", L"1.5 KB",
       kNotesWide},
      {"7 and 07 differ", kRelease7, "07", L"zanvo.exe", 2097152, true, L"2.0", L"2048 KB", kNotesWide},
      {"7 and \"7 \" differ", "+++++7 +++++=====2.0=====", "7", L"zanvo.exe", 1024, true, L"2.0", L"1 KB", kNotesWide},
      {"Zanvo.exe is not zanvo.exe", kRelease7, "6", L"Zanvo.exe", 1024, true, L"2.0", L"***", kNotesWide},
      {"page unreachable, i set", "", "5", L"zanvo.exe", 1234567, true, L"", L"1205.631835938 KB", kNotesWide},
      // No release id to compare: the check cannot tell the release is current, so it
      // never says so.
      {"page unreachable, no i", "", nullptr, L"zanvo.exe", 1234567, true, L"", L"1205.631835938 KB", kNotesWide},
      {"page unreachable, empty i", "", "", L"zanvo.exe", 1234567, true, L"", L"1205.631835938 KB", kNotesWide},
      {"page without an id, no i", "=====2.0=====", nullptr, L"zanvo.exe", 1024, true, L"2.0", L"1 KB", kNotesWide},
      // The built-in servers, which the test stands in for with nothing listening.
      {"config.ini missing", "", nullptr, L"zanvo.exe", 1024, true, L"", L"***", L"", nullptr, true, false, ""},
      {"no date folder", kRelease7, "6", L"zanvo.exe", 1234567, false, L"2.0", L"1205.631835938 KB", L""},
      {"server refuses, earlier notes", kRelease7, "6", L"zanvo.exe", 1234567, true, L"2.0", L"***", L"旧的说明",
       "旧的说明", true},
      {"server refuses, no notes", kRelease7, "6", L"zanvo.exe", 1234567, true, L"2.0", L"***", L"", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServeProgram(c.program, c.size);
    ProgramFolder folder;
    if (c.dateFolder) folder.MakeDateFolder();
    if (c.oldNotes) { ASSERT_TRUE(WriteFileBytes(folder.Notes(), c.oldNotes)); }
    if (c.config) {
      ASSERT_TRUE(folder.WriteConfig(Config(c.i, c.page.empty() ? kUnreachable : Page(c.page), c.serverDown)));
    }
    Updater u(folder);
    ASSERT_TRUE(u.started());
    Outcome o = WaitForCheck(u);
    ASSERT_TRUE(o.ready) << "box: " << text_printing::Utf8(o.boxText.text);
    EXPECT_EQ(nullptr, o.box);
    EXPECT_EQ(text_printing::Utf8(c.newest), text_printing::Utf8(o.shown.newest));
    EXPECT_EQ(c.version, text_printing::Utf8(o.shown.version));
    EXPECT_EQ(text_printing::Utf8(c.size_shown), text_printing::Utf8(o.shown.size));
    EXPECT_EQ(text_printing::Utf8(c.notes), text_printing::Utf8(o.shown.notes));
    EXPECT_TRUE(o.shown.buttonEnabled);
    RECT r;
    GetWindowRect(o.window, &r);
    EXPECT_EQ(286, r.right - r.left);
    EXPECT_EQ(285, r.bottom - r.top);
    if (!c.dateFolder)
      EXPECT_FALSE(Exists(folder.path() + L"\\date")) << "nothing creates the folder";
    else if (!c.serverDown)
      EXPECT_EQ(kNotes.str(), ReadFileBytes(folder.Notes())) << "the notes stay after the check";
    else if (c.oldNotes)
      EXPECT_EQ(std::string(c.oldNotes), ReadFileBytes(folder.Notes()));
    else
      EXPECT_FALSE(Exists(folder.Notes()));

    PostMessageW(o.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, u.WaitForEnd()) << "closing the window returns from 更新 and the host ends";
  }
}

// Equal release ids: the message, then this host process ends with 0, and no other
// process named update.exe.
TEST_F(UpdateComponentTest, CurrentReleaseSaysSoAndEndsOnlyItsOwnHost) {
  // Another update.exe, started first: waiting in its ready window.
  ServeProgram(L"zanvo.exe", 1234567);
  ProgramFolder otherFolder;
  otherFolder.MakeDateFolder();
  ASSERT_TRUE(otherFolder.WriteConfig(Config("6", Page(kRelease7))));
  Updater other(otherFolder);
  ASSERT_TRUE(other.started());
  Outcome otherReady = WaitForCheck(other);
  ASSERT_TRUE(otherReady.ready);

  struct Case {
    const char* what;
    std::string page;  // empty: unreachable
    const char* i;
    bool config;
    std::wstring newest, version;
  } cases[] = {
      {"same release", kRelease7, "7", true, L"2.0", L"1.3.7"},
      {"same release, no version on the page", "<p>+++++7+++++</p>", "7", true, L"", L"1.3.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    folder.MakeDateFolder();
    if (c.config) { ASSERT_TRUE(folder.WriteConfig(Config(c.i, c.page.empty() ? kUnreachable : Page(c.page)))); }
    Updater u(folder);
    ASSERT_TRUE(u.started());
    Outcome o = WaitForCheck(u);
    ASSERT_NE(nullptr, o.box) << "no message";
    EXPECT_EQ(L"update", o.boxText.caption);
    EXPECT_EQ(L"已经是最新版本！", o.boxText.text);
    EXPECT_EQ(o.window, GetWindow(o.box, GW_OWNER)) << "the update window's box";
    EXPECT_TRUE(message_boxes::HasTaskbarButton(o.window));
    EXPECT_EQ(text_printing::Utf8(c.newest), text_printing::Utf8(o.shown.newest));
    EXPECT_EQ(text_printing::Utf8(c.version), text_printing::Utf8(o.shown.version));
    EXPECT_EQ(L"***", o.shown.size);
    EXPECT_FALSE(Exists(folder.Notes())) << "no notes fetched";
    bool icon = false;
    for (HWND ch = GetWindow(o.box, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT))
      icon |= message_boxes::ClassOf(ch) == L"Static" && (GetWindowLongW(ch, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
              IsWindowVisible(ch) && SendMessageW(ch, STM_GETICON, 0, 0);
    EXPECT_FALSE(icon) << "no icon";
    int buttons = 0;
    for (HWND ch = GetWindow(o.box, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT))
      buttons += message_boxes::ClassOf(ch) == L"Button" && IsWindowVisible(ch);
    EXPECT_EQ(1, buttons) << "OK only";

    AnswerOk(o.box);
    EXPECT_EQ(0u, u.WaitForEnd()) << "the host ends after the message";
    EXPECT_TRUE(other.running()) << "the other update.exe is not touched";
  }

  PostMessageW(otherReady.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, other.WaitForEnd());
}

// While `按钮1` says a download runs, every close request is refused; then the window
// closes as usual.
TEST_F(UpdateComponentTest, WindowRefusesToCloseWhileTheButtonSaysDownloading) {
  ServeProgram(L"zanvo.exe", 1234567);
  ProgramFolder folder;
  folder.MakeDateFolder();
  ASSERT_TRUE(folder.WriteConfig(Config("6", Page(kRelease7))));
  Updater u(folder);
  ASSERT_TRUE(u.started());
  Outcome o = WaitForCheck(u);
  ASSERT_TRUE(o.ready);
  HWND button = ChildAt(o.window, 192, 129);
  SendMessageW(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"正在下载.."));
  SendMessageW(o.window, WM_CLOSE, 0, 0);
  SendMessageW(o.window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(STILL_ACTIVE, u.WaitForEnd(1000));
  EXPECT_TRUE(IsWindowVisible(o.window));

  SendMessageW(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"更新"));
  PostMessageW(o.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, u.WaitForEnd());
}

// A release page that trickles in, a byte a second, as from an overloaded server: the
// window answers meanwhile, and closing it ends the host at once with its normal code,
// though the server still sends.
TEST_F(UpdateComponentTest, ClosingWhileTheReleasePageTricklesInEndsTheHost) {
  std::string page = Page(kRelease7);
  const std::string path = "/trickle/" + page.substr(page.rfind('/') + 1) + "?piece=1&pause=1000";
  ProgramFolder folder;
  folder.MakeDateFolder();
  ASSERT_TRUE(folder.WriteConfig(Config("6", http_->Url(path))));
  Updater u(folder);
  ASSERT_TRUE(u.started());
  HWND window = nullptr;
  ASSERT_TRUE(Poll([&] { return (window = editor_process::TopWindowOf(u.pid(), kUpdateWindow)) != nullptr; }));
  ASSERT_TRUE(Poll([&] { return http_->Requests(path) == 1; })) << "the release page was never asked for";

  // Each probe waits for an answer for longer than a window may take; a window that
  // waits for the server answers none.
  for (int probe = 0; probe < 5; ++probe) {
    SCOPED_TRACE(probe);
    wchar_t text[64] = {};
    DWORD_PTR done = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &done));
    Sleep(100);
  }
  EXPECT_EQ(L"正在检查", TextAt(window, 68, 152)) << "the check was over before the probes were done";

  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  message_boxes::Run end = message_boxes::WaitAnsweringBoxes(u.process(), u.pid(), 30000);
  ASSERT_TRUE(end.ended) << "update.exe is still running";
  EXPECT_EQ(0u, end.exitCode);
  EXPECT_TRUE(end.boxes.empty());
}

int WindowsOfThisThread() {
  int n = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND, LPARAM p) CALLBACK -> BOOL {
        ++*reinterpret_cast<int*>(p);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&n));
  return n;
}

// Loading the library does only what the loader allows: the host's folder becomes the
// current folder, and no window is made until `更新` is called. Unloading it, with its
// exit processing, leaves the host running.
TEST(UpdateLibrary, LoadMakesTheHostsFolderCurrentAndNoWindow) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring hostFolder = exe;
  hostFolder.resize(hostFolder.rfind(L'\\'));
  ASSERT_TRUE(SetCurrentDirectoryW(test_files::TempRoot().c_str()));
  int windowsBefore = WindowsOfThisThread();

  HMODULE library = LoadLibraryW(BuildPath(ZANVO_UPDATE_DLL).c_str());
  ASSERT_NE(nullptr, library);
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_EQ(text_printing::Utf8(hostFolder), text_printing::Utf8(current));
  EXPECT_EQ(windowsBefore, WindowsOfThisThread());
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_EQ(windowsBefore, WindowsOfThisThread());
}

}  // namespace
