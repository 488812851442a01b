// Property values and names, as handlers read and write them.
#pragma once
#include "property_value.h"

namespace zanvo {

// clang-format off
enum class Prop {
  // The common properties (a cursor, the eighth, is used by nothing here).
  Left, Top, Width, Height, Tag, Visible, Disabled,
  // Kind properties.
  Caption, Content, Checked, Selection, Picture, DisplayMode, TextColour, BackColour, Font,
  HAlign, VAlign, WordWrap, Effect, Colour, Period, Minimum, Maximum, Position, FileName,
  AcceptText, AcceptHtml, AcceptUrl, AcceptFiles,
  Outline, Framing,
};
// clang-format on

inline bool IsCommon(Prop p) { return p <= Prop::Disabled; }

}  // namespace zanvo
