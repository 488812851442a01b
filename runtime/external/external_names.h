// The naming rules of external functions: ordinals, where a library is looked for and
// what the failure says. No platform calls, so they build and test anywhere.
#pragma once
#include <cstdint>
#include <vector>

#include "value.h"

namespace zanvo {

// "#" followed by a decimal number names an export by ordinal; the low 16 bits of the
// number count. Digits end at the first non-digit; "#" alone is ordinal 0.
bool IsOrdinalName(const Text& function);
uint16_t OrdinalOf(const Text& function);

// Libraries searched, in this order, for an entry without a library name.
const std::vector<Text>& SystemLibraries();

// The files tried for a named library, in order; the first that loads is used and
// no later one is tried. A name holding ":" is a path and is tried alone. Folders
// come without a trailing backslash; the last candidate is left to the platform's
// own search.
std::vector<Text> LibraryCandidates(const Text& library, const Text& programFolder, const Text& moduleFolder);

// The message of the fatal error for an entry that cannot be bound.
Text NotFoundMessage(const Text& library, const Text& function);

}  // namespace zanvo
