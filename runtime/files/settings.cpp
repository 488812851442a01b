// The program's folder, settings-file values and the system's special folders.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "files.h"
#include "gbk.h"
#include "text.h"

namespace zanvo {

namespace {

// What the platform reads of one value, in characters, terminator included.
const DWORD kIniBuffer = 10240;

// `gbk` cut to at most `limit` bytes without splitting a double-byte character.
// `text` without its leading bytes up to 0x20.
Text SkipLeadingBlanks(const Text& text) {
  size_t i = 0;
  while (i < text.size() && text[i] <= 0x20) ++i;
  return Text(text.str().substr(i));
}

Text CutGbk(const Text& gbk, size_t limit) {
  if (gbk.size() <= limit) return gbk;
  size_t end = 0;
  while (end < limit) {
    size_t step = IsLeadByte(static_cast<unsigned char>(gbk[end])) ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return Text(gbk.str().substr(0, end));
}

Text WithTrailingBackslash(const wchar_t* path) {
  std::wstring folder(path);
  if (folder.empty()) return Text();
  if (folder.back() != L'\\') folder += L'\\';
  return PathFromWide(folder);
}

}  // namespace

namespace {

// The full path of a module's file, however long; empty when the platform fails.
std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);  // cut short: the path is longer than the buffer
  }
}

// Cut in UTF-16, where a backslash cannot hide inside a double-byte character.
size_t LastBackslash(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? 0 : slash;
}

}  // namespace

Text ModuleFolder(void* module) {
  std::wstring path = ModulePath(static_cast<HMODULE>(module));
  return PathFromWide(path.substr(0, LastBackslash(path)));
}

Text ModuleFileName(void* module) {
  std::wstring path = ModulePath(static_cast<HMODULE>(module));
  size_t slash = path.rfind(L'\\');
  return PathFromWide(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

Text RunDirectory() { return ModuleFolder(nullptr); }

Text ReadIniValue(const Text& path, const Text& section, const Text& key, const Text& defaultValue) {
  Text file = SkipLeadingBlanks(path);
  Text name = SkipLeadingBlanks(section);
  Text entry = SkipLeadingBlanks(key);
  if (file.empty() || name.empty() || entry.empty()) return Text();
  std::wstring value(kIniBuffer, L'\0');
  DWORD n = GetPrivateProfileStringW(ToWide(name).c_str(), ToWide(entry).c_str(), ToWide(defaultValue).c_str(),
                                     value.data(), kIniBuffer, ToWide(file).c_str());
  return CutGbk(FromWide(value.data(), static_cast<int>(n)), kIniBuffer - 1);
}

bool WriteIniValue(const Text& path, const Text& section, const Text& key, const Text& value) {
  Text file = SkipLeadingBlanks(path);
  Text name = SkipLeadingBlanks(section);
  Text entry = SkipLeadingBlanks(key);
  if (file.empty() || name.empty() || entry.empty()) return false;
  return WritePrivateProfileStringW(ToWide(name).c_str(), ToWide(entry).c_str(), ToWide(value).c_str(),
                                    ToWide(file).c_str()) != FALSE;
}

Text SpecialFolder(int kind) {
  static const int kShellFolders[] = {CSIDL_PERSONAL,  CSIDL_FAVORITES, CSIDL_DESKTOPDIRECTORY, CSIDL_FONTS,
                                      CSIDL_STARTMENU, CSIDL_PROGRAMS,  CSIDL_STARTUP,          CSIDL_APPDATA};
  wchar_t path[MAX_PATH + 1] = {};
  if (kind >= 1 && kind <= 8) {
    if (!SHGetSpecialFolderPathW(nullptr, path, kShellFolders[kind - 1], FALSE)) return Text();
  } else if (kind == 9) {
    if (!GetWindowsDirectoryW(path, MAX_PATH)) return Text();
  } else if (kind == 10) {
    if (!GetSystemDirectoryW(path, MAX_PATH)) return Text();
  } else if (kind == 11) {
    if (!GetTempPathW(MAX_PATH, path)) return Text();
  } else {
    return Text();
  }
  return WithTrailingBackslash(path);
}

}  // namespace zanvo
