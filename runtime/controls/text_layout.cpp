/*
 * Draws label text into a rectangle with alignment, word wrap, an optional contrasting ring and
 * one of three shadow effects, while OutlineColour picks the ring's colour from the text's
 * brightness. DrawLayoutText leaves the device context as it found it.
 */
#include "text_layout.h"

#include "unit.h"

namespace zanvo {

COLORREF OutlineColour(Colour text) {
  COLORREF c = ToColorRef(text);
  // Weighted brightness from 0 to 255, e.g. pure red gives 299*255/1000 = 76, below 128, so the
  // ring is white.
  int luma = (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
  return luma < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

void DrawLayoutText(HDC dc, const RECT& rc, const std::wstring& text, HFONT font, const TextLayout& l) {
  if (text.empty()) return;
  UINT fmt = DT_NOPREFIX;
  fmt |= l.hAlign == HAlign::Centre ? DT_CENTER : l.hAlign == HAlign::Right ? DT_RIGHT : DT_LEFT;
  if (l.wordWrap) {
    // DrawTextW honours vertical centring or bottom alignment only for single lines, so wrapped
    // text always starts at the top.
    fmt |= DT_WORDBREAK | DT_TOP;
  } else {
    fmt |= DT_SINGLELINE | (l.vAlign == VAlign::Top ? DT_TOP : l.vAlign == VAlign::Bottom ? DT_BOTTOM : DT_VCENTER);
  }
  // The clip, font, text colour and background mode set below are undone by RestoreDC.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  auto draw = [&](COLORREF c, int dx, int dy) {
    RECT r = rc;
    OffsetRect(&r, dx, dy);
    SetTextColor(dc, c);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, fmt);
  };
  COLORREF colour = ToColorRef(l.colour);
  // Two pixels all round, corners rounded off: the text drawn at every offset of the ring
  // first, then the effect's layers over it.
  if (l.outline) {
    COLORREF ring = OutlineColour(l.colour);
    // Of the 24 offsets around the letter, 20 pass the test.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if ((dx || dy) && dx * dx + dy * dy <= 5) draw(ring, dx, dy);
  }
  switch (l.effect) {
    case Effect::WhiteShadow:
      draw(RGB(255, 255, 255), 1, 1);
      draw(colour, 0, 0);
      break;
    case Effect::OffsetOverWhite:
      // Here the white copy stays in place and the coloured text moves one pixel right and down.
      draw(RGB(255, 255, 255), 0, 0);
      draw(colour, 1, 1);
      break;
    case Effect::BlackShadow:
      draw(RGB(0, 0, 0), 2, 2);
      draw(colour, 0, 0);
      break;
    default: draw(colour, 0, 0); break;
  }
  RestoreDC(dc, saved);
}

}  // namespace zanvo
