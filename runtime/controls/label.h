// Label: static text drawn by the runtime.
#pragma once
#include "kind_codes.h"
#include "look.h"

namespace zanvo {

// How the text is drawn; the numbers are the values the effect property takes.
enum class Effect {
  Plain = 0,
  WhiteShadow = 1,      // white first, 1 pixel right of and below the text
  OffsetOverWhite = 2,  // white first, the text 1 pixel right of and below it
  BlackShadow = 3,      // black first, 2 pixels right of and below the text
};

struct LabelSettings {
  Look look{};
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Centre;  // without word wrap only
  bool wordWrap = false;
  Effect effect = Effect::Plain;
  // TransparentLabel: pressing the left button on it drags it over its parent, as a
  // window is dragged by its title bar.
  bool dragMoves = false;
};

}  // namespace zanvo
