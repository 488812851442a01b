// Readable failure output for the value types: printable ASCII as is, other bytes as \xNN.
#pragma once
#include <cstdio>
#include <ostream>
#include <string>

#include "value.h"

namespace zanvo {

inline void PrintEscaped(const std::string& s, std::ostream* os) {
  *os << '"';
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      *os << c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      *os << buf;
    }
  }
  *os << '"';
}

inline void PrintTo(const Text& t, std::ostream* os) { PrintEscaped(t.str(), os); }
inline void PrintTo(const Bytes& b, std::ostream* os) { PrintEscaped(b.str(), os); }

}  // namespace zanvo
