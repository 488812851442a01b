// CheckBox: a native check box.
#pragma once
#include "look.h"

namespace zanvo {

struct CheckBoxSettings {
  Look look{};
  bool checked = false;
};

}  // namespace zanvo
