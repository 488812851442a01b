// Files a test puts down, reads back and clears away, named by wide paths as Windows
// gives them.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "files.h"
#include "gbk.h"

namespace test_files {

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Empty when the file is missing or unreadable.
inline std::string ReadFileBytes(const std::wstring& path) { return zanvo::ReadWholeFile(zanvo::FromWide(path)).str(); }

inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  return zanvo::WriteWholeFile(zanvo::FromWide(path), zanvo::Bytes(bytes));
}

// A folder of the temporary folder, `name` followed by this process's id.
inline std::wstring NewTempFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// A folder and all it holds.
inline void RemoveTree(const std::wstring& path) {
  std::wstring from = path + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  SHFileOperationW(&op);
}

}  // namespace test_files
