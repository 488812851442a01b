// GBK texts to and from the UTF-16 of the wide Windows functions (code page 936).
#pragma once
#include <string>

#include "value.h"

namespace zanvo::files_detail {

std::wstring Wide(const Text& gbk);
Text Gbk(const wchar_t* wide, size_t length);
inline Text Gbk(const std::wstring& wide) { return Gbk(wide.data(), wide.size()); }

// `text` without its leading bytes up to 0x20.
Text SkipLeadingBlanks(const Text& text);

}  // namespace zanvo::files_detail
