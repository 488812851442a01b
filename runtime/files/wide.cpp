/*
 * Converts between GBK bytes and the UTF-16 of the wide Windows functions in two passes: one call
 * asks how long the result will be, and a second call converts into a buffer of exactly that size.
 */
#include "wide.h"

#include <windows.h>

namespace zanvo::files_detail {

static const UINT kGbk = 936;

std::wstring Wide(const Text& gbk) {
  if (gbk.empty()) return std::wstring();
  const int size = static_cast<int>(gbk.size());
  const int n = MultiByteToWideChar(kGbk, 0, gbk.c_str(), size, nullptr, 0);
  // A failed length query (n <= 0) gives the empty string.
  std::wstring wide(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(kGbk, 0, gbk.c_str(), size, wide.data(), n);
  return wide;
}

Text Gbk(const wchar_t* wide, size_t length) {
  if (!wide || length == 0) return Text();
  const int size = static_cast<int>(length);
  const int n = WideCharToMultiByte(kGbk, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return Text();
  std::string gbk(n, '\0');
  WideCharToMultiByte(kGbk, 0, wide, size, gbk.data(), n, nullptr, nullptr);
  return Text(std::move(gbk));
}

Text SkipLeadingBlanks(const Text& text) {
  size_t i = 0;
  while (i < text.size() && text[i] <= 0x20) ++i;
  return Text(text.str().substr(i));
}

}  // namespace zanvo::files_detail
