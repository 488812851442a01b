// The release page, read once into its fields.
#pragma once
#include "value.h"

namespace zanvo {

// The text between the first `startMarker` found from `start` and the next `endMarker`
// after it; empty when either is missing. "#引号" in a marker stands for a double quote.
Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int start, bool ignoreCase);

// What the release page announces. Each field is the text between the first two of its
// marker; a missing field is empty, so an unreadable page announces nothing.
struct Release {
  Text id;           // "+++++": the release id, a decimal number
  Text version;      // "=====": the version shown to the user
  Text programName;  // "-----": the new program's name without ".exe"
  Text signature;    // "*****": the manifest's signature in hex
};

Release ParseRelease(const Text& page);

}  // namespace zanvo
