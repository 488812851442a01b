// The platform boundary: texts are GBK inside, UTF-16 for the wide Windows functions.
// Characters GBK lacks cross it as the escapes of wide_text.h: every text converts to
// wide with them read back, so a path a handler built from a system path reaches the
// file system unchanged, and its display shows the real name.
#pragma once
#include <string>

#include "value.h"

namespace zanvo {

std::wstring ToWide(const Text& gbk);

// Texts a user typed or a program sent: what GBK lacks becomes '?', never a look-alike.
Text FromWide(const std::wstring& wide);
Text FromWide(const wchar_t* wide, int length = -1);

// Paths the system gives (folders, dialogs, drops): what GBK lacks is escaped, so the
// text converts back to exactly this path.
Text PathFromWide(const std::wstring& wide);
Text PathFromWide(const wchar_t* wide);

// UTF-8 bytes from outside (dropped text), up to their first zero byte, as GBK.
Text FromUtf8(const std::string& utf8);

// Byte length of FromWide of the first `chars` UTF-16 units of `wide`.
int GbkLength(const wchar_t* wide, int chars);

}  // namespace zanvo
