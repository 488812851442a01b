/*
 * Holds the updater's rules that need no platform: a system code and name from a version value,
 * the usage report's bytes, a download percentage, the decoded hex signature, the check on the new
 * program's name, the manifest text a signature covers, and the order of release ids. Each
 * function works only on its arguments and fixed tables. ReleaseNumber feeds ReleaseIsNewer, and
 * HexDigit and IsDeviceName serve SignatureBytes and ProgramNameAllowed.
 */
#include "release_rules.h"

#include <cmath>
#include <string>

#include "text.h"

namespace zanvo {

int32_t OsVersionCode(int32_t version) {
  // The masks below take the low byte as major and the next byte as minor, so neither the build
  // number nor the high bit reaches them.
  int32_t low = ShiftRight(ShiftLeft(version, 16), 16);
  int32_t major = BitAnd(low, 255);
  int32_t minor = ShiftRight(BitAnd(low, 65280), 8);
  // Example: major 6 and minor 1 give 6.1, which matches the fifth entry within the tolerance, so
  // the code is 5.
  double x = major + minor / 10.0;
  static const double kVersions[] = {5, 5.1, 5.2, 6, 6.1, 6.2};
  for (int i = 0; i < 6; ++i)
    if (std::fabs(x - kVersions[i]) <= 0.0000001) return i + 1;
  return -1;
}

Text SystemName(const Text& code) {
  // clang-format off
  static const struct { const char* code; const char* name; } kNames[] = {
    {"-1", "未知或 Win10"},
    {"1",  "Win2000"},
    {"2",  "WinXP"},
    {"3",  "Win2003"},
    {"4",  "Win Vista"},
    {"5",  "Win7"},
    {"6",  "Win8"},
  };
  // clang-format on
  for (const auto& row : kNames)
    if (code == Text(row.code)) return Text(row.name);
  return Text();
}

Bytes ReportBytes(DateTime time, const Text& installedVersion, const Text& systemName) {
  return JoinBytes(ToBytes(ToText(time)), ToBytes(installedVersion), ToBytes(systemName));
}

int32_t ProgressPercent(int64_t localSize, int64_t listedSize) {
  if (listedSize <= 0) return 0;
  // Example: 1989000 of 2000000 is 99.45 and gives 99; 1990000 is 99.5 and gives 100. The check
  // above keeps the division away from a zero or negative size.
  return ToInt(RoundNumber(static_cast<double>(localSize) / listedSize * 100, 0));
}

namespace {

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// The name before its first dot, trailing spaces dropped, as the platform matches
// device names ("con .txt" opens the console too).
bool IsDeviceName(const Text& name) {
  std::string base;
  for (size_t i = 0; i < name.size() && name[i] != '.'; ++i) base += static_cast<char>(Upper(name[i]));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices)
    if (base == device) return true;
  // Only a single digit after COM or LPT counts, so "COM10" is not a device; base is already upper
  // case here.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
         base[3] <= '9';
}

}  // namespace

Bytes SignatureBytes(const Text& hex) {
  if (hex.size() != 128) return Bytes();
  std::string raw;
  for (size_t i = 0; i < hex.size(); i += 2) {
    // Digits go in pairs, high nibble first: "aF" gives 0xAF.
    int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return Bytes();
    raw += static_cast<char>(high * 16 + low);
  }
  return Bytes(std::move(raw));
}

Text SetAsideName(const Text& fileName) { return JoinText(fileName, ".old"); }

bool ProgramNameAllowed(const Text& name) {
  if (name.empty() || name.size() > 32 || IsDeviceName(name)) return false;
  std::string lower;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = name[i];
    bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return false;
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  // The file system ignores letter case: "UPDATE" would replace update.exe too.
  static const char* const kShipped[] = {"update", "herald", "report", "gif", "config", "uninstall"};
  for (const char* shipped : kShipped)
    if (lower == shipped) return false;
  return true;
}

Text ReleaseManifest(const Text& id, const Text& version, const Text& name, uint64_t size, const Bytes& sha256) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < sha256.size(); ++i) {
    // High nibble first, so a byte 0x0F is written as "0f" and keeps its leading zero.
    hex += kHex[sha256.data()[i] >> 4];
    hex += kHex[sha256.data()[i] & 15];
  }
  std::string text = "zanvo-release-1\nid=" + id.str() + "\nversion=" + version.str() + "\nname=" + name.str() +
                     "\nsize=" + std::to_string(size) + "\nsha256=" + hex + "\n";
  return Text(std::move(text));
}

std::optional<uint64_t> ReleaseNumber(const Text& id) {
  if (id.empty()) return std::nullopt;
  uint64_t n = 0;
  for (size_t i = 0; i < id.size(); ++i) {
    unsigned char c = id[i];
    if (c < '0' || c > '9') return std::nullopt;
    unsigned digit = c - '0';
    // Rejects a digit that would pass the 64-bit limit before any multiplying: at the last digit
    // of 18446744073709551616, n is 1844674407370955161, above (max - 6) / 10 =
    // 1844674407370955160, while a final 5 still fits and gives the maximum.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

bool ReleaseIsNewer(const Text& signedId, const Text& installedId) {
  std::optional<uint64_t> next = ReleaseNumber(signedId), installed = ReleaseNumber(installedId);
  return next && installed && *next > *installed;
}

}  // namespace zanvo
