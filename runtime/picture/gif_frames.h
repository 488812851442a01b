// Frames of the GIF maker before encoding: fitting a picture to the animation's size, and
// small previews the picture boxes can show. No windows.h: builds natively for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zanvo {

// One frame as the maker keeps it: the picture's own pixels and how long it stays.
struct MakerFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // width*height*4: B, G, R, A; rows top-down
  int delay_ms = 100;
};

// The frame at width x height as display mode 2 places a picture: centred at its natural
// size when it fits, else shrunk to fit keeping its proportions (pixels averaged), never
// enlarged. What the picture does not cover is transparent.
std::vector<uint8_t> FitFrame(const MakerFrame& frame, int width, int height);

// The frame itself when it fits a side x side box, else shrunk to fit it keeping its
// proportions (pixels averaged); the delay stays.
MakerFrame ShrinkToFit(MakerFrame frame, int side);

// The frame shrunk to fit a side x side box (not enlarged), over white, as a 24-bit BMP
// file: a preview for a picture box.
std::string PreviewBmp(const MakerFrame& frame, int side);

// A delay typed in seconds ("0.1", "2", " 1.25 ") in milliseconds, rounded to the
// hundredth a GIF stores; -1 when it is no number of seconds from 0.01 to 655.35.
int ParseDelaySeconds(const std::string& text);
// Milliseconds as the seconds a user reads: "0.1", "1.25", "2".
std::string FormatDelaySeconds(int delay_ms);

// The images a GIF file holds (0 when it is no GIF), for progress before it is decoded; a
// file cut off counts the images that begin before the cut.
int CountGifImages(const uint8_t* data, size_t size);

}  // namespace zanvo
