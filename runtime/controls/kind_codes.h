// Codes that several control kinds' settings share.
#pragma once

namespace zanvo {

// A control's edge (edit box, picture box, progress bar).
enum class Edge { None, Sunken, Raised, ThinSunken, SunkenRaised, SingleLine };

// Text alignment; the numbers are the values the alignment properties take.
enum class HAlign { Left = 0, Centre = 1, Right = 2 };
enum class VAlign { Top = 0, Centre = 1, Bottom = 2 };

}  // namespace zanvo
