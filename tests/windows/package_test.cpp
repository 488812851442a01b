// The installer as a user runs it, silently (/S), in a Wine prefix of the test's own: what
// it puts where, the shortcuts, the program starting from the installed folder, and an
// uninstall that leaves the user's pictures and nothing else.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <set>
#include <string>
#include <vector>

#include "editor_process.h"
#include "test_files.h"

using editor_process::BuildPath;
using editor_process::Poll;
using test_files::Exists;
using test_files::RemoveTree;
using test_files::WriteFileBytes;

namespace {

// Lives under HKEY_CURRENT_USER; SetUp deletes it, Uninstall polls until it is gone, and KeyText
// reads the installer's values from it.
constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zanvo";

// Resolves a CSIDL folder for the current user as it is now (SHGFP_TYPE_CURRENT); the install
// folder and both shortcut paths are built from it.
std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// The whole file as bytes, read in 64 KiB chunks; a file that cannot be opened gives the marker
// text "(unreadable)" instead.
std::string Bytes(const std::wstring& path) {
  std::string bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "(unreadable)";
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(f);
  return bytes;
}

// Every file and folder below `root`, by relative path; folders end in a backslash.
void Walk(const std::wstring& root, const std::wstring& rel, std::vector<std::wstring>& out) {
  WIN32_FIND_DATAW found;
  // `rel` is empty or ends in a backslash, so the pattern is "root\*" at the top and
  // "root\images\*" one level down.
  HANDLE search = FindFirstFileW((root + L"\\" + rel + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    // Skipping these keeps the walk from recursing into the folder itself or its parent.
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The folder is listed before its contents and with a trailing backslash, so an empty folder
      // such as "images\" still shows up and is told apart from a file.
      out.push_back(rel + name + L"\\");
      Walk(root, rel + name + L"\\", out);
    } else {
      out.push_back(rel + name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A set, so the order FindNextFileW returns entries in does not affect comparisons.
std::set<std::wstring> Tree(const std::wstring& root) {
  std::vector<std::wstring> entries;
  Walk(root, L"", entries);
  return {entries.begin(), entries.end()};
}

// Returns the exit code, 1000 when the process cannot be started, or 1001 when it does not end
// within `ms` (it is then terminated with that code). The exe is quoted because the command line
// becomes its argv and the path may hold spaces.
DWORD RunAndWait(const std::wstring& exe, const std::wstring& args, DWORD ms) {
  std::wstring line = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1000;
  DWORD code = 1001;
  if (WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  else
    TerminateProcess(pi.hProcess, code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// Opened only to test whether the key is present.
bool KeyExists() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Only REG_SZ values are accepted; a missing value or one of another type reads as "(none)".
// `size` is in bytes, as RegGetValueW expects.
std::wstring KeyText(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return L"(none)";
  return value;
}

struct Shortcut {
  std::wstring target, folder;
};

// Loads the .lnk through the shell link COM object, which needs the CoInitialize from SetUp. Any
// failing step leaves the fields empty, so a missing shortcut fails the comparisons instead of
// crashing.
Shortcut Resolve(const std::wstring& lnk) {
  Shortcut s;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return s;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(lnk.c_str(), STGM_READ))) {
      wchar_t path[MAX_PATH] = {};
      link->GetPath(path, MAX_PATH, nullptr, 0);
      s.target = path;
      link->GetWorkingDirectory(path, MAX_PATH);
      s.folder = path;
    }
    file->Release();
  }
  link->Release();
  return s;
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    // Whatever an earlier failed run left behind.
    RemoveTree(folder_);
    DeleteFileW(desktopLink_.c_str());
    DeleteFileW(menuLink_.c_str());
    DeleteFileW(savedPicture_.c_str());
    // Without this, Uninstall's wait for the key to vanish could be misled by an entry left by an
    // earlier run.
    RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
  }
  void TearDown() override {
    // The uninstaller is meant to leave this picture, so the test removes it itself.
    DeleteFileW(savedPicture_.c_str());
    CoUninitialize();
  }

  void Install() { ASSERT_EQ(0u, RunAndWait(BuildPath(ZANVO_SETUP), L"/S", 120000)); }

  // The uninstaller runs from a copy of itself in the temporary folder and returns at
  // once; the registry entry is the last thing it removes.
  void Uninstall() {
    // Exit code 0 only means the copy was launched; the poll below waits for the real work.
    ASSERT_EQ(0u, RunAndWait(folder_ + L"\\uninstall.exe", L"/S", 60000));
    ASSERT_TRUE(Poll([] { return !KeyExists(); }, 60000)) << "the uninstaller finished";
  }

  const std::wstring folder_ = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Zanvo";
  const std::wstring desktopLink_ = ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Zanvo.lnk";
  const std::wstring menuLink_ = ShellFolder(CSIDL_PROGRAMS) + L"\\Zanvo.lnk";
  // A picture saved by "保存": "Zanvo", a number, the date-time text, ".jpg".
  const std::wstring savedPicture_ = ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Zanvo12026年12月13日5时30分.jpg";
};

TEST_F(Package, InstallsTheShippedFolderForTheUserWithShortcutsAndTheProgramStarts) {
  Install();
  // The shipped folder as built, byte for byte, and the uninstaller.
  std::wstring ship = BuildPath(ZANVO_SHIP);
  std::set<std::wstring> expected = Tree(ship);
  EXPECT_TRUE(expected.count(L"date\\") && expected.count(L"images\\") && expected.count(L"config.ini"));
  for (const std::wstring& path : expected) {
    // Folders are not byte-compared; the Tree equality below checks them.
    if (path.back() == L'\\') continue;
    EXPECT_TRUE(Bytes(ship + L"\\" + path) == Bytes(folder_ + L"\\" + path)) << path;
  }
  // The uninstaller is the only file the installer adds beyond the shipped folder.
  expected.insert(L"uninstall.exe");
  EXPECT_EQ(expected, Tree(folder_));

  for (const std::wstring& lnk : {desktopLink_, menuLink_}) {
    Shortcut s = Resolve(lnk);
    EXPECT_EQ(folder_ + L"\\zanvo.exe", s.target) << lnk;
    EXPECT_EQ(folder_, s.folder) << lnk;
  }
  EXPECT_EQ(L"Zanvo", KeyText(L"DisplayName"));
  EXPECT_EQ(L"\"" + folder_ + L"\\uninstall.exe\"", KeyText(L"UninstallString"));

  {
    // Started as the shortcut starts it: its target in its folder.
    Shortcut shortcut = Resolve(desktopLink_);
    editor_process::RunningEditor editor(shortcut.target, shortcut.folder);
    ASSERT_TRUE(editor.started());
    HWND main = editor.WaitForMainWindow();
    EXPECT_TRUE(main) << "the main window of the installed zanvo.exe";
    // Escape closes the main window; an lParam of 1 is a repeat count of one.
    if (main) PostMessageW(main, WM_KEYDOWN, VK_ESCAPE, 1);
    editor.WaitForEnd(20000);
  }

  Uninstall();
  EXPECT_FALSE(Exists(folder_)) << "nothing of the program is left";
  EXPECT_FALSE(Exists(desktopLink_));
  EXPECT_FALSE(Exists(menuLink_));
}

TEST_F(Package, UninstallLeavesTheUsersPicturesAndNothingElse) {
  Install();
  WriteFileBytes(savedPicture_, "saved by the user");
  WriteFileBytes(folder_ + L"\\images\\我的.png", "added by the user");
  WriteFileBytes(folder_ + L"\\date\\updatelog.txt", "release notes of the last check");

  Uninstall();
  EXPECT_EQ("saved by the user", Bytes(savedPicture_));
  // Of everything installed, only the images folder survives, holding just the user's picture; the
  // date folder goes, along with the file written into it.
  EXPECT_EQ((std::set<std::wstring>{L"images\\", L"images\\我的.png"}), Tree(folder_));
  EXPECT_FALSE(Exists(desktopLink_));
  EXPECT_FALSE(Exists(menuLink_));
  RemoveTree(folder_);
}

// Per-user: the installer asks for no more rights than its user has.
TEST(PackageFile, InstallerRunsAsTheInvoker) {
  // Loaded as a data file, so none of the installer's code runs; only its resources are read.
  HMODULE file = LoadLibraryExW(BuildPath(ZANVO_SETUP).c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(nullptr, file);
  // Type 24 is RT_MANIFEST, and ID 1 is the manifest Windows applies when the file is started as a
  // process.
  HRSRC manifest = FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(nullptr, manifest);
  // The resource is not zero-terminated, so its length comes from SizeofResource.
  std::string text(static_cast<const char*>(LockResource(LoadResource(file, manifest))),
                   SizeofResource(file, manifest));
  // asInvoker means no elevation prompt, which matches an install into LocalAppData and
  // HKEY_CURRENT_USER.
  EXPECT_NE(std::string::npos, text.find("requestedExecutionLevel level=\"asInvoker\"")) << text;
  FreeLibrary(file);
}

}  // namespace
