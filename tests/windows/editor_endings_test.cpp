// zanvo.exe closed while a handler waits with its message in the status bar (the welcome,
// "保存", "截图", a canvas size out of range): the program ends with exit code 0 and shows
// no message box, and what the handler did before its message stays done. The program runs
// as a process of its own, driven from outside as a user would drive it.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "desktop_state.h"
#include "editor_windows.h"
#include "editor_process.h"
#include "gbk.h"
#include "message_boxes.h"
#include "process_end.h"
#include "test_http_server.h"
#include "test_pictures.h"
#include "text_printing.h"

using editor_process::BuildPath;

namespace {

enum class Start { Welcome, Save, Copy, CanvasTooLarge };
enum class Closing { CloseButton, Esc };

const char kWelcome[] = "欢迎使用";

size_t SavedPictures(const std::wstring& folder) {
  size_t n = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\Zanvo*.jpg").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do ++n;
  while (FindNextFileW(search, &found));
  FindClose(search);
  return n;
}

void EmptyFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  while (FindNextFileW(search, &found));
  FindClose(search);
}

using message_boxes::ClassOf;

class Endings : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    redirect_ = new desktop_state::DesktopRedirect;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    desktop_ = std::wstring(temp) + L"zanvo_endings_desktop_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(desktop_.c_str(), nullptr);
    desktop_state::DesktopRedirect::Set(desktop_);
  }
  static void TearDownTestSuite() {
    delete redirect_;
    redirect_ = nullptr;
    EmptyFolder(desktop_);
    RemoveDirectoryW(desktop_.c_str());
  }

  static inline desktop_state::DesktopRedirect* redirect_ = nullptr;
  static inline std::wstring desktop_;
};

TEST_F(Endings, ClosingWhileAStatusMessageShowsEndsTheProgramQuietly) {
  struct Case {
    const char* what;
    Start start;
    Closing closing;
  };
  const Case cases[] = {
      {"welcome, close button", Start::Welcome, Closing::CloseButton},
      {"welcome, Esc", Start::Welcome, Closing::Esc},
      {"save, close button", Start::Save, Closing::CloseButton},
      {"save, Esc", Start::Save, Closing::Esc},
      {"copy, close button", Start::Copy, Closing::CloseButton},
      {"copy, Esc", Start::Copy, Closing::Esc},
      {"canvas size out of range, close button", Start::CanvasTooLarge, Closing::CloseButton},
      {"canvas size out of range, Esc", Start::CanvasTooLarge, Closing::Esc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyFolder(desktop_);
    editor_process::RunningEditor run(BuildPath(ZANVO_EXE));
    ASSERT_TRUE(run.started());
    HWND main = nullptr;
    if (c.start == Start::Welcome) {
      // The window shows as the welcome delay begins.
      ASSERT_TRUE(editor_process::Poll([&] { return (main = editor_process::TopWindowOf(run.pid(), L"Zanvo")); }));
      ASSERT_TRUE(editor_process::Poll([&] { return editor_process::StatusOf(main) == zanvo::Text(kWelcome); }));
    } else {
      main = run.WaitForMainWindow();
      ASSERT_NE(nullptr, main);
    }

    HWND button = nullptr;
    switch (c.start) {
      case Start::Welcome: break;
      case Start::Save: button = editor_process::ChildWithText(main, L"保存"); break;
      case Start::Copy: button = editor_process::ChildWithText(main, L"截图"); break;
      case Start::CanvasTooLarge: {
        // The box "y", right of "x" under 图片尺寸: a height of 1000.
        HWND height = editor_process::ChildAt(main, 332, 79);
        ASSERT_EQ(L"Edit", ClassOf(height));
        ASSERT_EQ(zanvo::Text("250"), editor_process::TextOf(height));
        DWORD_PTR done = 0;
        ASSERT_TRUE(
            SendMessageTimeoutW(height, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"1000"), SMTO_NORMAL, 5000, &done));
        button = editor_process::ChildWithText(main, L"Ok");
        break;
      }
    }

    // Posted messages are taken in order: the click's handler shows its message and
    // waits; the close is the next thing the program takes, inside that wait (for the
    // welcome, once its text shows). Esc goes where the keyboard's would, to the button
    // the click has focused.
    if (c.start != Start::Welcome) {
      ASSERT_NE(nullptr, button);
      PostMessageW(button, BM_CLICK, 0, 0);
    }
    if (c.closing == Closing::CloseButton) {
      PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
      HWND focused = button ? button : main;
      PostMessageW(focused, WM_KEYDOWN, VK_ESCAPE, 1);
      PostMessageW(focused, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    }
    if (c.start == Start::Welcome) {
      // Until the window is gone the status bar reads the welcome: the close came while it
      // showed. A close taken only after the welcome would leave the next text showing
      // first, and a message sent meanwhile is answered at the program's next look at its
      // queue, before it takes the close.
      for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
        const zanvo::Text status = editor_process::StatusOf(main);
        if (status == zanvo::Text("(no answer)")) break;
        if (status != zanvo::Text(kWelcome)) {
          ADD_FAILURE() << "the status bar read " << text_printing::Utf8(zanvo::ToWide(status))
                        << " before the window closed";
          break;
        }
      }
    }

    process_end::Ending end = process_end::WaitAnsweringBoxes(run.process(), run.pid());
    ASSERT_TRUE(end.ended) << "zanvo.exe is still running";
    EXPECT_EQ(0u, end.exitCode);
    EXPECT_TRUE(end.boxes.empty()) << "a box titled " << text_printing::Utf8(end.boxes[0].caption) << ": "
                                   << text_printing::Utf8(end.boxes[0].text);
    if (c.start == Start::Save) {
      EXPECT_EQ(1u, SavedPictures(desktop_)) << "the picture saved before the close stays";
    }
  }
}

// A picture from a server that answers at once and then trickles, a byte a second, as an
// overloaded server does: the windows keep answering while it arrives, and closing the
// editor ends the program at once with its normal code, though the server still sends.
// The main window takes no input while the network window is up: a user closes that one
// first; ending the task sends the main window its close at once.
TEST_F(Endings, ClosingWhileAPictureTricklesInEndsTheProgram) {
  const std::wstring served = desktop_ + L"_served", picture = served + L"\\slow.png";
  CreateDirectoryW(served.c_str(), nullptr);
  HANDLE file = CreateFileW(picture.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, test_pictures::kPng, sizeof test_pictures::kPng, &written, nullptr));
  CloseHandle(file);
  test_http::Server server;
  ASSERT_EQ("", server.Start(served));

  enum class Closing { NetworkWindowThenMain, MainWindowAtOnce };
  struct Case {
    const char* what;
    Closing closing;
  };
  const Case cases[] = {
      {"the network window with its close button, then the main window", Closing::NetworkWindowThenMain},
      {"the main window's close message, as ending the task sends it", Closing::MainWindowAtOnce},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "/trickle/slow.png?piece=1&pause=1000&case=" + std::to_string(++serial);
    editor_process::RunningEditor run(BuildPath(ZANVO_EXE));
    ASSERT_TRUE(run.started());
    HWND main = run.WaitForMainWindow();
    ASSERT_NE(nullptr, main);
    // The menu lives in the other process: the item's command as the runtime numbers it.
    PostMessageW(main, WM_COMMAND, zanvo::MenuItemCommand(zanvo::editor::菜单网络图片), 0);
    HWND window = nullptr;
    ASSERT_TRUE(
        editor_process::Poll([&] { return (window = editor_process::TopWindowOf(run.pid(), L"载入网络图片")); }));
    HWND box = FindWindowExW(window, nullptr, L"Edit", nullptr);
    HWND add = editor_process::ChildWithText(window, L"加入");
    ASSERT_TRUE(box && add);
    const std::wstring address = test_http::Widen(server.Url(path));
    DWORD_PTR done = 0;
    ASSERT_TRUE(
        SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(address.c_str()), SMTO_NORMAL, 5000, &done));
    PostMessageW(add, BM_CLICK, 0, 0);
    ASSERT_TRUE(editor_process::Poll([&] { return server.Requests(path) == 1; })) << "the fetch never started";

    // Each probe waits for an answer for longer than a window may take; a window that
    // waits for the server answers none. The network window still open afterwards shows
    // they came while the picture was on its way.
    for (int probe = 0; probe < 5; ++probe) {
      SCOPED_TRACE(probe);
      for (HWND h : {main, window}) {
        wchar_t text[64] = {};
        EXPECT_TRUE(SendMessageTimeoutW(h, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &done));
      }
      Sleep(100);
    }
    EXPECT_TRUE(IsWindow(window)) << "the picture arrived before the probes were done";

    if (c.closing == Closing::NetworkWindowThenMain) {
      PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      EXPECT_TRUE(editor_process::Poll([&] { return !IsWindow(window) && IsWindowEnabled(main); }));
      PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
      PostMessageW(main, WM_CLOSE, 0, 0);
    }
    process_end::Ending end = process_end::WaitAnsweringBoxes(run.process(), run.pid(), 30000);
    ASSERT_TRUE(end.ended) << "zanvo.exe is still running";
    EXPECT_EQ(0u, end.exitCode);
    EXPECT_TRUE(end.boxes.empty()) << "a box titled " << text_printing::Utf8(end.boxes[0].caption) << ": "
                                   << text_printing::Utf8(end.boxes[0].text);
  }
  server.Stop();
  DeleteFileW(picture.c_str());
  RemoveDirectoryW(served.c_str());
}

}  // namespace
