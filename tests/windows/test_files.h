// Files a test puts down, reads back and clears away, named by wide paths as Windows
// gives them.
#pragma once
#include <windows.h>

#include <string>

#include "files.h"
#include "gbk.h"
#include "temp_folder.h"

namespace test_files {

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Empty when the file is missing or unreadable.
inline std::string ReadFileBytes(const std::wstring& path) {
  return zanvo::ReadWholeFile(zanvo::PathFromWide(path)).str();
}

inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  return zanvo::WriteWholeFile(zanvo::PathFromWide(path), zanvo::Bytes(bytes));
}

}  // namespace test_files
