#include "gbk.h"

#include <windows.h>

namespace zanvo {

// The platform's code page number for GBK (simplified Chinese).
static const UINT kGbk = 936;

std::wstring ToWide(const Text& gbk) {
  if (gbk.empty()) return std::wstring();
  int n = MultiByteToWideChar(kGbk, 0, gbk.c_str(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(kGbk, 0, gbk.c_str(), static_cast<int>(gbk.size()), w.data(), n);
  return w;
}

Text FromWide(const wchar_t* wide, int length) {
  if (!wide) return Text();
  if (length < 0) length = lstrlenW(wide);
  if (length == 0) return Text();
  int n = WideCharToMultiByte(kGbk, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(kGbk, 0, wide, length, s.data(), n, nullptr, nullptr);
  return Text(std::move(s));
}

Text FromWide(const std::wstring& wide) { return FromWide(wide.c_str(), static_cast<int>(wide.size())); }

Text FromUtf8(const std::string& utf8) {
  int length = lstrlenA(utf8.c_str());
  if (length == 0) return Text();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), length, nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), length, w.data(), n);
  return FromWide(w);
}

int GbkLength(const wchar_t* wide, int chars) {
  if (chars <= 0) return 0;
  return WideCharToMultiByte(kGbk, 0, wide, chars, nullptr, 0, nullptr, nullptr);
}

}  // namespace zanvo
