// ProgressBar: a native progress bar.
#pragma once
#include "kind_codes.h"

namespace zanvo {

struct ProgressBarSettings {
  Edge edge = Edge::None;
  int minimum = 0;
  int maximum = 100;
  int position = 0;
};

}  // namespace zanvo
