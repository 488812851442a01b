// update.dll: the library frame and the export `更新`.
#include <windows.h>

#include "component.h"
#include "download.h"
#include "controls.h"
#include "external.h"
#include "files.h"
#include "gbk.h"
#include "guard.h"
#include "internet.h"
#include "program.h"
#include "text.h"
#include "window.h"

namespace zanvo::update {

namespace {

// Built-in values of the update settings. The password has none: it comes with the
// installation's config.ini only.
const char kDefaultHost[] = "ftp.zanvo.com";
const char kDefaultAccount[] = "update";
const char kDefaultAddress[] = "http://www.zanvo.com/download/update/release/zanvo_desktop_notes.html";

ExternalEntry externals[] = {{"kernel32.dll", "GetVersion"}};

void CreateComponentState() {
  ComponentState& c = Component();
  c.listingNames = Array<Text>(std::vector<Text>(kListingItems));
  c.listingSizes = Array<int64_t>(std::vector<int64_t>(kListingItems, 0));
  c.listedIndex = 0;
}

void ReleaseComponentState() { Component() = ComponentState(); }

int32_t PortOf(const Text& setting) {
  int32_t port = ToInt(setting);
  return port > 0 && port <= 65535 ? port : kFtpDefaultPort;
}

// A test build takes the built-in values from a file the test names
// (ZANVO_UPDATE_DEFAULTS), so that no test can reach the real servers; an installation's
// config.ini still comes first. A shipped build has no such way round its values.
Text BuiltIn([[maybe_unused]] const char* key, const char* value) {
#ifdef ZANVO_UPDATE_TEST_BUILD
  wchar_t path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"ZANVO_UPDATE_DEFAULTS", path, MAX_PATH);
  if (n > 0 && n < MAX_PATH) return ReadIniValue(PathFromWide(path), "update", key, value);
#endif
  return value;
}

void ReadServerSettings() {
  const Text config = ConfigPath();
  ServerSettings& s = Component().server;
  s.host = ReadIniValue(config, "update", "host", BuiltIn("host", kDefaultHost));
  s.port = PortOf(ReadIniValue(config, "update", "port", BuiltIn("port", "")));
  s.account = ReadIniValue(config, "update", "account", BuiltIn("account", kDefaultAccount));
  s.password = ReadIniValue(config, "update", "password");
  s.address = ReadIniValue(config, "update", "address", BuiltIn("address", kDefaultAddress));
}

// The rest of the runtime's start, on the thread of the first call.
void StartRuntime() {
  if (!StartLibraryRuntime()) return;
  UseControlKinds();
  SetExternalTable(externals);
  static const WindowDef* const defs[] = {&kUpdateWindowDef};
  RegisterWindows(defs, 1);
  RegisterRuntimeRelease(CloseInternet);
}

}  // namespace

// Opens the update window modally, without owner, and returns once it has closed.
void RunUpdate() {
  // Only one updater runs in a folder (the host sees to it): what an earlier one left
  // half done is this one's to mend.
  RecoverProgram();
  StartRuntime();
  ReadServerSettings();
  LoadWindow(kUpdateWindow, nullptr, true);
}

void LoadComponent() {
  CreateComponentState();
  RegisterExitCleanup(ReleaseComponentState);
}

}  // namespace zanvo::update

// The host calls in here: nothing may escape back into it.
extern "C" void __stdcall UpdateExport() noexcept { zanvo::Guarded(zanvo::update::RunUpdate); }

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return zanvo::LibraryEntry(module, reason, reserved, zanvo::update::LoadComponent);
}
