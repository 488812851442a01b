// TransparentLabel: text without a background, over whatever lies below.
#pragma once
#include "label.h"

namespace zanvo {

// Laid out as a label.
using TransparentLabelSettings = LabelSettings;

}  // namespace zanvo
