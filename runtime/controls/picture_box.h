// PictureBox: a picture placed in a box, animated when it is a GIF.
#pragma once
#include <cstdint>
#include <vector>

#include "kind_codes.h"
#include "look.h"

namespace zanvo {

// Where the picture goes; the numbers are the values the display-mode property takes.
enum class DisplayMode {
  TopLeft = 0,    // natural size at the top-left; the box cuts off the rest
  Stretched = 1,  // over the whole box
  Centred = 2,    // natural size when it fits, else shrunk keeping its proportions
  Framed = 3,     // where the user dragged and zoomed it (see `framing`)
};

struct PictureBoxSettings {
  Look look{};
  Edge edge = Edge::None;
  DisplayMode displayMode = DisplayMode::TopLeft;
  bool animate = true;
  // The user frames the picture: dragging it with the left button moves it, the wheel
  // zooms around the pointer; either switches the box to DisplayMode::Framed and fires
  // EventId::Framed.
  bool framing = false;
  const unsigned char* picture = nullptr;
  unsigned pictureSize = 0;
};

// Framing (DisplayMode::Framed): the picture lies where the user put it, at 1/64 to 8 times
// its own size along each side; enlarged pixels show as blocks, a shrunk picture is
// averaged. A gesture starts from where the mode before placed the picture; writing the
// mode shows the framing kept (fitted when there is none); a new picture written while
// framed starts centred and fitted; a resized box keeps the framing around its centre. Prop::Framing reads and writes
// it as the text "left top width height" (the box's pixels, decimals), kept while another mode shows.
//
// The gestures, for keys and tests as the mouse does them: each switches the box to
// framing. False, and nothing changes, when the box shows no picture (or the window is
// gone). A zoom is around (x, y) in the box's client pixels; it stops at the limits.
bool MovePictureBoxPicture(int window, int unit, int dx, int dy);
bool ZoomPictureBoxPicture(int window, int unit, double factor, int x, int y);
bool ZoomPictureBoxPicture(int window, int unit, double factor);  // around the box's centre
// Zoom factor of one step (a notch of the wheel, a key).
constexpr double kZoomStep = 1.25;
// Back to the mode the framing started from; returns that mode (or the mode shown when
// not framed).
int UnframePictureBox(int window, int unit);

// Whether the box plays an animation now (its first frame may still be on its way).
bool PictureBoxAnimates(int window, int unit);

// What a picture box shows, as one picture: width*height*4 bytes, B, G, R, 255, rows
// top-down, at the box's physical size.
struct Composition {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
  bool empty() const { return bgra.empty(); }
};

// The box composed off screen, never read back from it, so a box partly off the screen
// or under another window composes whole: its background, the picture where its
// placement puts it, then every visible transparent label lying over the box, bottom of
// the stack first, each drawn by its own kind's painting code (text, font, colour,
// alignment, outline, place) and cut at the box's edges. The box and the labels paint
// the screen with the same code, so at 96 DPI the composition equals the screen pixel
// for pixel wherever nothing covers the box; at other scalings it has the box's
// physical size.
//
// The picture's placement is one value the box keeps: the rectangle, in the box's
// pixels, that the shown pixels fill. The display mode sets it; painting and composing
// only read it.
//
// Empty when the window is not loaded (the program is ending), the box has no area or
// there is no memory for the pixels.
// Called from another thread, the work runs on the GUI thread and the caller waits.
Composition ComposePictureBox(int window, int unit);

// The same with `frame` (BGRA of width x height, the size of the picture the box shows)
// in place of the frame shown: an animation composed frame by frame. Empty also when
// the frame has another size than the picture.
Composition ComposePictureBoxFrame(int window, int unit, const uint8_t* frame, int width, int height);

}  // namespace zanvo
