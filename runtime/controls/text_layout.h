// Text layout shared by the two label kinds: alignment, word wrap, effects, clipping.
#pragma once
#include <windows.h>

#include "property.h"

namespace zanvo {

struct TextLayout {
  int hAlign = 0;  // 0 left, 1 centre, 2 right
  int vAlign = 1;  // 0 top, 1 centre, 2 bottom; only without word wrap
  bool wordWrap = false;
  int effect = 0;  // 0 plain, 1 white below-right first, 2 white then text offset, 3 black shadow
  Colour colour = kBlack;
  bool outline = false;  // a ring around the letters that sets them off any picture
};

// The ring's colour: black around light text, white around dark text.
COLORREF OutlineColour(Colour text);

// Draws `text` into `rc` with a transparent background, clipped to `rc`.
void DrawLayoutText(HDC dc, const RECT& rc, const std::wstring& text, HFONT font, const TextLayout& l);

}  // namespace zanvo
