/*
 * Keeps the update component's one state, builds the config.ini path, connects to the update
 * server passive first, and in test builds halts at named points until a marker file goes.
 */
#include "component.h"

#ifdef ZANVO_UPDATE_TEST_BUILD
#include <windows.h>
#endif

#include <string>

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

#ifdef ZANVO_UPDATE_TEST_BUILD
void PauseAt(const char* name) {
  char wanted[256] = {};
  const DWORD n = GetEnvironmentVariableA("ZANVO_UPDATE_PAUSE", wanted, sizeof wanted);
  // An unset, empty or too-long value means no pause.
  if (n == 0 || n >= sizeof wanted) return;
  // Commas around both sides match whole entries only: ",linked,verified," holds ",verified," but
  // not ",verify,".
  if (("," + std::string(wanted) + ",").find("," + std::string(name) + ",") == std::string::npos) return;
  const Text mark = JoinText(RunDirectory(), "\\paused-", name);
  if (!WriteWholeFile(mark, Bytes(std::string(name)))) return;
  // 1200 waits of 100 ms bound the pause to two minutes.
  for (int i = 0; i < 1200 && FileSize(mark) != -1; ++i) Sleep(100);
}
#endif

}  // namespace zanvo::update
