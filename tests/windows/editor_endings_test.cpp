// zanvo.exe closed while a handler waits with its message in the status bar (the welcome,
// "保存", "截图", a canvas size out of range): the program ends with exit code 0 and shows
// no message box, and what the handler did before its message stays done. The program runs
// as a process of its own, driven from outside as a user would drive it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "desktop_state.h"
#include "editor_process.h"
#include "gbk.h"
#include "message_boxes.h"
#include "process_end.h"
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

}  // namespace
