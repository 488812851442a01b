// Files, settings, processes and the shell on real files, folders and processes. Every
// path goes through a folder with a Chinese name, so the GBK conversion is on the way.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "files.h"
#include "gbk.h"
#include "small_volume.h"
#include "temp_folder.h"
#include "thread.h"

using zanvo::Bytes;
using zanvo::Text;

namespace {

const DWORD kWaitMs = 30000;  // bounded waits: generous, never a timing assert

std::wstring Wide(const Text& gbk) {
  int n = MultiByteToWideChar(936, 0, gbk.c_str(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(936, 0, gbk.c_str(), static_cast<int>(gbk.size()), w.data(), n);
  return w;
}

Text Gbk(const std::wstring& wide) {
  int n = WideCharToMultiByte(936, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(936, 0, wide.c_str(), static_cast<int>(wide.size()), s.data(), n, nullptr, nullptr);
  return Text(s);
}

Text Join(const Text& a, const Text& b) { return Text(a.str() + b.str()); }

bool Exists(const Text& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const Text& path) {
  DWORD a = GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes through the platform directly, so a fault in WriteWholeFile cannot hide one in
// the function under test.
void Put(const Text& path, const std::string& bytes) {
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  DWORD put = 0;
  if (!bytes.empty()) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(f);
  ASSERT_EQ(bytes.size(), put);
}

std::string Get(const Text& path) {
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string s(GetFileSize(f, nullptr), '\0');
  DWORD got = 0;
  if (!s.empty()) ReadFile(f, s.data(), static_cast<DWORD>(s.size()), &got, nullptr);
  CloseHandle(f);
  return s.substr(0, got);
}

// A file of `size` bytes without writing them (sparse on the host's file system).
void PutSized(const Text& path, long long size) {
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  LARGE_INTEGER at;
  at.QuadPart = size;
  EXPECT_TRUE(SetFilePointerEx(f, at, nullptr, FILE_BEGIN));
  EXPECT_TRUE(SetEndOfFile(f));
  CloseHandle(f);
}

using test_files::RemoveTree;

// A fresh folder under the temporary folder for each test, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test_files::FreshTempFolder(L"zanvo文件测试_", test_files::NextSuffix());
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override { RemoveTree(folder_); }

  // The test folder with a trailing backslash, followed by `name`.
  Text Path(const Text& name) const { return Join(Gbk(folder_ + L"\\"), name); }
  Text Folder() const { return Gbk(folder_); }

  std::wstring folder_;
};

// ---- RunDirectory

TEST_F(FilesTest, RunDirectoryIsTheExecutablesFolderWithoutTrailingBackslash) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring path(exe);
  Text folder = zanvo::RunDirectory();
  EXPECT_EQ(Gbk(path.substr(0, path.rfind(L'\\'))), folder);
  ASSERT_FALSE(folder.empty());
  EXPECT_NE('\\', folder.str().back());
  EXPECT_TRUE(Exists(Join(folder, "\\files_test.exe")));
}

// ---- ReadWholeFile

TEST_F(FilesTest, ReadWholeFileGivesTheEmptyBlockForNothingToRead) {
  Put(Path("空.bin"), "");
  ASSERT_TRUE(CreateDirectoryW(Wide(Path("子文件夹")).c_str(), nullptr));
  for (const Text& path : {Text(), Path("不存在.bin"), Path("空.bin"), Path("子文件夹"), Path("无此夹\\a.bin")}) {
    SCOPED_TRACE(path.str());
    EXPECT_TRUE(zanvo::ReadWholeFile(path).empty());
  }
}

TEST_F(FilesTest, ReadWholeFileReturnsEveryByte) {
  const std::string bytes("\0\x01GBK:表情\xff\r\n\0end", 17);
  Put(Path("数据.bin"), bytes);
  EXPECT_EQ(bytes, zanvo::ReadWholeFile(Path("数据.bin")).str());
  // Both separators serve.
  EXPECT_EQ(bytes, zanvo::ReadWholeFile(Join(Gbk(folder_), "/数据.bin")).str());
}

TEST_F(FilesTest, ReadWholeFileSharesWithReadersButNotWithWriters) {
  Put(Path("a.bin"), "content");
  std::wstring path = Wide(Path("a.bin"));
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  EXPECT_EQ("content", zanvo::ReadWholeFile(Path("a.bin")).str());
  CloseHandle(reader);

  HANDLE writer =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);
  EXPECT_TRUE(zanvo::ReadWholeFile(Path("a.bin")).empty());
  CloseHandle(writer);
}

TEST_F(FilesTest, ReadWholeFileStopsAtTheSizeLimit) {
  PutSized(Path("limit.bin"), zanvo::kMaxWholeFileSize);
  PutSized(Path("over.bin"), zanvo::kMaxWholeFileSize + 1);
  Bytes atLimit = zanvo::ReadWholeFile(Path("limit.bin"));
  EXPECT_EQ(zanvo::kMaxWholeFileSize, atLimit.size());
  EXPECT_TRUE(zanvo::ReadWholeFile(Path("over.bin")).empty());
}

// ---- WriteWholeFile

TEST_F(FilesTest, WriteWholeFileOverALongerFileLeavesExactlyTheNewBytes) {
  Put(Path("旧.txt"), std::string(5000, 'x'));
  EXPECT_TRUE(zanvo::WriteWholeFile(Path("旧.txt"), Bytes(std::string("新内容"))));
  EXPECT_EQ("新内容", Get(Path("旧.txt")));
}

TEST_F(FilesTest, WriteWholeFileWritesBlocksBackToBack) {
  Bytes a(std::string("ab\0", 3)), empty, b(std::string("表情"));
  EXPECT_TRUE(zanvo::WriteWholeFile(Path("多.bin"), a, empty, b, empty));
  EXPECT_EQ(std::string("ab\0表情", 7), Get(Path("多.bin")));

  // Only empty blocks: the file is truncated, and that counts as written.
  EXPECT_TRUE(zanvo::WriteWholeFile(Path("多.bin"), empty, empty));
  EXPECT_EQ("", Get(Path("多.bin")));
  EXPECT_TRUE(zanvo::WriteWholeFile(Path("新.bin"), empty));
  EXPECT_EQ("", Get(Path("新.bin")));
}

TEST_F(FilesTest, WriteWholeFileFailures) {
  Bytes block(std::string("data"));
  EXPECT_FALSE(zanvo::WriteWholeFile(Text(), block));

  // A missing folder is not created.
  EXPECT_FALSE(zanvo::WriteWholeFile(Path("无此夹\\a.bin"), block));
  EXPECT_FALSE(Exists(Path("无此夹")));

  // The replacing step fails: a reader holds the file without letting it be deleted.
  // The file keeps every byte, and the new file written beside it is gone.
  Put(Path("占用.bin"), "keep");
  HANDLE reader = CreateFileW(Wide(Path("占用.bin")).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  EXPECT_FALSE(zanvo::WriteWholeFile(Path("占用.bin"), block));
  CloseHandle(reader);
  EXPECT_EQ("keep", Get(Path("占用.bin")));
  EXPECT_EQ(std::vector<std::wstring>{L"占用.bin"}, test_files::FilesIn(folder_));
}

// A disk that fills while the file is written: the file replaced keeps every byte, a new
// file is not left half written, and nothing else stays behind.
TEST(FullDisk, WritesThatDoNotFitLeaveEveryFileAsItWas) {
  const std::wstring volume = small_volume::Folder();
  if (volume.empty()) GTEST_SKIP() << small_volume::kNoVolume;
  const std::wstring folder = volume + L"\\写满";
  test_files::RemoveTree(folder);
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const Text original = Gbk(folder + L"\\原图.png"), fresh = Gbk(folder + L"\\新图.jpg");
  const std::string kept(20000, 'o');
  Put(original, kept);
  ASSERT_TRUE(small_volume::FillLeaving(folder, L"filler", 16384));
  const Bytes larger(std::string(64 * 1024, 'n'));

  EXPECT_FALSE(zanvo::WriteWholeFile(original, larger));
  EXPECT_EQ(kept, Get(original));
  EXPECT_EQ(zanvo::Written::Failed, zanvo::WriteNewFile(fresh, larger));
  EXPECT_FALSE(Exists(fresh));
  std::vector<std::wstring> left = test_files::FilesIn(folder);
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::wstring>{L"filler", L"原图.png"}), left);
  test_files::RemoveTree(folder);
}

// ---- WriteNewFile

TEST_F(FilesTest, WriteNewFileNeverTouchesAnExistingFile) {
  Bytes block(std::string("新的"));
  EXPECT_EQ(zanvo::Written::Done, zanvo::WriteNewFile(Path("新.jpg"), block));
  EXPECT_EQ("新的", Get(Path("新.jpg")));

  Put(Path("旧.jpg"), "old picture");
  EXPECT_EQ(zanvo::Written::Exists, zanvo::WriteNewFile(Path("旧.jpg"), block));
  EXPECT_EQ("old picture", Get(Path("旧.jpg")));

  // A missing folder is another failure, not a taken name: trying more names cannot help.
  EXPECT_EQ(zanvo::Written::Failed, zanvo::WriteNewFile(Path("无此夹\\a.jpg"), block));
  EXPECT_EQ(zanvo::Written::Failed, zanvo::WriteNewFile(Text(), block));
  EXPECT_FALSE(Exists(Path("无此夹")));
}

// ---- RenameFile, RemoveFile

TEST_F(FilesTest, RenameFileOntoAnExistingFileChangesNothing) {
  Put(Path("甲.txt"), "first");
  Put(Path("乙.txt"), "second");
  EXPECT_FALSE(zanvo::RenameFile(Path("甲.txt"), Path("乙.txt")));
  EXPECT_EQ("first", Get(Path("甲.txt")));
  EXPECT_EQ("second", Get(Path("乙.txt")));
}

TEST_F(FilesTest, RenameFileMovesIntoAnotherFolder) {
  Put(Path("下载.tmp"), "program");
  ASSERT_TRUE(CreateDirectoryW(Wide(Path("新版")).c_str(), nullptr));
  EXPECT_TRUE(zanvo::RenameFile(Path("下载.tmp"), Path("新版\\zanvo.exe")));
  EXPECT_FALSE(Exists(Path("下载.tmp")));
  EXPECT_EQ("program", Get(Path("新版\\zanvo.exe")));
}

TEST_F(FilesTest, RenameFileFailsWithoutASource) {
  EXPECT_FALSE(zanvo::RenameFile(Path("无.txt"), Path("有.txt")));
  EXPECT_FALSE(Exists(Path("有.txt")));
  EXPECT_FALSE(zanvo::RenameFile(Text(), Path("有.txt")));
}

TEST_F(FilesTest, RemoveFileDeletesOnce) {
  Put(Path("删.txt"), "x");
  EXPECT_TRUE(zanvo::RemoveFile(Path("删.txt")));
  EXPECT_FALSE(Exists(Path("删.txt")));
  EXPECT_FALSE(zanvo::RemoveFile(Path("删.txt")));
  EXPECT_FALSE(zanvo::RemoveFile(Text()));
}

// ---- FileSize

TEST_F(FilesTest, FileSizeFromTheListing) {
  Put(Path("空.bin"), "");
  Put(Path("五.bin"), "12345");
  PutSized(Path("大.bin"), (1LL << 32) + 5);
  struct Case {
    Text path;
    int32_t size;
  } cases[] = {
      {Path("不存在.bin"), -1}, {Text(), -1},        {Path("空.bin"), 0},
      {Path("五.bin"), 5},      {Path("大.bin"), 5},  // the low 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.str());
    EXPECT_EQ(c.size, zanvo::FileSize(c.path));
  }
}

// The download progress reads the size of a file that another thread holds open for
// exclusive writing.
struct Writer {
  std::wstring path;
  HANDLE wrote;  // set after each piece (and once the file is open)
  HANDLE next;   // the test's go-ahead for the next piece
  int pieces;
  bool ok = true;
};

void WritePieces(void* argument) {
  Writer& w = *static_cast<Writer*>(argument);
  HANDLE f = CreateFileW(w.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  w.ok = f != INVALID_HANDLE_VALUE;
  SetEvent(w.wrote);
  if (!w.ok) return;
  std::string piece(1000, 'p');
  for (int i = 0; i < w.pieces; ++i) {
    if (WaitForSingleObject(w.next, kWaitMs) != WAIT_OBJECT_0) break;
    DWORD put = 0;
    w.ok = w.ok && WriteFile(f, piece.data(), 1000, &put, nullptr) && put == 1000;
    SetEvent(w.wrote);
  }
  CloseHandle(f);
}

TEST_F(FilesTest, FileSizeOfAFileBeingWrittenByAnotherThread) {
  Writer w{Wide(Path("下载中.exe")), CreateEventW(nullptr, FALSE, FALSE, nullptr),
           CreateEventW(nullptr, FALSE, FALSE, nullptr), 3};
  void* thread = nullptr;
  ASSERT_TRUE(zanvo::StartThread(WritePieces, &w, &thread));
  ASSERT_NE(nullptr, thread);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w.wrote, kWaitMs));
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(0, zanvo::FileSize(Path("下载中.exe")));
  EXPECT_TRUE(zanvo::ReadWholeFile(Path("下载中.exe")).empty());  // a writer holds it
  for (int i = 1; i <= w.pieces; ++i) {
    SetEvent(w.next);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w.wrote, kWaitMs));
    EXPECT_EQ(1000 * i, zanvo::FileSize(Path("下载中.exe")));
  }
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kWaitMs));
  EXPECT_TRUE(w.ok);
  CloseHandle(thread);
  CloseHandle(w.wrote);
  CloseHandle(w.next);
}

// ---- ReadIniValue

TEST_F(FilesTest, ReadIniValue) {
  Put(Path("config.ini"), "[info]\r\ni=12\r\nii=1.0.3\r\n[版本]\r\n名字=表情工具\r\n");
  const Text ini = Path("config.ini");
  const Text missing = Path("无.ini");
  struct Case {
    Text path, section, key, fallback, expected;
  } cases[] = {
      {ini, "info", "i", "", "12"},
      {ini, "  info", "i", "", "12"},                // leading spaces before the section
      {ini, "\t\r\n info", " \x01ii", "", "1.0.3"},  // control characters count as blanks
      {Join("  ", ini), "info", "ii", "", "1.0.3"},
      {ini, "版本", "名字", "", "表情工具"},
      {ini, "info", "无", "默认", "默认"},
      {ini, "info", "无", "", ""},
      {ini, "无", "i", "", ""},
      {missing, "info", "i", "默认", "默认"},
      {missing, "info", "i", "", ""},
      // Nothing is looked up when a part is empty: not even the default comes back.
      {ini, "info", "", "默认", ""},
      {ini, "   ", "i", "默认", ""},
      {" \t", "info", "i", "默认", ""},
      {Text(), "info", "i", "默认", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.str() + " [" + c.section.str() + "] " + c.key.str());
    EXPECT_EQ(c.expected, zanvo::ReadIniValue(c.path, c.section, c.key, c.fallback));
  }
}

TEST_F(FilesTest, ReadIniValueCutsLongValues) {
  std::string chinese;
  for (int i = 0; i < 6000; ++i) chinese += "表";
  Put(Path("long.ini"), "[s]\r\na=" + std::string(12000, 'a') + "\r\nb=" + chinese + "\r\n");
  EXPECT_EQ(std::string(10239, 'a'), zanvo::ReadIniValue(Path("long.ini"), "s", "a").str());
  // Cut to at most 10239 bytes without splitting a character.
  EXPECT_EQ(chinese.substr(0, 10238), zanvo::ReadIniValue(Path("long.ini"), "s", "b").str());
}

// ---- WriteIniValue

// A value is set in place or added; every other line, comments and all, stays.
TEST_F(FilesTest, WriteIniValueKeepsTheOtherLines) {
  const std::string before = "; installed by setup\r\n[info]\r\ni=11\r\nii=1.3.7.9\r\n[update]\r\npassword=k\r\n";
  struct Case {
    const char* what;
    Text section, key, value;
    std::string after;
  } cases[] = {
      {"a value replaced", "info", "i", "12",
       "; installed by setup\r\n[info]\r\ni=12\r\nii=1.3.7.9\r\n[update]\r\npassword=k\r\n"},
      {"a key added", "info", "iii", "x",
       "; installed by setup\r\n[info]\r\ni=11\r\nii=1.3.7.9\r\niii=x\r\n[update]\r\npassword=k\r\n"},
      {"a section added", "版本", "名字", "表情", before + "[版本]\r\n名字=表情\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Text ini = Path("write.ini");
    Put(ini, before);
    EXPECT_TRUE(zanvo::WriteIniValue(ini, c.section, c.key, c.value));
    EXPECT_EQ(c.value, zanvo::ReadIniValue(ini, c.section, c.key));
    // The platform may end a new section with or without a blank line before it.
    std::string text = Get(ini);
    size_t blank;
    while ((blank = text.find("\r\n\r\n")) != std::string::npos) text.erase(blank, 2);
    EXPECT_EQ(c.after, text);
  }
  EXPECT_FALSE(zanvo::WriteIniValue(Path("无此目录\\x.ini"), "info", "i", "1")) << "a folder that does not exist";
  EXPECT_FALSE(zanvo::WriteIniValue(Path("write.ini"), " ", "i", "1"));
  EXPECT_FALSE(zanvo::WriteIniValue(Path("write.ini"), "info", "", "1"));
}

// ---- Names GBK lacks letters for

// A folder and a file named as a user's folder and a picture may be, given as the system
// gives paths: every operation reaches exactly that name. A text a user typed gets '?'
// for such a letter, never a look-alike.
TEST_F(FilesTest, NamesOutsideGbkReachTheirOwnFiles) {
  const std::wstring folder = folder_ + L"\\Zo\u00EB \u00D8rsted", file = folder + L"\\\U0001F600.png";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const Text home = zanvo::PathFromWide(folder), picture = zanvo::PathFromWide(file);
  EXPECT_EQ(Text("Zo? ?rsted"), zanvo::FromWide(L"Zo\u00EB \u00D8rsted"));
  EXPECT_EQ(file, zanvo::ToWide(picture));

  EXPECT_TRUE(zanvo::WriteWholeFile(picture, Bytes("picture", 7)));
  EXPECT_EQ(std::vector<std::wstring>{L"\U0001F600.png"}, test_files::FilesIn(folder));
  EXPECT_EQ(Bytes("picture", 7), zanvo::ReadWholeFile(picture));
  EXPECT_EQ(7, zanvo::FileSize(picture));
  EXPECT_EQ(zanvo::Written::Exists, zanvo::WriteNewFile(picture, Bytes("x", 1)));
  const Text moved = Join(home, "\\moved.png");
  EXPECT_TRUE(zanvo::RenameFile(picture, moved));
  EXPECT_EQ(std::vector<std::wstring>{L"moved.png"}, test_files::FilesIn(folder));
  EXPECT_TRUE(zanvo::RemoveFile(moved));
  const Text config = Join(home, "\\config.ini");
  EXPECT_TRUE(zanvo::WriteIniValue(config, "info", "i", "7"));
  EXPECT_EQ(Text("7"), zanvo::ReadIniValue(config, "info", "i"));
  EXPECT_EQ(std::vector<std::wstring>{L"config.ini"}, test_files::FilesIn(folder));
}

// ---- SpecialFolder

TEST_F(FilesTest, SpecialFolderDesktopEndsInABackslash) {
  wchar_t desktop[MAX_PATH] = {};
  ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop));
  Text folder = zanvo::SpecialFolder(3);
  EXPECT_EQ(Join(Gbk(desktop), "\\"), folder);
  EXPECT_TRUE(IsFolder(folder));
}

TEST_F(FilesTest, SpecialFolderKinds) {
  for (int kind = -1; kind <= 13; ++kind) {
    SCOPED_TRACE(kind);
    Text folder = zanvo::SpecialFolder(kind);
    if (kind < 1 || kind > 11) {
      EXPECT_TRUE(folder.empty());
      continue;
    }
    // A shell folder that does not exist may come back empty; nothing is created.
    if (kind >= 9 || kind == 3) { EXPECT_FALSE(folder.empty()); }
    if (folder.empty()) continue;
    EXPECT_EQ('\\', folder.str().back());
    EXPECT_NE("\\\\", folder.str().substr(folder.size() - 2));
    EXPECT_TRUE(IsFolder(folder));
  }
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(Join(Gbk(windows), "\\"), zanvo::SpecialFolder(9));
}

// ---- Processes

Text HelperPath() { return Join(zanvo::RunDirectory(), "\\zanvo_process_helper.exe"); }

// Starts the helper from `exe` with the arguments; the handle is the test's.
HANDLE Start(const Text& exe, const std::wstring& arguments) {
  std::wstring line = L"\"" + Wide(exe) + L"\" " + arguments;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(Wide(exe).c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                      &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Whichever of the processes comes first in the system's list.
DWORD FirstListed(std::initializer_list<DWORD> ids) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  DWORD first = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !first; more = Process32NextW(snapshot, &entry)) {
    for (DWORD id : ids) {
      if (entry.th32ProcessID == id) first = id;
    }
  }
  CloseHandle(snapshot);
  return first;
}

// Helper processes that are always ended when the test ends.
class ProcessTest : public FilesTest {
 protected:
  void TearDown() override {
    for (HANDLE p : started_) {
      TerminateProcess(p, 9);
      WaitForSingleObject(p, kWaitMs);
      CloseHandle(p);
    }
    FilesTest::TearDown();
  }

  // A copy of the helper under a name no other process has, started with `arguments`.
  HANDLE StartCopy(const std::wstring& arguments) {
    HANDLE p = Start(copy_, arguments);
    if (p) started_.push_back(p);
    return p;
  }

  void MakeCopy(const Text& name) {
    copy_ = Path(name);
    ASSERT_TRUE(CopyFileW(Wide(HelperPath()).c_str(), Wide(copy_).c_str(), TRUE));
  }

  static bool Ended(HANDLE p, DWORD waitMs) { return WaitForSingleObject(p, waitMs) == WAIT_OBJECT_0; }
  static DWORD ExitCode(HANDLE p) {
    DWORD code = 12345;
    GetExitCodeProcess(p, &code);
    return code;
  }

  Text copy_;
  std::vector<HANDLE> started_;
};

std::wstring UniqueName(const wchar_t* stem) { return stem + std::to_wstring(GetCurrentProcessId()) + L".exe"; }

TEST_F(ProcessTest, KillProcessByNameEndsOnlyTheFirstOfTwo) {
  std::wstring name = UniqueName(L"zv测试_");
  MakeCopy(Gbk(name));
  HANDLE one = StartCopy(L"sleep");
  HANDLE two = StartCopy(L"sleep");
  ASSERT_TRUE(one && two);
  const DWORD first = FirstListed({GetProcessId(one), GetProcessId(two)});
  ASSERT_NE(0u, first);
  HANDLE target = first == GetProcessId(one) ? one : two;
  HANDLE other = target == one ? two : one;

  // The name only, without regard to case.
  Text upper = Gbk(name);
  std::string s = upper.str();
  for (char& ch : s) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  EXPECT_TRUE(zanvo::KillProcessByName(Text(s)));
  ASSERT_TRUE(Ended(target, kWaitMs));
  EXPECT_EQ(0u, ExitCode(target));
  EXPECT_FALSE(Ended(other, 1000));
}

TEST_F(ProcessTest, KillProcessByNameLooksForAWindowTitleFirst) {
  std::wstring name = UniqueName(L"zv窗口_");
  MakeCopy(Gbk(name));
  HANDLE sleeper = StartCopy(L"sleep");
  HANDLE owner = StartCopy(L"window \"" + name + L"\"");
  ASSERT_TRUE(sleeper && owner);
  HWND window = nullptr;
  for (DWORD waited = 0; !window && waited < kWaitMs && !Ended(owner, 0); waited += 50) {
    window = FindWindowW(nullptr, name.c_str());
    if (!window) Sleep(50);
  }
  ASSERT_NE(nullptr, window);
  // By executable name alone the sleeper would be the target.
  ASSERT_EQ(GetProcessId(sleeper), FirstListed({GetProcessId(sleeper), GetProcessId(owner)}));

  EXPECT_TRUE(zanvo::KillProcessByName(Gbk(name)));
  ASSERT_TRUE(Ended(owner, kWaitMs));
  EXPECT_EQ(0u, ExitCode(owner));
  EXPECT_FALSE(Ended(sleeper, 1000));
}

TEST_F(ProcessTest, KillProcessByIdAndFailures) {
  MakeCopy(Gbk(UniqueName(L"zv编号_")));
  HANDLE sleeper = StartCopy(L"sleep");
  ASSERT_TRUE(sleeper);
  EXPECT_TRUE(zanvo::KillProcessByName(static_cast<uint32_t>(GetProcessId(sleeper))));
  ASSERT_TRUE(Ended(sleeper, kWaitMs));
  EXPECT_EQ(0u, ExitCode(sleeper));

  EXPECT_FALSE(zanvo::KillProcessByName(Text()));
  EXPECT_FALSE(zanvo::KillProcessByName(Gbk(UniqueName(L"zv无此进程_"))));
  EXPECT_FALSE(zanvo::KillProcessByName(uint32_t{0}));
}

TEST_F(ProcessTest, KillProcessByNameEndsTheCallingProcessToo) {
  MakeCopy(Gbk(UniqueName(L"zv自己_")));
  HANDLE self = StartCopy(L"killself");
  ASSERT_TRUE(self);
  ASSERT_TRUE(Ended(self, kWaitMs));
  EXPECT_EQ(0u, ExitCode(self));  // 3 would mean the call returned
}

// ---- ShellRun

TEST_F(ProcessTest, ShellRunStartsAProgramWithParametersInAFolder) {
  ASSERT_TRUE(CreateDirectoryW(Wide(Path("工作")).c_str(), nullptr));
  for (int operation : {4, 0, 77}) {  // open, and the default verb for other numbers
    SCOPED_TRACE(operation);
    Text out = Path(Text("目录" + std::to_string(operation) + ".txt"));
    zanvo::ShellRun(operation, HelperPath(), Text("cwd \"" + out.str() + "\""), Path("工作"));
    Bytes written;
    for (DWORD waited = 0; written.empty() && waited < kWaitMs; waited += 50) {
      Sleep(50);
      written = zanvo::ReadWholeFile(out);
    }
    EXPECT_EQ(Path("工作").str(), written.str());
  }
}

// Processes this one started that are still running.
std::vector<DWORD> Children() {
  std::vector<DWORD> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ParentProcessID == GetCurrentProcessId()) children.push_back(entry.th32ProcessID);
  CloseHandle(snapshot);
  return children;
}

BOOL CALLBACK CountVisible(HWND h, LPARAM count) {
  if (IsWindowVisible(h)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

TEST_F(ProcessTest, ShellRunOfAMissingFileStartsNothingAndShowsNothing) {
  std::vector<DWORD> before = Children();  // an earlier test's helper may still be ending
  zanvo::ShellRun(4, Path("不存在.exe"));
  zanvo::ShellRun(4, Text());
  for (DWORD child : Children())
    EXPECT_NE(before.end(), std::find(before.begin(), before.end(), child)) << "started process " << child;
  int windows = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountVisible, reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(0, windows) << "no error box left behind";
}

// ---- StartThread

struct Call {
  HANDLE done;
  void* seen = nullptr;
};

void Record(void* argument) {
  Call* call = static_cast<Call*>(argument);
  call->seen = argument;
  SetEvent(call->done);
}

TEST(StartThread, RunsTheRoutineWithItsArgument) {
  Call call{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  void* handle = nullptr;
  ASSERT_TRUE(zanvo::StartThread(Record, &call, &handle));
  ASSERT_NE(nullptr, handle);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(handle, kWaitMs));
  EXPECT_EQ(&call, call.seen);
  CloseHandle(handle);

  // Detached: no handle comes back, the routine still runs.
  Call detached{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  ASSERT_TRUE(zanvo::StartThread(Record, &detached));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(detached.done, kWaitMs));
  EXPECT_EQ(&detached, detached.seen);
  CloseHandle(call.done);
  CloseHandle(detached.done);

  EXPECT_FALSE(zanvo::StartThread(nullptr));
}

}  // namespace
