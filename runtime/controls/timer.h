// Timer: a native timer of its window.
#pragma once

namespace zanvo {

struct TimerSettings {
  int period = 0;
};

}  // namespace zanvo
