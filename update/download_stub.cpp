// The usage report, the download and the hand-over come with their own work; until then
// the button and the timer do nothing.
#include "component.h"

namespace zanvo::update {

Reply UpdateButtonClicked(const Event&) { return Reply::None; }
Reply ProgressTick(const Event&) { return Reply::None; }

}  // namespace zanvo::update
