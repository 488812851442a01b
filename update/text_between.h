// The release page's field extractor.
#pragma once
#include "value.h"

namespace zanvo::update {

// The text between the first `startMarker` found from `start` and the next `endMarker`
// after it; empty when either is missing. "#引号" in a marker stands for a double quote.
Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int start, bool ignoreCase);

// A field of the release page: the text between the first two `marker`s.
inline Text Field(const Text& page, const char* marker) { return TextBetween(page, marker, marker, 0, false); }

}  // namespace zanvo::update
