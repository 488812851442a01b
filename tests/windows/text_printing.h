// Values in test failures, readable in ctest's log: a zanvo::Text (GBK inside) as UTF-8,
// a byte block by its size alone, and wide texts converted with Utf8.
#pragma once
#include <windows.h>

#include <ostream>
#include <string>

#include "gbk.h"

namespace text_printing {

inline std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace text_printing

namespace zanvo {

// Line breaks shown as \r and \n, so that a text with a trailing break stays on one line.
inline void PrintTo(const Text& text, std::ostream* os) {
  *os << '"';
  for (char c : text_printing::Utf8(ToWide(text))) {
    if (c == '\r')
      *os << "\\r";
    else if (c == '\n')
      *os << "\\n";
    else
      *os << c;
  }
  *os << '"';
}

inline void PrintTo(const Bytes& bytes, std::ostream* os) { *os << bytes.size() << " bytes"; }

}  // namespace zanvo
