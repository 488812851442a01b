#include "component.h"

#include "files.h"
#include "text.h"

namespace zanvo::update {

ComponentState& Component() {
  static ComponentState state;
  return state;
}

Text ConfigPath() { return JoinText(RunDirectory(), "\\config.ini"); }

}  // namespace zanvo::update
