/*
 * Text rules for binding external entries, with no platform calls: spotting and parsing ordinal
 * export names, the fixed order of system libraries, the ordered files tried for a named library,
 * and the GBK text of the fatal not-found error.
 */
#include "external_names.h"

namespace zanvo {

bool IsOrdinalName(const Text& function) { return !function.empty() && function[0] == '#'; }

uint16_t OrdinalOf(const Text& function) {
  uint16_t n = 0;
  for (size_t i = 1; i < function.size() && function[i] >= '0' && function[i] <= '9'; ++i)
    n = static_cast<uint16_t>(n * 10 + (function[i] - '0'));  // wraps: keeps the low 16 bits
  return n;
}

const std::vector<Text>& SystemLibraries() {
  static const std::vector<Text> libraries = {"Kernel32.dll", "Gdi32.dll", "User32.dll",
                                              "Advapi32.dll", "Mpr.dll",   "Shell32.dll"};
  return libraries;
}

std::vector<Text> LibraryCandidates(const Text& library, const Text& programFolder, const Text& moduleFolder) {
  // Any colon marks a path, including the drive-relative "C:herald.dll", so that name is the only
  // candidate and no folder is put in front of it.
  if (library.str().find(':') != std::string::npos) return {library};
  return {programFolder.str() + "\\" + library.str(), moduleFolder.str() + "\\" + library.str(), library};
}

Text NotFoundMessage(const Text& library, const Text& function) {
  if (library.empty()) return "无法找到指定DLL库文件中的输出命令“" + function.str() + "”";
  return "无法找到指定DLL库文件“" + library.str() + "”中的输出命令“" + function.str() + "”";
}

}  // namespace zanvo
