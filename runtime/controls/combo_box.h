// ComboBox: a native combo box.
#pragma once
#include "look.h"

namespace zanvo {

enum class ComboStyle { Simple, DropDown, DropDownList };

struct ComboBoxSettings {
  Look look{};
  ComboStyle style = ComboStyle::DropDown;
  const char* items = "";  // separated by '\n'
  int selection = -1;
  int itemHeightAdd = 0;
};

}  // namespace zanvo
