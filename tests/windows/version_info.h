// A program file's version resource as Explorer shows it: the numbers and the
// Chinese (PRC) strings.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace version_info {

struct VersionInfo {
  bool found = false;
  VS_FIXEDFILEINFO fixed{};
  std::vector<char> block;

  // "(none)" where the string is missing.
  std::wstring Text(const wchar_t* name) const {
    wchar_t* value = nullptr;
    UINT length = 0;
    std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    if (block.empty() || !VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
      return L"(none)";
    return value;
  }
};

inline VersionInfo Read(const std::wstring& file) {
  VersionInfo v;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
  if (!size) return v;
  v.block.resize(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoW(file.c_str(), 0, size, v.block.data()) ||
      !VerQueryValueW(v.block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
    return v;
  v.fixed = *fixed;
  v.found = true;
  return v;
}

}  // namespace version_info
