// The update window "在线更新", the release check that runs when it is created, and its
// close guard.
#include "component.h"
#include "download.h"
#include "files.h"
#include "internet.h"
#include "program.h"
#include "release_page.h"
#include "text.h"

namespace zanvo::update {
namespace {

constexpr FontSpec kNotesFont{"", -14, FW_NORMAL};

constexpr WindowSettings kWindow{.border = Border::Fixed,
                                 .controlBox = true,
                                 .minimiseBox = true,
                                 .maximiseBox = false,
                                 .position = Place::Centred,
                                 .escCloses = true,
                                 .showInTaskbar = true};
constexpr Defaults kNone{};
constexpr EditBoxSettings kNotes{.look = {.textColour = kBlack, .background = kWhite, .font = &kNotesFont},
                                 .edge = Edge::Sunken,
                                 .multiLine = true,
                                 .inputMode = InputMode::ReadOnly,
                                 .vScroll = true};
constexpr TimerSettings kStopped{.period = 0};
constexpr ProgressBarSettings kProgress{.edge = Edge::ThinSunken, .minimum = 0, .maximum = 100, .position = 0};

using K = Kind;

// clang-format off
constexpr UnitDef kUnits[] = {
    // unit, kind, name, parent, left, top, width, height, text, flags, settings, events
    {更新窗口, K::Window, "", "", 50, 50, 286, 285, "在线更新", kShown, kWindow,
     {{EventId::Created, UpdateWindowCreated}, {EventId::CanBeClosed, UpdateWindowCanClose}}},
    {标签2, K::Label, "标签2", "", 8, 8, 80, 24, "新版特性：", kShown, kNone},
    {编辑框1, K::EditBox, "编辑框1", "", 8, 32, 264, 88, "", kShown, kNotes},
    {标签3, K::Label, "标签3", "", 8, 128, 56, 24, "当前版本：", kShown, kNone},
    {标签5, K::Label, "标签5", "", 68, 128, 80, 24, "***", kShown, kNone},
    {按钮1, K::Button, "按钮1", "", 192, 129, 80, 24, "更新", kShownTab, kNone,
     {{EventId::Clicked, UpdateButtonClicked}}},
    {标签4, K::Label, "标签4", "", 8, 152, 56, 24, "最新版本：", kShown, kNone},
    {标签1, K::Label, "标签1", "", 68, 152, 120, 24, "***", kShown, kNone},
    {标签6, K::Label, "标签6", "", 8, 176, 56, 24, "文件大小：", kShown, kNone},
    {标签7, K::Label, "标签7", "", 68, 176, 80, 24, "***", kShown, kNone},
    {时钟1, K::Timer, "时钟1", "", 160, 176, 0, 0, "", kShown, kStopped,
     {{EventId::Periodic, ProgressTick}}},
    {标签8, K::Label, "标签8", "", 8, 200, 80, 24, "下载进度：", kShown, kNone},
    {进度条1, K::ProgressBar, "进度条1", "", 8, 232, 264, 16, "", kShown, kProgress},
};
// clang-format on
static_assert(RowsInOrder(kUnits));
static_assert(SettingsMatchKinds(kUnits));
static_assert(sizeof kUnits / sizeof kUnits[0] == kUpdateUnitCount, "one row per unit");

void SetCaption(int unit, const Text& text) { WriteProperty(kUpdateWindow, unit, Prop::Caption, text); }

Text NotesPath() { return JoinText(RunDirectory(), "\\date\\updatelog.txt"); }

// The transfers run on a worker thread while the window keeps answering; a window closed
// meanwhile ends the check quietly.
bool WindowClosed() { return !IsWindowLoaded(kUpdateWindow); }

// What the check reads from the network: the release page's fields and the server's
// listing of the new program.
struct ReleaseReading {
  Release release;
  Array<Text> names;
  Array<int64_t> sizes;
};

ReleaseReading ReadRelease(const ServerSettings& s) {
  ReleaseReading r;
  r.release = ParseRelease(ToText(HttpFetch(s.address)));
  ConnectToServer(s);
  FtpSetDirectory("/zanvo/");
  FtpList(kProgramFile, std::nullopt, &r.names, nullptr, &r.sizes);
  return r;
}

// Release notes larger than this are refused: they reach the user's disk.
constexpr uint64_t kMostNotesBytes = uint64_t{1} << 20;

// The notes, read into memory within their bound; nothing unless all of them arrived. A
// new connection starts in the login folder, where they lie.
std::optional<Bytes> FetchNotes(const ServerSettings& s) {
  ConnectToServer(s);
  std::string notes;
  const FtpReadEnd end = FtpReadFile("zanvo\\updatelog.txt", kMostNotesBytes, [&](const char* data, size_t size) {
    notes.append(data, size);
    return true;
  });
  if (end != FtpReadEnd::Done) return std::nullopt;
  return Bytes(std::move(notes));
}

// Complete notes replace the file in one step; without them the file stays as it was.
// The box shows the file. False when the window closed meanwhile.
bool ShowReleaseNotes() {
  const ServerSettings s = Component().server;
  const Text notes = NotesPath();
  std::optional<std::optional<Bytes>> fetched =
      RunWithEvents<std::optional<Bytes>>([s] { return FetchNotes(s); }, WindowClosed);
  if (!fetched) return false;
  if (*fetched) WriteWholeFile(notes, **fetched);
  WriteProperty(kUpdateWindow, 编辑框1, Prop::Content, ToText(ReadWholeFile(notes)));
  return true;
}

// The size of the listed "zanvo.exe"; without it the size stays "***" and the connection
// stays open.
void ShowDownloadSize() {
  ComponentState& c = Component();
  for (int i = 1; i <= c.listingNames.size(); ++i) {
    if (c.listingNames[i] != Text(kProgramFile)) continue;
    SetCaption(标签7, JoinText(ToText(c.listingSizes[i] / 1024.0), " KB"));
    c.listedIndex = i;
    RunWithEvents(FtpDisconnect, WindowClosed);
    return;
  }
}

bool ShowUpdate() {
  if (!ShowReleaseNotes()) return false;
  ShowDownloadSize();
  return true;
}

// The installed release is the newest: say so and end this host process.
[[noreturn]] void EndAsCurrent() {
  ShowMessage("已经是最新版本！", 0, "update", WindowHandle(kUpdateWindow));
  EndProgram(0);
}

}  // namespace

const WindowDef kUpdateWindowDef{kUpdateWindow, kUnits, kUpdateUnitCount};

Reply UpdateWindowCreated(const Event&) {
  ComponentState& c = Component();
  ProcessEvents();
  if (!IsWindowLoaded(kUpdateWindow)) return Reply::None;
  WriteProperty(kUpdateWindow, 按钮1, Prop::Disabled, true);
  SetCaption(标签1, "正在检查");
  WriteProperty(kUpdateWindow, 更新窗口, Prop::Visible, true);
  std::optional<ReleaseReading> reading =
      RunWithEvents<ReleaseReading>([s = c.server] { return ReadRelease(s); }, WindowClosed);
  if (!reading) return Reply::None;
  c.release = std::move(reading->release);
  c.listingNames = std::move(reading->names);
  c.listingSizes = std::move(reading->sizes);
  c.installedReleaseId = ReadIniValue(ConfigPath(), "info", "i");
  SetCaption(标签5, ReadIniValue(ConfigPath(), "info", "ii"));
  SetCaption(标签1, c.release.version);
  // Without a release id (the page unreadable or without one) nothing says this release
  // is current, so the check never claims it is.
  if (c.release.id.empty() || c.release.id != c.installedReleaseId) {
    if (!ShowUpdate()) return Reply::None;
  } else {
    EndAsCurrent();
  }
  WriteProperty(kUpdateWindow, 按钮1, Prop::Disabled, false);
  return Reply::None;
}

// The window closes at any moment; a running download is abandoned with it.
Reply UpdateWindowCanClose(const Event&) {
  AbandonDownload();
  return Reply::True;
}

}  // namespace zanvo::update
