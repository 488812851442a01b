// config.ini edited as a whole, so that the file can be replaced in one step.
#pragma once
#include <utility>
#include <vector>

#include "value.h"

namespace zanvo {

// `ini` with each key of `values` set in `section`, every other byte kept. Section and
// key names compare without regard to ASCII letter case and blanks around them; the
// first line of a key in the first such section takes the new value; a key the section
// lacks goes after its last line that is not empty, and a missing section goes at the
// end. New lines end as the file's first line does (CR LF in a file without any).
Text WithIniValues(const Text& ini, const Text& section, const std::vector<std::pair<Text, Text>>& values);

}  // namespace zanvo
