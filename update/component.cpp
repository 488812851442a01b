#include "component.h"

#include "files.h"
#include "text.h"

namespace zanvo::update {

ComponentState& Component() {
  static ComponentState state;
  return state;
}

Text ConfigPath() { return JoinText(RunDirectory(), "\\config.ini"); }

int ConnectToServer(const ServerSettings& s) {
  return FtpConnect(s.host, s.account, s.password, s.port, FtpMode::kPassiveThenActive);
}

}  // namespace zanvo::update
