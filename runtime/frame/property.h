// Property values and names, as handlers read and write them.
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
};

enum class FontField { Angle = 0, Bold, Italic, Underline, Strikeout, Size, Face };

using Value = std::variant<std::monostate, int32_t, bool, Text, Bytes, Colour, FontRecord>;

// clang-format off
enum class Prop {
  // The common properties (a cursor, the eighth, is used by nothing here).
  Left, Top, Width, Height, Tag, Visible, Disabled,
  // Kind properties.
  Caption, Content, Checked, Selection, Picture, DisplayMode, TextColour, BackColour, Font,
  HAlign, VAlign, WordWrap, Effect, Colour, Period, Minimum, Maximum, Position, FileName,
  AcceptText, AcceptHtml, AcceptUrl, AcceptFiles,
  Outline,
};
// clang-format on

inline bool IsCommon(Prop p) { return p <= Prop::Disabled; }

}  // namespace zanvo
