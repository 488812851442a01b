// The button "更新" and the timer `时钟1`: the usage report, the download thread and the
// progress that follows the arriving file until the transfer ends.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "component.h"
#include "download.h"
#include "files.h"
#include "gbk.h"
#include "internet.h"
#include "program.h"
#include "release_rules.h"
#include "signature.h"
#include "text.h"

namespace zanvo::update {
namespace {

// No release is larger; also the bound when the listing gave no size.
constexpr uint64_t kMostBytes = uint64_t{64} << 20;

// How long the download may go without a byte before it is given up.
#ifdef ZANVO_UPDATE_TEST_BUILD
constexpr DWORD kStallLimit = 8000;  // tests stall a server for this, not for half a minute
#else
constexpr DWORD kStallLimit = 30000;
#endif

// One download, shared by its thread and the GUI thread's tick. The thread publishes
// its results, then `ended`; the tick takes `ended` back exactly once, so one hand-over
// follows each download, and only after the file is closed. A download the tick gave
// up is `abandoned`: its thread stops at its next piece and removes what it wrote.
struct Transfer {
  ServerSettings server;
  HMODULE module = nullptr;  // this library, held by the thread while it runs in it
  uint64_t limit = kMostBytes;
  std::atomic<uint64_t> received{0};
  std::atomic<bool> transferred{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> abandoned{false};
  Bytes sha256;  // written by the thread before `ended`
  // The tick's own.
  uint64_t lastReceived = 0;
  DWORD lastChange = 0;
  bool watched = false;
};

std::shared_ptr<Transfer> g_current;

// Writes each piece as it arrives and hashes it; false unless the whole file arrived
// within its bound and every byte was written.
bool Receive(Transfer& t) {
  // Deleting stays allowed: a download given up while its read still waits is removed
  // at once and goes when this handle closes.
  HANDLE file = CreateFileW(ToWide(DownloadPath()).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  Sha256 sha;
  bool written = true;
  FtpReadEnd end = FtpReadFile(
      "/zanvo/zanvo.exe", t.limit,
      [&](const char* data, size_t size) {
        DWORD n = 0;
        written = WriteFile(file, data, static_cast<DWORD>(size), &n, nullptr) && n == size;
        if (!written || t.abandoned) return false;
        sha.Add(data, size);
        t.received += size;
        return true;
      },
      kStallLimit);
  CloseHandle(file);
  t.sha256 = sha.Finish();
  return end == FtpReadEnd::Done && written && !t.sha256.empty();
}

// A failed connection leaves no file; the tick reports the failure.
void Download(Transfer& t) {
  bool connected = ConnectToServer(t.server) == 1;
  bool transferred = connected && Receive(t);
  if (t.abandoned) RemoveFile(DownloadPath());  // unless a newer download holds it
  t.transferred = transferred;
  t.ended = true;
}

void DownloadNewProgram(void* argument) {
  HMODULE module = nullptr;
  bool abandoned = false;
  {
    std::unique_ptr<std::shared_ptr<Transfer>> held(static_cast<std::shared_ptr<Transfer>*>(argument));
    Download(**held);
    module = (*held)->module;
    abandoned = (*held)->abandoned;
  }
  // A download abandoned with its window keeps the library until the process ends: its
  // host may be unloading it. Otherwise the window still runs in it, so the thread's
  // hold can go.
  if (module && !abandoned) FreeLibraryAndExitThread(module, 0);
}

bool StartDownload() {
  RemoveFile(DownloadPath());  // a part left from a download that broke
  auto t = std::make_shared<Transfer>();
  t->server = Component().server;
  int64_t listed = ListedSize();
  if (listed >= 0) t->limit = std::min<uint64_t>(static_cast<uint64_t>(listed), kMostBytes);
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&DownloadNewProgram),
                          &t->module))
    return false;
  g_current = t;
  auto* argument = new std::shared_ptr<Transfer>(t);
  // The tick watches from now on, so the bound on silence covers the connection too.
  if (StartThread(DownloadNewProgram, argument)) {
    WriteProperty(kUpdateWindow, 时钟1, Prop::Period, 10);
    return true;
  }
  delete argument;
  FreeLibrary(t->module);
  g_current.reset();
  return false;
}

// Without a listed size the bar has nothing to measure against: empty until the
// transfer has ended well.
int32_t Percentage(const Transfer& t, bool ended) {
  int64_t listed = ListedSize();
  if (listed <= 0) return ended && t.transferred ? 100 : 0;
  return ProgressPercent(static_cast<int64_t>(t.received.load()), listed);
}

// True when no byte has arrived for the bound since the tick first saw the transfer.
bool Stalled(Transfer& t) {
  const DWORD now = GetTickCount();
  const uint64_t received = t.received.load();
  if (!t.watched || received != t.lastReceived) {
    t.watched = true;
    t.lastReceived = received;
    t.lastChange = now;
  }
  return now - t.lastChange > kStallLimit;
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

int64_t ListedSize() {
  const ComponentState& c = Component();
  return c.listedIndex > 0 ? c.listingSizes[c.listedIndex] : -1;
}

void AbandonDownload() {
  std::shared_ptr<Transfer> t = std::move(g_current);
  if (!t) return;
  t->abandoned = true;
  WriteProperty(kUpdateWindow, 时钟1, Prop::Period, 0);
}

Reply UpdateButtonClicked(const Event&) {
  // Without a readable installed release any older signed release would pass as newer.
  if (!ReleaseNumber(ReadIniValue(ConfigPath(), "info", "i"))) {
    ShowMessage("更新失败", kErrorIcon, Text(), WindowHandle(kUpdateWindow));
    return Reply::None;
  }
  SetButton("正在验证...", true);
  SendUsageReport();
  if (!IsWindowLoaded(kUpdateWindow)) return Reply::None;  // closed while reporting
  if (!StartDownload()) {
    HandOver(Arrival());
    return Reply::None;
  }
  WriteProperty(kUpdateWindow, 按钮1, Prop::Caption, Text(kDownloadingCaption));
  return Reply::None;
}

Reply ProgressTick(const Event&) {
  std::shared_ptr<Transfer> t = g_current;
  if (!t) return Reply::None;
  bool ended = t->ended.load();  // before the count, so that an ended transfer's count is final
  WriteProperty(kUpdateWindow, 进度条1, Prop::Position, Percentage(*t, ended));
  RefreshWindow(kUpdateWindow);
  if (ended && t->ended.exchange(false)) {
    g_current.reset();
    HandOver(Arrival{t->transferred, t->received, t->sha256});
  } else if (!ended && Stalled(*t)) {
    t->abandoned = true;
    g_current.reset();
    HandOver(Arrival());
  }
  return Reply::None;
}

}  // namespace zanvo::update
