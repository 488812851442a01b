/*
 * Converts runtime values to text, integers and bytes. Numbers print through decimal or printf
 * forms, a DateTime is clamped and split into calendar fields and printed with Chinese labels, and
 * byte blocks print up to their first zero byte. Text to integer first narrows the double-byte
 * code page's full-width digits, signs and spaces to ASCII, then parses a leading signed decimal
 * with 32-bit wraparound; other numeric types keep their low 32 bits.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "text.h"

namespace zanvo {
namespace {

Text Printed(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return Text(buf);
}

// Full-width forms of the double-byte code page to their ASCII forms; other two-byte
// characters are kept whole so that a second byte is never taken for ASCII.
std::string NarrowFullWidth(const char* s) {
  std::string out;
  for (size_t i = 0; s[i] != '\0';) {
    unsigned char lead = static_cast<unsigned char>(s[i]);
    // A byte below 0x80 is single-byte ASCII; any other byte is a lead byte and is consumed
    // together with the byte after it.
    if (lead < 0x80) {
      out += s[i++];
      continue;
    }
    unsigned char trail = static_cast<unsigned char>(s[i + 1]);
    // A lead byte just before the terminator has no partner, so it is dropped and scanning stops;
    // "１２\xD6" still reads as 12.
    if (trail == 0) break;
    if (lead == 0xA1 && trail == 0xA1) {
      out += ' ';
    } else if (lead == 0xA1 && trail == 0xAB) {
      out += '~';
    } else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) {
      out += '*';
    } else if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      // Row 0xA3 maps to ASCII by subtracting 0x80 from the trail byte: 0xA3 0xB1 gives 0x31, the
      // digit 1.
      out += static_cast<char>(trail - 0x80);
    } else {
      // An unmapped pair stays whole, and its lead byte (at least 0x80) is no ASCII digit, so
      // ToInt's loop stops there: "中12" gives 0.
      out.append(s + i, 2);
    }
    i += 2;
  }
  return out;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

Text ToText(int32_t value) { return Text(std::to_string(value)); }
Text ToText(uint8_t value) { return Text(std::to_string(static_cast<unsigned>(value))); }
Text ToText(int64_t value) { return Text(std::to_string(value)); }
// %g with 13 significant digits for doubles and 6 for floats, so 1e13 prints as "1e+13" while
// 9999999999999 stays fixed.
Text ToText(double value) { return Printed("%.13g", value); }
Text ToText(float value) { return Printed("%.6g", value); }

Text ToText(DateTime value) {
  DateFields f = SplitDateTime(ClampDateTime(value));
  // Time parts are trimmed from the end: a nonzero second prints hour and minute too, even when
  // zero, so 0:00:07 gives "0时0分7秒"; midnight prints the date alone.
  std::string out = std::to_string(f.year) + "年" + std::to_string(f.month) + "月" + std::to_string(f.day) + "日";
  if (f.second != 0) {
    out += std::to_string(f.hour) + "时" + std::to_string(f.minute) + "分" + std::to_string(f.second) + "秒";
  } else if (f.minute != 0) {
    out += std::to_string(f.hour) + "时" + std::to_string(f.minute) + "分";
  } else if (f.hour != 0) {
    out += std::to_string(f.hour) + "时";
  }
  return Text(std::move(out));
}

Text ToText(const Bytes& value) {
  const std::string& b = value.str();
  // find gives npos when there is no zero byte, and substr then keeps the whole block.
  return Text(b.substr(0, b.find('\0')));
}

Text ToText(bool value) { return Text(value ? "真" : "假"); }
Text ToText(const Text& value) { return Text(value.c_str()); }
Text ToText(const char* value) { return Text(value); }

int32_t ToInt(const Text& text) {
  std::string s = NarrowFullWidth(text.c_str());
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  // At most one sign is taken, so "--5" and "- 5" read no digits and give 0.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint32_t value = 0;  // unsigned, so that overflow wraps instead of being undefined
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = value * 10 + static_cast<uint32_t>(s[i] - '0');
  // Negating in unsigned arithmetic and casting keeps the low 32 bits: "2147483648" gives
  // -2147483648 and "4294967297" gives 1.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t ToInt(double value) {
  // Outside the 64-bit range (and for not-a-number) the processor's conversion gives
  // 0x8000000000000000, whose low half is 0.
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
  return ToInt(static_cast<int64_t>(value));
}

int32_t ToInt(uint8_t value) { return value; }
int32_t ToInt(int16_t value) { return value; }
int32_t ToInt(int32_t value) { return value; }
int32_t ToInt(uint32_t value) { return static_cast<int32_t>(value); }
int32_t ToInt(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
int32_t ToInt(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// strlen stops at the text's first zero byte, so no terminator enters the block.
Bytes ToBytes(const Text& text) { return Bytes(text.c_str(), std::strlen(text.c_str())); }
Bytes ToBytes(const Bytes& bytes) { return bytes; }

Bytes JoinBytes(std::initializer_list<Bytes> parts) {
  std::string out;
  for (const Bytes& part : parts) out += part.str();
  return Bytes(std::move(out));
}

}  // namespace zanvo
