/*
 * Searches, compares, slices and replaces zero-terminated texts using 1-based byte positions.
 * Every function first views its inputs through View, so bytes after an embedded zero are ignored.
 * FindText and ReplaceText step over two-byte characters by their lead byte, so no match starts on
 * a second byte, while MidText cuts plain bytes.
 */
#include "text.h"

#include <string>
#include <string_view>

namespace zanvo {
namespace {

// A text ends at its first zero byte, whatever the std::string holds after it.
std::string_view View(const Text& t) { return std::string_view(t.c_str(), std::strlen(t.c_str())); }

// Only A–Z fold. Punctuation and bytes from 0x80 up compare as they are.
unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool SameBytes(const char* a, const char* b, size_t n, bool foldCase) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (foldCase ? FoldAscii(x) != FoldAscii(y) : x != y) return false;
  }
  return true;
}

// Any start of 1 or below, including 0 and negatives, maps to offset 0; start 5 maps to offset 4.
size_t StartOffset(int start) { return start > 1 ? static_cast<size_t>(start) - 1 : 0; }

}  // namespace

bool IsLeadByte(unsigned char c) { return c >= 0x80; }

Text JoinText(std::initializer_list<Text> parts) {
  std::string out;
  for (const Text& part : parts) out += View(part);
  return Text(std::move(out));
}

int CompareText(const Text& a, const Text& b) {
  // std::string_view compares as unsigned char through char_traits<char>.
  int c = View(a).compare(View(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int TextLength(const Text& text) { return static_cast<int>(View(text).size()); }

int FindText(const Text& text, const Text& sought, int start, bool ignoreCase) {
  std::string_view s = View(text);
  std::string_view want = View(sought);
  if (want.empty()) return -1;
  size_t at = StartOffset(start);
  // The sought text must fit in what remains: "abcabc" from start 5 has two bytes left for "abc"
  // and fails.
  while (at < s.size() && s.size() - at >= want.size()) {
    if (SameBytes(s.data() + at, want.data(), want.size(), ignoreCase)) return static_cast<int>(at) + 1;
    // Skipping both bytes of a pair keeps later candidates on character boundaries. A start that
    // falls inside a pair simply begins there.
    if (IsLeadByte(static_cast<unsigned char>(s[at]))) {
      if (at + 1 == s.size()) break;  // a lead byte with nothing after it
      at += 2;
    } else {
      at += 1;
    }
  }
  return -1;
}

Text MidText(const Text& text, int start, int count) {
  std::string_view s = View(text);
  // start must lie within the text; substr clips count to what remains, so "abc" from 2 with count
  // 10 gives "bc".
  if (start < 1 || static_cast<size_t>(start) > s.size() || count <= 0) return Text();
  return Text(std::string(s.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(count))));
}

Text ReplaceText(const Text& text, const Text& sought, const Text& replacement, int start, int count,
                 bool caseSensitive) {
  std::string_view s = View(text);
  std::string_view want = View(sought);
  std::string_view with = View(replacement);
  size_t at = StartOffset(start);
  // With nothing to replace, the result is the input cut at its first zero byte.
  if (s.empty() || want.empty() || at >= s.size() || count == 0) return Text(std::string(s));

  std::string out(s.substr(0, at));
  // Once fewer bytes remain than the sought text, the loop ends and the tail is appended
  // unchanged, so a lead byte too close to the end is kept.
  while (s.size() - at >= want.size()) {
    if (SameBytes(s.data() + at, want.data(), want.size(), !caseSensitive)) {
      out += with;
      at += want.size();
      // A negative count never reaches zero, so every occurrence is replaced. The scan resumes
      // after the match, so inserted text is never searched again.
      if (count > 0 && --count == 0) break;
      continue;
    }
    if (IsLeadByte(static_cast<unsigned char>(s[at]))) {
      if (at + 1 == s.size()) return Text(std::move(out));  // the lone lead byte is dropped
      out.append(s.data() + at, 2);
      at += 2;
    } else {
      out += s[at];
      at += 1;
    }
  }
  out += s.substr(at);
  return Text(std::move(out));
}

Text ReplaceText(const Text& text, const Text& sought, const Text& replacement, bool caseSensitive) {
  return ReplaceText(text, sought, replacement, 1, kAllOccurrences, caseSensitive);
}

}  // namespace zanvo
