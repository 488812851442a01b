/*
 * Converts between the runtime's GBK texts and UTF-16 for wide Windows calls. EncodeGbk and
 * DecodeGbk wrap the Windows code page functions and are bundled as kGbkPage, which the
 * wide_text.h routines use in both directions. Wide input becomes text with characters GBK lacks
 * either replaced or escaped, depending on whether it is free text or a path.
 */
#include "gbk.h"

#include <windows.h>

#include "wide_text.h"

namespace zanvo {
namespace {

// The platform's code page number for GBK (simplified Chinese).
const UINT kGbk = 936;

// char16_t and wchar_t are both 16 bits on Windows, so the units pass unchanged.
const wchar_t* Units(std::u16string_view units) { return reinterpret_cast<const wchar_t*>(units.data()); }

// Without best fit: a character GBK lacks reports the default character, not a look-alike.
bool EncodeGbk(std::u16string_view units, std::string& bytes) {
  if (units.empty()) return true;
  const int length = static_cast<int>(units.size());
  BOOL lacking = FALSE;
  // A null buffer asks only for the byte count; any character GBK lacks fails the whole run before
  // anything is written.
  const int n = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, Units(units), length, nullptr, 0, nullptr, &lacking);
  if (n <= 0 || lacking) return false;
  // The bytes are appended after whatever `bytes` already holds.
  const size_t at = bytes.size();
  bytes.resize(at + n);
  return WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, Units(units), length, bytes.data() + at, n, nullptr,
                             &lacking) == n &&
         !lacking;
}

std::u16string DecodeGbk(std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  const int length = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(kGbk, 0, bytes.data(), length, nullptr, 0);
  // A failed or empty conversion yields an empty string.
  if (n <= 0) return std::u16string();
  std::u16string units(n, u'\0');
  MultiByteToWideChar(kGbk, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(units.data()), n);
  return units;
}

const CodePage kGbkPage{EncodeGbk, DecodeGbk};

Text FromUnits(const wchar_t* wide, int length, Lacking lacking) {
  if (!wide) return Text();
  // A negative length means the string is zero-terminated and is measured here.
  if (length < 0) length = lstrlenW(wide);
  const std::u16string_view units(reinterpret_cast<const char16_t*>(wide), static_cast<size_t>(length));
  return Text(TextFromUtf16(units, kGbkPage, lacking));
}

}  // namespace

std::wstring ToWide(const Text& gbk) {
  const std::u16string units = Utf16FromText(gbk.str(), kGbkPage);
  return std::wstring(units.begin(), units.end());
}

Text FromWide(const wchar_t* wide, int length) { return FromUnits(wide, length, Lacking::Replaced); }

Text FromWide(const std::wstring& wide) { return FromWide(wide.c_str(), static_cast<int>(wide.size())); }

Text PathFromWide(const wchar_t* wide) { return FromUnits(wide, -1, Lacking::Escaped); }

Text PathFromWide(const std::wstring& wide) {
  return FromUnits(wide.c_str(), static_cast<int>(wide.size()), Lacking::Escaped);
}

Text FromUtf8(const std::string& utf8) {
  // lstrlenA stops at the first zero byte, so only the part before it converts.
  int length = lstrlenA(utf8.c_str());
  if (length == 0) return Text();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), length, nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), length, w.data(), n);
  // The UTF-16 then goes through FromWide, so characters GBK lacks are replaced, not escaped.
  return FromWide(w);
}

int GbkLength(const wchar_t* wide, int chars) {
  if (chars <= 0) return 0;
  // Counts the bytes of an actual conversion, so it matches what FromWide produces for those
  // units.
  return static_cast<int>(FromWide(wide, chars).size());
}

}  // namespace zanvo
