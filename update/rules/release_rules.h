// The update component's rules that need no platform: the system code and name of the
// usage report, the report's bytes, the progress percentage, the release's signature
// field and the check of the new program's name.
#pragma once
#include <cstdint>

#include "value.h"

namespace zanvo {

// 1 … 6 for Windows 2000, XP, 2003, Vista, 7 and 8 from a version value as GetVersion
// gives it (major version in the low byte, minor in the next); -1 for anything else.
int32_t OsVersionCode(int32_t version);

// The report's name of a system code's text ("5" → "Win7"); empty for an unknown code.
Text SystemName(const Text& code);

// The usage report: the click's date-time text, the installed version and the system
// name, back to back, nothing between or after them.
Bytes ReportBytes(DateTime time, const Text& installedVersion, const Text& systemName);

// Percentage of the listed size that the local file holds, rounded half away from zero.
// A missing file (-1) counts as nothing; with no listed size (0 or less) there is no
// percentage and the result is 0.
int32_t ProgressPercent(int32_t localSize, int32_t listedSize);

// 64 bytes from exactly 128 hex digits (either case); anything else gives the empty block.
Bytes SignatureBytes(const Text& hex);

// True when `name` + ".exe" names a file of the run directory itself: not empty, no
// folder separator, no colon, no "..", not a device name (CON, NUL, COM1, LPT1 …, with
// or without an extension). Bytes of two-byte characters are not taken for separators.
bool ProgramNameAllowed(const Text& name);

// The name an installed program is moved aside under while its successor takes its
// place ("zanvo.exe" → "zanvo.exe.old"); the editor removes it at its next start.
Text SetAsideName(const Text& fileName);

}  // namespace zanvo
