// Text layout shared by the two label kinds: alignment, word wrap, effects, clipping.
#pragma once
#include <windows.h>

#include "label.h"
#include "property.h"

namespace zanvo {

struct TextLayout {
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Centre;  // only without word wrap
  bool wordWrap = false;
  Effect effect = Effect::Plain;
  Colour colour = kBlack;
  bool outline = false;  // a ring around the letters that sets them off any picture
};

// The ring's colour: black around light text, white around dark text.
COLORREF OutlineColour(Colour text);

// Draws `text` into `rc` with a transparent background, clipped to `rc`.
void DrawLayoutText(HDC dc, const RECT& rc, const std::wstring& text, HFONT font, const TextLayout& l);

}  // namespace zanvo
