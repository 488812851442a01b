// Folders of the temporary folder that a test makes, fills and clears away. Plain
// Windows calls only, so any test can use them whatever runtime it links.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace test_files {

// The temporary folder, with its trailing backslash.
inline std::wstring TempRoot() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return temp;
}

// `name`, this process's id and `suffix` in the temporary folder: test programs running
// side by side never meet there.
inline std::wstring TempPath(const std::wstring& name, const std::wstring& suffix = std::wstring()) {
  return TempRoot() + name + std::to_wstring(GetCurrentProcessId()) + suffix;
}

// A suffix not given before in this process ("_1", "_2" …), for a folder per test.
inline std::wstring NextSuffix() {
  static int count = 0;
  return L"_" + std::to_wstring(++count);
}

// The names of the files (not the folders) a folder holds, in the order Windows lists them.
inline std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

// Everything a folder holds, read-only files and subfolders included; the folder stays.
inline void EmptyFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      EmptyFolder(path);
      RemoveDirectoryW(path.c_str());
    } else {
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// A folder and all it holds.
inline void RemoveTree(const std::wstring& folder) {
  EmptyFolder(folder);
  RemoveDirectoryW(folder.c_str());
}

// The folder TempPath names, created if it is not there yet.
inline std::wstring NewTempFolder(const std::wstring& name, const std::wstring& suffix = std::wstring()) {
  const std::wstring folder = TempPath(name, suffix);
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// The folder TempPath names, empty: what an earlier run left there goes first. The empty
// text when it cannot be created.
inline std::wstring FreshTempFolder(const std::wstring& name, const std::wstring& suffix = std::wstring()) {
  const std::wstring folder = TempPath(name, suffix);
  RemoveTree(folder);
  return CreateDirectoryW(folder.c_str(), nullptr) ? folder : std::wstring();
}

}  // namespace test_files
