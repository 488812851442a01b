// Colours and font, which the window and most control kinds take.
#pragma once
#include "property.h"

namespace zanvo {

// Font of a definition: height in pixels (negative: character height) as the platform's
// logical font takes it, so that a table states a font as its window shows it.
struct FontSpec {
  const char* face = "";  // empty: the system's default face
  int height = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
};

struct Look {
  Colour textColour = kBlack;
  Colour background = kDefaultColour;
  const FontSpec* font = nullptr;  // none: the default GUI font
};

}  // namespace zanvo
