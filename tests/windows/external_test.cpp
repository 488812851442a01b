// External library calls on real libraries: binding by name, by ordinal and from the
// system libraries, the library search order, first-call binding, and, in processes
// of their own (external_host.exe), the fatal error boxes and exit codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "editor_process.h"
#include "external.h"
#include "message_boxes.h"
#include "gbk.h"
#include "program.h"
#include "temp_folder.h"

namespace {

using message_boxes::BoxMessage;
using message_boxes::DialogSearch;
using message_boxes::FatalText;
using message_boxes::FindDialog;
using message_boxes::kFatalExit;
using message_boxes::WindowText;
using zanvo::CallExternal;
using zanvo::ExternalEntry;
using zanvo::HandleValue;

std::wstring TestFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring full(path, n);
  return full.substr(0, full.rfind(L'\\'));
}

std::wstring SideFolder() { return TestFolder() + L"\\probe_sub"; }

// The companions are built next to the editor; Wine shows the Unix root as Z:.
std::wstring CompanionFolder() {
  std::wstring path = L"Z:" + zanvo::ToWide(ZANVO_COMPANION_DIR);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::string Gbk(const std::wstring& wide) { return zanvo::FromWide(wide).str(); }

int WINAPI Replacement() { return 77; }

// A binding fault in this process shows the fatal error box, which would wait for a
// user until the test times out. This answers it at once, so the test program ends
// with exit code -1 and the box's text in its output.
class FatalBoxAnswerer : public ::testing::Environment {
 public:
  void SetUp() override { CloseHandle(CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr)); }

 private:
  static DWORD WINAPI Watch(void*) {
    for (;;) {
      Sleep(200);
      DialogSearch s = {GetCurrentProcessId(), nullptr};
      EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&s));
      if (!s.found || WindowText(s.found) != L"错误") continue;
      std::wstring text = BoxMessage(s.found);
      char utf8[2048] = {};
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
      fprintf(stderr, "\nfatal error box in the test process: %s\n", utf8);
      fflush(stderr);
      PostMessageW(s.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
};
const auto* const kAnswerer = ::testing::AddGlobalTestEnvironment(new FatalBoxAnswerer);

class ExternalTest : public ::testing::Test {
 protected:
  void SetUp() override { zanvo::InitRuntime(GetModuleHandleW(nullptr)); }
};

// ---- in this process -------------------------------------------------------------

TEST_F(ExternalTest, BindsByNameOrdinalPathAndFromSystemLibraries) {
  const std::string probePath = Gbk(TestFolder() + L"\\extprobe.dll");
  struct Case {
    const char* library;
    const char* function;
    uint32_t expected;
    const wchar_t* providedBy;  // module expected to hold the binding
  } cases[] = {
      {"user32.dll", "GetDesktopWindow", HandleValue(GetDesktopWindow()), L"user32.dll"},
      {"user32", "GetDesktopWindow", HandleValue(GetDesktopWindow()), L"user32.dll"},
      {"", "GetCurrentProcessId", GetCurrentProcessId(), L"kernel32.dll"},
      {"", "GdiGetBatchLimit", GdiGetBatchLimit(), L"gdi32.dll"},
      {"", "GetDesktopWindow", HandleValue(GetDesktopWindow()), L"user32.dll"},
      // Last of the six: Kernel32 to Mpr are tried and released before it.
      {"", "IsUserAnAdmin", 0xFFFFFFFF, L"shell32.dll"},
      {"extprobe.dll", "Which", 1, L"extprobe.dll"},
      {"extprobe", "Which", 1, L"extprobe.dll"},
      {probePath.c_str(), "Which", 1, L"extprobe.dll"},
      {"extprobe.dll", "#5", 5, L"extprobe.dll"},
      {"extprobe.dll", "#65541", 5, L"extprobe.dll"},  // low 16 bits
  };
  std::vector<ExternalEntry> table;
  for (const Case& c : cases) table.push_back({c.library, c.function});
  zanvo::SetExternalTable(table.data(), table.size());

  bool mprLoadedBefore = GetModuleHandleW(L"mpr.dll") != nullptr;
  for (size_t i = 0; i < table.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.library) + " / " + c.function);
    uint32_t result = CallExternal(static_cast<int>(i));
    if (c.expected != 0xFFFFFFFF) { EXPECT_EQ(c.expected, result); }
    EXPECT_NE(nullptr, table[i].address);
    EXPECT_EQ(GetModuleHandleW(c.providedBy), table[i].module);
  }
  if (!mprLoadedBefore) { EXPECT_EQ(nullptr, GetModuleHandleW(L"mpr.dll")) << "not released"; }
}

TEST_F(ExternalTest, PassesThirtyTwoBitArgumentsInOrder) {
  ExternalEntry table[] = {{"extprobe.dll", "Digits"}, {"user32.dll", "IsWindow"}};
  zanvo::SetExternalTable(table);
  EXPECT_EQ(1234u, CallExternal(0, 1, 2, 3, 4));
  EXPECT_EQ(static_cast<uint32_t>(-1000), CallExternal(0, -1, 0, 0, 0));
  EXPECT_EQ(static_cast<uint32_t>(-9), CallExternal(0, 0, 0, -1, 1));

  HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, w);
  EXPECT_NE(0u, CallExternal(1, HandleValue(w)));
  DestroyWindow(w);
  EXPECT_EQ(0u, CallExternal(1, HandleValue(w)));
}

// The main program's clipboard rows, used the way the picture export uses them.
TEST_F(ExternalTest, EditorClipboardRowsPutABitmapOnTheClipboard) {
  ExternalEntry table[] = {
      {"user32", "OpenClipboard"},  {"", "EmptyClipboard"},     {"", "SetClipboardData"},
      {"user32", "CloseClipboard"}, {"user32.dll", "GetFocus"},
  };
  zanvo::SetExternalTable(table);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(nullptr, bitmap);

  uint32_t owner = CallExternal(4);
  EXPECT_NE(0u, CallExternal(0, owner));
  CallExternal(1);
  CallExternal(2, 2, HandleValue(bitmap));
  CallExternal(3);

  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  for (const ExternalEntry& e : table) EXPECT_EQ(user32, e.module) << e.function;
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_NE(nullptr, GetClipboardData(CF_BITMAP));
  EmptyClipboard();
  CloseClipboard();
}

TEST_F(ExternalTest, LaterCallsUseTheStoredBinding) {
  ExternalEntry table[] = {{"extonce.dll", "Which"}};
  zanvo::SetExternalTable(table);
  EXPECT_EQ(4u, CallExternal(0));
  HMODULE bound = table[0].module;
  ASSERT_NE(nullptr, bound);
  EXPECT_EQ(4u, CallExternal(0));
  EXPECT_EQ(bound, table[0].module);

  // The stored address is what gets called: nothing is looked up again.
  FARPROC original = table[0].address;
  table[0].address = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Replacement));
  EXPECT_EQ(77u, CallExternal(0));
  table[0].address = original;

  // Two calls, one load: a single release unloads the library.
  FreeLibrary(bound);
  EXPECT_EQ(nullptr, GetModuleHandleW(L"extonce.dll"));
  table[0] = {"extonce.dll", "Which"};
}

// A library with its own runtime (as update.dll): its program folder is the host's,
// and the folder of its own file comes second.
TEST_F(ExternalTest, LibraryLooksInProgramFolderThenBesideItself) {
  HMODULE module = LoadLibraryW((SideFolder() + L"\\extmodule.dll").c_str());
  ASSERT_NE(nullptr, module);
  auto callFromModule =
      reinterpret_cast<unsigned(WINAPI*)(int)>(reinterpret_cast<void (*)()>(GetProcAddress(module, "CallFromModule")));
  ASSERT_NE(nullptr, callFromModule);
  EXPECT_EQ(1u, callFromModule(0)) << "the program folder's extprobe.dll comes first";
  EXPECT_EQ(3u, callFromModule(1)) << "extnear.dll lies only beside the library";
}

// ---- in a process of their own ----------------------------------------------------

// A folder under the temporary folder holding a copy of the host and chosen libraries.
class ScratchFolder {
 public:
  ScratchFolder() {
    path_ = test_files::NewTempFolder(L"zanvo_external_", test_files::NextSuffix());
    Copy(TestFolder() + L"\\external_host.exe", L"external_host.exe");
  }
  ~ScratchFolder() {
    for (const std::wstring& f : files_) DeleteFileW((path_ + L"\\" + f).c_str());
    RemoveDirectoryW(path_.c_str());
  }
  bool Copy(const std::wstring& from, const std::wstring& name) {
    files_.push_back(name);
    return CopyFileW(from.c_str(), (path_ + L"\\" + name).c_str(), FALSE) != 0;
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
};

// Starts the host in `folder`.
message_boxes::Run RunHost(const std::wstring& folder, const std::wstring& args) {
  return message_boxes::RunAnsweringBoxes(folder + L"\\external_host.exe", args, folder);
}

TEST(ExternalProcess, HeraldMissingShowsTheErrorBoxAndEnds) {
  ScratchFolder folder;
  message_boxes::Run run = RunHost(folder.path(), L"herald.dll 检查更新");
  ASSERT_TRUE(run.ended);
  ASSERT_EQ(1u, run.boxes.size());
  EXPECT_EQ(L"错误", run.boxes[0].caption);
  EXPECT_EQ(FatalText(L"无法找到指定DLL库文件“herald.dll”中的输出命令“检查更新”"), run.boxes[0].text);
  EXPECT_EQ(kFatalExit, run.exitCode);
}

TEST(ExternalProcess, UnboundEntriesEndTheProgram) {
  struct Case {
    const wchar_t* args;
    const wchar_t* message;
  } cases[] = {
      // The library loads but lacks the function.
      {L"extprobe.dll NoSuch", L"无法找到指定DLL库文件“extprobe.dll”中的输出命令“NoSuch”"},
      // No candidate loads.
      {L"nolib NoSuch", L"无法找到指定DLL库文件“nolib”中的输出命令“NoSuch”"},
      {L"C:\\nowhere\\extprobe.dll Which", L"无法找到指定DLL库文件“C:\\nowhere\\extprobe.dll”中的输出命令“Which”"},
      // None of the six system libraries exports it.
      {L"\"\" NoSuchFunction", L"无法找到指定DLL库文件中的输出命令“NoSuchFunction”"},
      // The program folder's extprobe.dll lacks OnlyHere; the one the platform's search
      // would find has it, but once a candidate has loaded no other is tried.
      {L"--preload \""
       L"%SIDE%"
       L"\\extprobe.dll\" extprobe.dll OnlyHere",
       L"无法找到指定DLL库文件“extprobe.dll”中的输出命令“OnlyHere”"},
  };
  for (const Case& c : cases) {
    std::wstring args = c.args;
    size_t at = args.find(L"%SIDE%");
    if (at != std::wstring::npos) args.replace(at, 6, SideFolder());
    SCOPED_TRACE(zanvo::FromWide(args).str());
    ScratchFolder folder;
    ASSERT_TRUE(folder.Copy(TestFolder() + L"\\extprobe.dll", L"extprobe.dll"));
    message_boxes::Run run = RunHost(folder.path(), args);
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_EQ(L"错误", run.boxes[0].caption);
    EXPECT_EQ(FatalText(c.message), run.boxes[0].text);
    EXPECT_EQ(kFatalExit, run.exitCode);
  }
}

TEST(ExternalProcess, ProgramFolderComesBeforeThePlatformSearch) {
  // The side copy, loaded first, is what the platform's search finds for the bare
  // name (Which = 2); a copy in the program folder (Which = 1) wins over it.
  const std::wstring args = L"--preload \"" + SideFolder() + L"\\extprobe.dll\" --exit-with-result extprobe.dll Which";
  {
    ScratchFolder empty;
    message_boxes::Run run = RunHost(empty.path(), args);
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(2u, run.exitCode) << "the platform's search finds the side copy";
  }
  ScratchFolder folder;
  ASSERT_TRUE(folder.Copy(TestFolder() + L"\\extprobe.dll", L"extprobe.dll"));
  message_boxes::Run run = RunHost(folder.path(), args);
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(1u, run.exitCode);
}

TEST(ExternalProcess, ExitProcessingReleasesBoundLibraries) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.Copy(TestFolder() + L"\\extprobe.dll", L"extprobe.dll"));
  message_boxes::Run run = RunHost(folder.path(), L"--check-release extprobe.dll Which");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(0u, run.exitCode);
}

TEST(ExternalProcess, CompanionsAreCalledByTheirNamesAndReturn) {
  struct Case {
    const wchar_t* library;
    const wchar_t* function;
    const wchar_t* boxCaption;  // nullptr: shows nothing
  } cases[] = {
      {L"herald.dll", L"检查更新", nullptr},
      {L"report.dll", L"反馈", L"意见反馈"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zanvo::FromWide(c.library).str());
    ScratchFolder folder;
    ASSERT_TRUE(folder.Copy(CompanionFolder() + L"\\" + c.library, c.library));
    message_boxes::Run run = RunHost(folder.path(), std::wstring(c.library) + L" " + c.function);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0u, run.exitCode);
    if (!c.boxCaption) {
      EXPECT_TRUE(run.boxes.empty());
      continue;
    }
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_EQ(c.boxCaption, run.boxes[0].caption);
    EXPECT_FALSE(run.boxes[0].text.empty());
  }
}

// gif.dll's function opens a window of its own and returns once the user has closed it.
TEST(ExternalProcess, GifMakerReturnsWhenItsWindowCloses) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.Copy(CompanionFolder() + L"\\gif.dll", L"gif.dll"));
  editor_process::RunningEditor host(folder.path() + L"\\external_host.exe", folder.path(), L"gif.dll 制作gif");
  ASSERT_TRUE(host.started());
  HWND found = nullptr;
  editor_process::Poll([&] { return (found = editor_process::TopWindowOf(host.pid(), L"Gif制作(测试版)")) != nullptr; },
                       60000);
  EXPECT_TRUE(found) << "no window Gif制作(测试版)";
  EXPECT_TRUE(host.running()) << "the call returned with the window open";
  if (found) PostMessageW(found, WM_CLOSE, 0, 0);
  const DWORD code = host.WaitForEnd(60000);
  EXPECT_NE(STILL_ACTIVE, code) << "ended";
  EXPECT_EQ(0u, code);
}

TEST(ExternalProcess, UnbalancedStackIsError6) {
#if !defined(__i386__)
  GTEST_SKIP() << "x86-64 has one calling convention in which the caller restores the stack, "
                  "so no callee can unbalance it; the stack check is exercised by the 32-bit build";
#endif
  ScratchFolder folder;
  ASSERT_TRUE(folder.Copy(TestFolder() + L"\\badstack.dll", L"herald.dll"));
  message_boxes::Run run = RunHost(folder.path(), L"herald.dll 检查更新");
  ASSERT_TRUE(run.ended);
  ASSERT_EQ(1u, run.boxes.size());
  EXPECT_EQ(L"错误", run.boxes[0].caption);
  EXPECT_EQ(L"运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n", run.boxes[0].text);
  EXPECT_EQ(kFatalExit, run.exitCode);
}

}  // namespace
