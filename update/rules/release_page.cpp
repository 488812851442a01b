/*
 * Pulls the release page's fields out by text markers: ParseRelease calls Field for each of the
 * four fields, and Field calls TextBetween with the same marker on both sides.
 */
#include "release_page.h"

#include "text.h"

namespace zanvo {
namespace {

// Markers cannot hold a double quote as written, so they name it.
Text WithQuotes(const Text& marker) { return ReplaceText(marker, "#引号", "\"", true); }

Text Field(const Text& page, const char* marker) { return TextBetween(page, marker, marker, 0, false); }

}  // namespace

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int start, bool ignoreCase) {
  const Text open = WithQuotes(startMarker);
  const Text close = WithQuotes(endMarker);
  int b = FindText(text, open, start, ignoreCase);
  if (b != -1) b += TextLength(open);
  // The end is searched from just past the opening marker, so in "++++++++++" it is found at once
  // and the result is empty.
  int e = FindText(text, close, b, ignoreCase);
  if (b == -1 || e == -1) return Text();
  return MidText(text, b, e - b);
}

Release ParseRelease(const Text& page) {
  return Release{.id = Field(page, "+++++"),
                 .version = Field(page, "====="),
                 .programName = Field(page, "-----"),
                 .signature = Field(page, "*****")};
}

}  // namespace zanvo
