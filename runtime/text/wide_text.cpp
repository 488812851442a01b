#include "wide_text.h"

namespace zanvo {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr size_t kFewestDigits = 4, kMostDigits = 6;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

std::u16string UnitsOf(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

char32_t CodePointOf(std::u16string_view units) {
  if (units.size() < 2) return units[0];
  return 0x10000 + ((char32_t{units[0]} - 0xD800) << 10) + (char32_t{units[1]} - 0xDC00);
}

// Appends the bytes of `units` when they convert back to exactly `units`: a code page's
// best fit ("e" for "ë") never passes.
bool AppendExactly(std::u16string_view units, const CodePage& page, std::string& out) {
  std::string bytes;
  if (!page.encode(units, bytes) || page.decode(bytes) != units) return false;
  out += bytes;
  return true;
}

bool Lacks(char32_t c, const CodePage& page) {
  std::string ignored;
  return !AppendExactly(UnitsOf(c), page, ignored);
}

std::string EscapeOf(char32_t c) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (; c != 0 || digits.size() < kFewestDigits; c >>= 4) digits.insert(digits.begin(), kHex[c & 0xF]);
  return "<U+" + digits + ">";
}

int UpperHexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// A canonical escape at the start of `s`: its code point and its length. Anything else
// (lower-case digits, a leading zero past four digits, a character the code page has)
// is no escape and stays as it is.
template <typename Char>
bool ReadEscape(std::basic_string_view<Char> s, const CodePage& page, char32_t& c, size_t& length) {
  if (s.size() < 3 + kFewestDigits + 1 || s[0] != '<' || s[1] != 'U' || s[2] != '+') return false;
  char32_t value = 0;
  size_t end = 3;
  for (int digit; end < s.size() && end < 3 + kMostDigits && (digit = UpperHexValue(s[end])) >= 0; ++end)
    value = value * 16 + static_cast<char32_t>(digit);
  const size_t digits = end - 3;
  if (digits < kFewestDigits || end >= s.size() || s[end] != '>') return false;
  if ((digits > kFewestDigits && s[3] == '0') || value > kLastCodePoint) return false;
  if (value != '<' && !IsSurrogate(value) && !Lacks(value, page)) return false;
  c = value;
  length = end + 1;
  return true;
}

// A run without '<', character by character only where the whole does not convert.
void AppendRun(std::u16string_view run, const CodePage& page, Lacking lacking, std::string& out) {
  if (run.empty() || AppendExactly(run, page, out)) return;
  for (size_t i = 0; i < run.size();) {
    const size_t n = i + 1 < run.size() && IsHighSurrogate(run[i]) && IsLowSurrogate(run[i + 1]) ? 2 : 1;
    const std::u16string_view character = run.substr(i, n);
    if (!AppendExactly(character, page, out))
      out += lacking == Lacking::Escaped ? EscapeOf(CodePointOf(character)) : std::string("?");
    i += n;
  }
}

}  // namespace

std::string TextFromUtf16(std::u16string_view wide, const CodePage& page, Lacking lacking) {
  std::string out;
  size_t start = 0;
  for (size_t at = wide.find(u'<'); at != std::u16string_view::npos; at = wide.find(u'<', start)) {
    AppendRun(wide.substr(start, at - start), page, lacking, out);
    char32_t c;
    size_t length;
    // A '<' that would read back as an escape is written as one itself.
    out += ReadEscape(wide.substr(at), page, c, length) ? EscapeOf('<') : std::string("<");
    start = at + 1;
  }
  AppendRun(wide.substr(start), page, lacking, out);
  return out;
}

std::u16string Utf16FromText(std::string_view text, const CodePage& page) {
  std::u16string out;
  size_t start = 0;
  // A '<' is never the second byte of a two-byte character, so every one found is a '<'.
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    char32_t c;
    size_t length;
    if (!ReadEscape(text.substr(at), page, c, length)) continue;
    if (at > start) out += page.decode(text.substr(start, at - start));
    out += UnitsOf(c);
    start = at + length;
    at = start - 1;
  }
  if (start < text.size()) out += page.decode(text.substr(start));
  return out;
}

}  // namespace zanvo
