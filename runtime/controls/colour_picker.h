// ColourPicker: a colour well that opens a palette.
#pragma once
#include "look.h"

namespace zanvo {

using ColourPickerSettings = Look;

}  // namespace zanvo
