// The update component's state and window, shared by the release check and the download.
#pragma once
#include <cstdint>

#include "array.h"
#include "internet.h"
#include "release_page.h"
#include "value.h"
#include "window.h"

namespace zanvo::update {

// The listing arrays hold this many items from the library's load on: as many as a
// listing can give, so replacing them never needs more room than they already have.
constexpr int kListingItems = kFtpListLimit;

// The update server and the release page, from config.ini's [update] section; the
// password has no built-in value.
struct ServerSettings {
  Text host;
  int32_t port = 21;
  Text account;
  Text password;
  Text address;  // of the release page
};

// Connects to the update server, passive first: behind a NAT, a firewall or a router
// without an FTP helper the server's active data connections never arrive.
int ConnectToServer(const ServerSettings& s);

struct ComponentState {
  Release release;              // the release page's fields; empty when reading failed
  Text installedReleaseId;      // config.ini [info] i
  Array<Text> listingNames;     // names of the server's listing
  Array<int64_t> listingSizes;  // their sizes in bytes
  int32_t listedIndex = 0;      // 1-based place of "zanvo.exe" in the listing; 0: not found
  ServerSettings server;
};

// The one state of this library, created at load and emptied by its clean-up routine.
ComponentState& Component();

// The run directory followed by "\config.ini".
Text ConfigPath();

// The update window "在线更新" and its units, in definition order.
enum WindowId { kUpdateWindow = 1 };
// clang-format off
enum UpdateUnit : int {
  更新窗口 = 0,
  标签2, 编辑框1, 标签3, 标签5, 按钮1, 标签4, 标签1, 标签6, 标签7, 时钟1, 标签8, 进度条1,
  kUpdateUnitCount
};
// clang-format on

extern const WindowDef kUpdateWindowDef;

// The functions this library calls in others, by index in its external table.
enum ExternalIndex : int { kGetVersion = 0 };

// The installed program the release check lists and an update replaces.
inline const char kProgramFile[] = "zanvo.exe";

// A named point of the hand-over. In a test build, where ZANVO_UPDATE_PAUSE names it (in
// a list separated by commas), the component leaves "paused-<name>" in the run directory
// and waits (two minutes at most) until the test removes it, so that a test can act or
// end the process there; in the shipped library it does nothing.
#ifdef ZANVO_UPDATE_TEST_BUILD
void PauseAt(const char* name);
#else
inline void PauseAt(const char*) {}
#endif

// What `按钮1` says while the new program arrives.
inline const char kDownloadingCaption[] = "正在下载..";

// The icon of the boxes that say an update failed.
inline constexpr int kErrorIcon = 16;

// `按钮1`'s caption and whether it is disabled.
void SetButton(const Text& caption, bool disabled);

// Handlers of the update window.
Reply UpdateWindowCreated(const Event&);   // the release check
Reply UpdateWindowCanClose(const Event&);  // the close guard
Reply UpdateButtonClicked(const Event&);   // `按钮1`: the usage report and the download
Reply ProgressTick(const Event&);          // `时钟1`: the download's progress

}  // namespace zanvo::update
