// PictureBox: a picture placed in a box, animated when it is a GIF.
#pragma once
#include "kind_codes.h"
#include "look.h"

namespace zanvo {

// Where the picture goes; the numbers are the values the display-mode property takes.
enum class DisplayMode {
  TopLeft = 0,    // natural size at the top-left; the box cuts off the rest
  Stretched = 1,  // over the whole box
  Centred = 2,    // natural size when it fits, else shrunk keeping its proportions
};

struct PictureBoxSettings {
  Look look{};
  Edge edge = Edge::None;
  DisplayMode displayMode = DisplayMode::TopLeft;
  bool animate = true;
  const unsigned char* picture = nullptr;
  unsigned pictureSize = 0;
};

// Whether the box plays an animation now (its first frame may still be on its way).
bool PictureBoxAnimates(int window, int unit);

}  // namespace zanvo
