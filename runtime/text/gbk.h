// The platform boundary: texts are GBK inside, UTF-16 for the wide Windows functions.
#pragma once
#include <string>

#include "value.h"

namespace zanvo {

std::wstring ToWide(const Text& gbk);
Text FromWide(const std::wstring& wide);
Text FromWide(const wchar_t* wide, int length = -1);

// UTF-8 bytes from outside (dropped text), up to their first zero byte, as GBK.
Text FromUtf8(const std::string& utf8);

// Byte length in GBK of the first `chars` UTF-16 units of `wide`.
int GbkLength(const wchar_t* wide, int chars);

}  // namespace zanvo
