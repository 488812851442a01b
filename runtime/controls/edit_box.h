// EditBox: a native edit control.
#pragma once
#include "kind_codes.h"
#include "look.h"

namespace zanvo {

enum class InputMode { Normal, ReadOnly, Password };

struct EditBoxSettings {
  Look look{};
  Edge edge = Edge::Sunken;
  HAlign hAlign = HAlign::Left;
  int maxLength = 0;  // in GBK bytes; 0: no limit
  bool multiLine = false;
  InputMode inputMode = InputMode::Normal;
  bool vScroll = false;
};

}  // namespace zanvo
