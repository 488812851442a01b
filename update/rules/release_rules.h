// The update component's rules that need no platform: the system code and name of the
// usage report, the report's bytes, the progress percentage, the release's signature
// field, the signed release manifest, the release ids' order and the new program's name.
#pragma once
#include <cstdint>
#include <optional>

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
int32_t ProgressPercent(int64_t localSize, int64_t listedSize);

// 64 bytes from exactly 128 hex digits (either case); anything else gives the empty block.
Bytes SignatureBytes(const Text& hex);

// True when `name` + ".exe" may become a program of the run directory: 1 to 32 of
// A-Z, a-z, 0-9, "_" and "-", not a device name (CON, NUL, COM1 …) and, in any letter
// case, not the name of another file the installation holds (update, herald …): the
// updater must never replace itself or a companion.
bool ProgramNameAllowed(const Text& name);

// The text a release's signature covers, rebuilt from the page's fields as they stand
// and from the downloaded file's size and SHA-256 (32 bytes; written in lower-case hex).
Text ReleaseManifest(const Text& id, const Text& version, const Text& name, uint64_t size, const Bytes& sha256);

// A release id read as a decimal number: digits only, at least one, within 64 bits.
// Anything else has no number.
std::optional<uint64_t> ReleaseNumber(const Text& id);

// Only forward: true when the signed id is a number greater than the installed one.
// An installed id without a number (empty, unreadable) allows nothing: counted as 0, it
// would let every older signed release in again.
bool ReleaseIsNewer(const Text& signedId, const Text& installedId);

// The name an installed program is moved aside under while its successor takes its
// place ("zanvo.exe" → "zanvo.exe.old"); the editor removes it at its next start.
Text SetAsideName(const Text& fileName);

}  // namespace zanvo
