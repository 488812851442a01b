// Button: a native push button.
#pragma once
#include "look.h"

namespace zanvo {

struct ButtonSettings {
  Look look{};
  bool defaultButton = false;
};

}  // namespace zanvo
