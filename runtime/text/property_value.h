// What a property holds, and the conversions every kind reads its values through. Pure:
// no platform types, so the conversions are tested natively.
#pragma once
#include <cstdint>
#include <variant>

#include "value.h"

namespace zanvo {

// 0x00BBGGRR; kDefaultColour stands for the system's button-face colour.
struct Colour {
  uint32_t bgr = 0;
  friend bool operator==(Colour a, Colour b) { return a.bgr == b.bgr; }
};
inline constexpr Colour kDefaultColour{0xFF000000u};
inline constexpr Colour kBlack{0x000000u};
inline constexpr Colour kWhite{0xFFFFFFu};

struct FontRecord {
  int angle = 0;  // tenths of a degree
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  int size = 0;  // points
  Text face;
  friend bool operator==(const FontRecord&, const FontRecord&) = default;
};

enum class FontField { Angle = 0, Bold, Italic, Underline, Strikeout, Size, Face };

using Value = std::variant<std::monostate, int32_t, bool, Text, Bytes, Colour, FontRecord>;

// A number from a number, a truth (1 or 0) or a colour (its 0x00BBGGRR); anything else is 0.
int32_t AsInt(const Value& v);
// A truth from a truth, else whether AsInt is not 0.
bool AsBool(const Value& v);
// A text from a text or a byte block (up to its first zero byte); anything else is empty.
Text AsText(const Value& v);
// A colour from a colour, else the 0x00BBGGRR of AsInt.
Colour AsColour(const Value& v);
// v within [lo, hi], for values wider than the 32 bits a property keeps.
int32_t ClampInt(int64_t v, int64_t lo, int64_t hi);

}  // namespace zanvo
