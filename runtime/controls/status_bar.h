// StatusBar: a native status bar docked along the bottom of its window.
#pragma once
#include "look.h"
#include "value.h"

namespace zanvo {

using StatusBarSettings = Look;

// Panes of a status bar: pane index, or -1 when the unit is not a status bar.
int StatusAddPane(int window, int unit, const Text& text = Text(), int width = 50, const Text& tip = Text(),
                  int icon = -1, int style = 0);
void StatusSetText(int window, int unit, int pane, const Text& text);

}  // namespace zanvo
