// GroupBox: a native group box, the parent of the controls inside it.
#pragma once
#include "look.h"

namespace zanvo {

using GroupBoxSettings = Look;

}  // namespace zanvo
