// Texts to and from UTF-16 through a code page that lacks characters UTF-16 has.
//
// A path the system gives (the program folder, a special folder, a dialog's choice, a
// drop) may hold characters GBK lacks, and must still reach the file system unchanged.
// Such a character is written into the text as an escape: "<U+" its code point in 4 to 6
// upper-case hex digits ">" (Windows allows '<' in no file name, so a real name never
// looks like one). Handlers keep their text logic, the way back is exact, and no
// conversion ever writes a look-alike name. 8.3 short names were the other way: a volume
// may have them turned off, and a file about to be created has none.
//
// Only the canonical form is an escape: the code point must be one the code page lacks,
// a lone surrogate, or '<' itself. Where UTF-16 holds such a form literally, its '<' is
// escaped in turn, so every text this side writes reads back as the same UTF-16.
#pragma once
#include <string>
#include <string_view>

namespace zanvo {

// The platform's conversions, injected so the rules above stay free of it.
struct CodePage {
  // Appends the code page's bytes for the units; false when it has none for one of them
  // (never a best-fit look-alike).
  bool (*encode)(std::u16string_view units, std::string& bytes);
  std::u16string (*decode)(std::string_view bytes);
};

// What a character the code page lacks becomes: the code page's '?' (texts a user typed,
// which count bytes) or an escape (paths, which must come back unchanged).
enum class Lacking { Replaced, Escaped };

std::string TextFromUtf16(std::u16string_view wide, const CodePage& page, Lacking lacking);

// Canonical escapes become their characters; everything else converts as it is.
std::u16string Utf16FromText(std::string_view text, const CodePage& page);

}  // namespace zanvo
