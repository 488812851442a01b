/*
 * Rewrites the text of an INI file in memory, setting keys in one section while every other line
 * keeps its bytes, order and line end. WithIniValues splits the text at each LF (a CR stays on its
 * line), finds the first header of the wanted section and its last non-blank line, then overwrites
 * the first line of each key there or collects the key as a new line. The lines are then written
 * back, with the collected lines after that last non-blank line, or under a new header at the end.
 */
#include "config_edit.h"

#include <string>

namespace zanvo {
namespace {

// Blanks are space, tab and CR, so the CR left on a line split at LF is dropped here while the
// stored line keeps it.
std::string Trimmed(const std::string& s) {
  size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only ASCII A-Z fold to lower case (+32); any other byte, each byte of a two-byte character
    // included, must match exactly.
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

// True for a section's header line, whose name is then in `name`.
bool SectionHeader(const std::string& line, std::string& name) {
  const std::string t = Trimmed(line);
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  // A header without "]" takes the rest of the line as its name; "[ INFO ]" gives the name "INFO".
  name = Trimmed(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

bool KeyLine(const std::string& line, const std::string& key) {
  const size_t equals = line.find('=');
  return equals != std::string::npos && SameName(Trimmed(line.substr(0, equals)), key);
}

}  // namespace

Text WithIniValues(const Text& ini, const Text& section, const std::vector<std::pair<Text, Text>>& values) {
  const std::string& text = ini.str();
  const size_t firstEnd = text.find('\n');
  // Example: in "[info]\r\ni=6" the first LF is at 7, after the CR at 6, so added lines end in CR
  // LF; a text with no LF at all gets CR LF too.
  const std::string newline =
      firstEnd != std::string::npos && (firstEnd == 0 || text[firstEnd - 1] != '\r') ? "\n" : "\r\n";
  // Lines without their "\n"; a final line without one is marked.
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  // A text ending in LF yields no empty final line, so put restores that LF; only an open final
  // line goes out without one.
  const bool endsOpen = !text.empty() && text.back() != '\n';
  const std::string wanted = Trimmed(section.str());

  // The first section of that name: its header line and the line after its last line that
  // is not empty.
  size_t header = lines.size(), insertAt = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (!SectionHeader(lines[i], name)) continue;
    if (header < lines.size()) break;
    if (SameName(name, wanted)) header = i, insertAt = i + 1;
  }
  if (header < lines.size()) {
    for (size_t i = header + 1; i < lines.size(); ++i) {
      std::string name;
      if (SectionHeader(lines[i], name)) break;
      if (!Trimmed(lines[i]).empty()) insertAt = i + 1;
    }
  }

  std::vector<std::string> added;
  for (const auto& [key, value] : values) {
    const std::string k = Trimmed(key.str()), line = k + "=" + value.str();
    bool set = false;
    // The scan stops at the next header, so a key of a later section is never taken; with the
    // section missing the loop does not run.
    for (size_t i = header + 1; header < lines.size() && i < lines.size() && !set; ++i) {
      std::string name;
      if (SectionHeader(lines[i], name)) break;
      if (!KeyLine(lines[i], k)) continue;
      const bool cr = !lines[i].empty() && lines[i].back() == '\r';
      lines[i] = line + (cr ? "\r" : "");
      set = true;
    }
    if (!set) added.push_back(line);
  }

  std::string out;
  auto put = [&](size_t i) {
    out += lines[i];
    if (i + 1 < lines.size() || !endsOpen) out += "\n";
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    // When the section's last non-blank line is the file's last line, insertAt equals lines.size()
    // and this never fires; the added lines go out after the loop.
    if (i == insertAt && header < lines.size()) {
      for (const std::string& a : added) out += a + newline;
      added.clear();
    }
    put(i);
  }
  if (!added.empty()) {
    // Closes an open final line first, so "[update]\r\nhost=h" gains CR LF before the new section.
    if (endsOpen) out += newline;
    if (header >= lines.size()) out += "[" + wanted + "]" + newline;
    for (const std::string& a : added) out += a + newline;
  }
  return Text(out);
}

}  // namespace zanvo
