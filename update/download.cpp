// The button "更新" and the timer `时钟1`: the usage report, the download thread and the
// progress that follows the arriving file until the transfer ends.
#include <atomic>

#include "component.h"
#include "download.h"
#include "files.h"
#include "internet.h"
#include "program.h"
#include "release_rules.h"
#include "text.h"

namespace zanvo::update {
namespace {

// Between the download thread and the GUI thread's tick: the thread sets `transferred`,
// then `ended`; the tick takes `ended` back exactly once, so one hand-over follows each
// download, and only after FtpDownload has returned with the file closed.
std::atomic<bool> g_ended{false};
std::atomic<bool> g_transferred{false};
// The thread's copy of the settings, written before it starts.
ServerSettings g_server;

// A failed connection still starts the timer: its tick reports the failure.
void DownloadNewProgram(void*) {
  bool connected = FtpConnect(g_server.host, g_server.account, g_server.password, g_server.port) == 1;
  // The timer is the GUI thread's: the request to start it is posted there.
  PostToGuiThread([] { WriteProperty(kUpdateWindow, 时钟1, Prop::Period, 10); });
  bool transferred = connected && FtpDownload("/zanvo/zanvo.exe", DownloadPath()) == 1;
  g_transferred = transferred;
  g_ended = true;
}

bool StartDownload() {
  RemoveFile(DownloadPath());  // a part left from a download that broke
  g_server = Component().server;
  g_transferred = false;
  g_ended = false;
  return StartThread(DownloadNewProgram);
}

// Without a listed size the bar has nothing to measure against: empty until the
// transfer has ended well.
int32_t Percentage(bool ended) {
  int32_t listed = ListedSize();
  if (listed <= 0) return ended && g_transferred ? 100 : 0;
  return ProgressPercent(FileSize(DownloadPath()), listed);
}

}  // namespace

void SetButton(const Text& caption, bool disabled) {
  WriteProperty(kUpdateWindow, 按钮1, Prop::Caption, caption);
  WriteProperty(kUpdateWindow, 按钮1, Prop::Disabled, disabled);
}

// Asked on every progress tick; the run directory does not move.
Text DownloadPath() {
  static const Text path = JoinText(RunDirectory(), "\\zanvo.download");
  return path;
}

int32_t ListedSize() {
  const ComponentState& c = Component();
  return c.listedIndex > 0 ? c.listingSizes[c.listedIndex] : 0;
}

Reply UpdateButtonClicked(const Event&) {
  SetButton("正在验证...", true);
  SendUsageReport();
  if (!IsWindowLoaded(kUpdateWindow)) return Reply::None;  // closed while reporting
  if (!StartDownload()) {
    HandOver(false);
    return Reply::None;
  }
  WriteProperty(kUpdateWindow, 按钮1, Prop::Caption, Text(kDownloadingCaption));
  return Reply::None;
}

Reply ProgressTick(const Event&) {
  bool ended = g_ended.load();  // before the size, so that an ended transfer's size is final
  WriteProperty(kUpdateWindow, 进度条1, Prop::Position, Percentage(ended));
  RefreshWindow(kUpdateWindow);
  if (ended && g_ended.exchange(false)) HandOver(g_transferred);
  return Reply::None;
}

}  // namespace zanvo::update
