// update.exe as the editor starts it: in a folder of its own with update.dll beside it
// (a stand-in whose `更新` shows one box) or without one; what the user sees, how it
// ends, and what its file says about itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <set>
#include <string>
#include <vector>

#include "editor_process.h"
#include "editor_windows.h"
#include "message_boxes.h"
#include "test_files.h"
#include "version_info.h"

using editor_process::BuildPath;
using editor_process::Poll;
using test_files::NewTempFolder;
using test_files::RemoveTree;
using test_files::WriteFileBytes;

namespace {

// A program folder holding update.exe and, when asked, the stand-in as update.dll.
class HostFolder {
 public:
  explicit HostFolder(bool withComponent) : folder_(NewTempFolder(L"zanvo_host_")) {
    CopyFileW(BuildPath(ZANVO_UPDATE_EXE).c_str(), exe().c_str(), FALSE);
    if (withComponent) CopyFileW(BuildPath(ZANVO_STAND_IN).c_str(), (folder_ + L"\\update.dll").c_str(), FALSE);
  }
  ~HostFolder() {
    DeleteFileW(exe().c_str());
    DeleteFileW((folder_ + L"\\update.dll").c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  std::wstring exe() const { return folder_ + L"\\update.exe"; }
  const std::wstring& path() const { return folder_; }

 private:
  std::wstring folder_;
};

struct TopWindow {
  HWND hwnd;
  std::wstring title;
  bool visible;
};

std::vector<TopWindow> TopWindowsOf(DWORD pid) {
  std::pair<DWORD, std::vector<TopWindow>> search{pid, {}};
  EnumWindows(
      [](HWND h, LPARAM p) CALLBACK -> BOOL {
        auto* s = reinterpret_cast<std::pair<DWORD, std::vector<TopWindow>>*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == s->first) s->second.push_back({h, message_boxes::WindowText(h), IsWindowVisible(h) != FALSE});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// What a user saw of one run, watched from outside until the process ended (bounded).
struct Watched {
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  std::set<std::wstring> shown;           // titles of every visible top-level window
  std::vector<message_boxes::Box> boxes;  // answered with OK, in order
  bool startWindowSeen = false;           // "在线更新" existed while a box was up
  SIZE startWindowSize{};
};

Watched Watch(const HostFolder& host) {
  Watched w;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring line = L"\"" + host.exe() + L"\"";
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, host.path().c_str(), &si, &pi))
    return w;
  std::set<HWND> answered;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) {
      w.ended = true;
      break;
    }
    HWND box = message_boxes::BoxOf(pi.dwProcessId);
    for (const TopWindow& t : TopWindowsOf(pi.dwProcessId)) {
      if (t.visible) w.shown.insert(t.title);
      if (box && t.title == L"在线更新") {
        w.startWindowSeen = true;
        RECT r;
        GetWindowRect(t.hwnd, &r);
        w.startWindowSize = {r.right - r.left, r.bottom - r.top};
      }
    }
    if (box && !answered.count(box)) {
      answered.insert(box);
      w.boxes.push_back({message_boxes::WindowText(box), message_boxes::BoxMessage(box)});
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
  if (!w.ended) TerminateProcess(pi.hProcess, 99);
  GetExitCodeProcess(pi.hProcess, &w.exitCode);
  if (!w.ended) w.exitCode = STILL_ACTIVE;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return w;
}

TEST(UpdaterHost, ShowsOnlyTheComponentsWindowAndEndsWhenItReturns) {
  HostFolder host(true);
  Watched w = Watch(host);
  ASSERT_TRUE(w.ended);
  EXPECT_EQ(0u, w.exitCode);
  ASSERT_EQ(1u, w.boxes.size());
  EXPECT_EQ(L"update window", w.boxes[0].caption);
  EXPECT_EQ(std::set<std::wstring>{L"update window"}, w.shown) << "never its own start window";
  // `更新` runs from the created event of the start window, which exists but stays hidden.
  EXPECT_TRUE(w.startWindowSeen);
  EXPECT_EQ(286, w.startWindowSize.cx);
  EXPECT_EQ(294, w.startWindowSize.cy);
}

TEST(UpdaterHost, WithoutUpdateDllShowsTheFatalErrorNamingItAndEndsWithMinusOne) {
  HostFolder host(false);
  Watched w = Watch(host);
  ASSERT_TRUE(w.ended);
  EXPECT_EQ(message_boxes::kFatalExit, w.exitCode);
  ASSERT_EQ(1u, w.boxes.size());
  EXPECT_EQ(L"错误", w.boxes[0].caption);
  EXPECT_EQ(message_boxes::FatalText(L"无法找到指定DLL库文件“update.dll”中的输出命令“更新”"), w.boxes[0].text);
  EXPECT_EQ(std::set<std::wstring>{L"错误"}, w.shown);
}

// The process running `exe`, opened to wait on, or null.
HANDLE ProcessRunning(const std::wstring& exe, DWORD* pid) {
  HANDLE found = nullptr;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, L"update.exe") != 0) continue;
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (p && QueryFullProcessImageNameW(p, 0, path, &size) && lstrcmpiW(path, exe.c_str()) == 0) {
      found = p;
      *pid = entry.th32ProcessID;
    } else if (p) {
      CloseHandle(p);
    }
  }
  CloseHandle(snapshot);
  return found;
}

// The real programs in a folder of their own, as installed: "检查更新" in the editor starts
// update.exe, whose update.dll finds no release page and no server (nothing listens on
// port 1) and so shows its window with what config.ini says is installed.
TEST(UpdaterHost, FromTheEditorsMenuOnlyTheUpdateWindowShows) {
  std::wstring folder = NewTempFolder(L"zanvo_installed_");
  std::wstring built = BuildPath(ZANVO_PROGRAM_DIR);
  for (const wchar_t* file : {L"zanvo.exe", L"herald.dll", L"update.exe", L"update.dll"})
    ASSERT_TRUE(CopyFileW((built + L"\\" + file).c_str(), (folder + L"\\" + file).c_str(), FALSE)) << file;
  CreateDirectoryW((folder + L"\\date").c_str(), nullptr);
  WriteFileBytes(folder + L"\\config.ini",
                 "[info]\r\ni=5\r\nii=1.3.7\r\n[update]\r\nhost=127.0.0.1\r\nport=1\r\n"
                 "address=http://127.0.0.1:1/release.htm\r\n");

  editor_process::RunningEditor editor(folder + L"\\zanvo.exe", folder);
  HWND main = editor.WaitForMainWindow();
  ASSERT_NE(nullptr, main);
  PostMessageW(main, WM_COMMAND, zanvo::MenuItemCommand(zanvo::editor::菜单检查更新), 0);

  DWORD pid = 0;
  HANDLE host = nullptr;
  ASSERT_TRUE(Poll([&] { return (host = ProcessRunning(folder + L"\\update.exe", &pid)) != nullptr; }));
  std::set<std::wstring> shown;
  HWND window = nullptr;
  const bool showsVersion = Poll([&] {
    for (const TopWindow& t : TopWindowsOf(pid))
      if (t.visible) shown.insert(t.title);
    window = editor_process::TopWindowOf(pid, L"在线更新");
    return window && editor_process::ChildWithText(window, L"1.3.7");
  });
  ASSERT_NE(nullptr, window) << "the update window";
  EXPECT_TRUE(showsVersion) << "the update window shows 1.3.7 from config.ini";
  EXPECT_EQ(std::set<std::wstring>{L"在线更新"}, shown);
  // Two windows of that title: the component's, shown, and the host's start window, hidden.
  int visible = 0, hidden = 0;
  for (const TopWindow& t : TopWindowsOf(pid))
    if (t.title == L"在线更新") ++(t.visible ? visible : hidden);
  EXPECT_EQ(1, visible);
  EXPECT_EQ(1, hidden);

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(host, 30000)) << "closing the window ends the host";
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(host, &code);
  EXPECT_EQ(0u, code);
  CloseHandle(host);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(editor.process(), 0)) << "the editor goes on";
  PostMessageW(main, WM_KEYDOWN, VK_ESCAPE, 1);
  WaitForSingleObject(editor.process(), 20000);
  RemoveTree(folder);
}

TEST(UpdaterHost, FileDescribesItselfAsTheGeneralUpdater) {
  std::wstring exe = BuildPath(ZANVO_UPDATE_EXE);
  version_info::VersionInfo info = version_info::Read(exe);
  ASSERT_TRUE(info.found);
  EXPECT_EQ(MAKELONG(3, 1), info.fixed.dwFileVersionMS);
  EXPECT_EQ(MAKELONG(3, 7), info.fixed.dwFileVersionLS);
  EXPECT_EQ(MAKELONG(3, 1), info.fixed.dwProductVersionMS);
  EXPECT_EQ(MAKELONG(3, 7), info.fixed.dwProductVersionLS);
  EXPECT_EQ(std::wstring(L"通用更新程序"), info.Text(L"FileDescription"));
  EXPECT_EQ(std::wstring(L"update"), info.Text(L"ProductName"));
  EXPECT_EQ(std::wstring(L"1.3.7.3"), info.Text(L"FileVersion"));
  EXPECT_EQ(std::wstring(L"1.3.7.3"), info.Text(L"ProductVersion"));
}

}  // namespace
