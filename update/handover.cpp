// The hand-over to the new program: only a complete download that matches the signed
// release manifest, moves forward and has an allowed name replaces the installed
// program, and only the file so checked is started.
#include <windows.h>

#include <string>

#include "component.h"
#include "config_edit.h"
#include "download.h"
#include "files.h"
#include "gbk.h"
#include "internet.h"
#include "program.h"
#include "release_page.h"
#include "release_rules.h"
#include "signature.h"
#include "text.h"

namespace zanvo::update {
namespace {

constexpr int kInformationIcon = 64;

// Without a listing entry only the transfer's own end vouches for the size.
bool Complete(const Arrival& a) { return a.transferred && (ListedSize() < 0 || a.size == uint64_t(ListedSize())); }

// The page's fields, the file's size and hash, signed together; a release id that does
// not move forward from the installed one is refused however it is signed.
bool Genuine(const Arrival& a) {
  const Release& r = Component().release;
  const Text config = ConfigPath();
  if (!ProgramNameAllowed(r.programName)) return false;
  if (!ReleaseIsNewer(r.id, ReadIniValue(config, "info", "i"))) return false;
  const Text manifest = ReleaseManifest(r.id, r.version, r.programName, a.size, a.sha256);
  return SignatureMatches(ToBytes(manifest), SignatureBytes(r.signature), ReleasePublicKey(config));
}

// Virus scanners open a new file for a moment once it is written, and a rename or open
// meanwhile fails with a sharing or access error: such a step is tried again for a while.
constexpr DWORD kRetryFor = 5000;

template <typename Step>
bool Retried(Step step) {
  for (const DWORD start = GetTickCount();;) {
    if (step()) return true;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
    if (!held || GetTickCount() - start > kRetryFor) return false;
    Sleep(100);
  }
}

bool Renamed(const Text& from, const Text& to) {
  return Retried([&] { return RenameFile(from, to); });
}

// `from` takes the name `to` in one step, replacing the file there.
bool MovedOver(const Text& from, const Text& to) {
  const std::wstring source = ToWide(from), target = ToWide(to);
  return Retried([&] {
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
}

bool LinkFile(const Text& existing, const Text& name) {
  return CreateHardLinkW(ToWide(name).c_str(), ToWide(existing).c_str(), nullptr) != 0;
}

// A running program cannot be replaced or deleted on Windows, though it can be renamed;
// one that someone may write to is not running.
bool Replaceable(const Text& path) {
  HANDLE h = CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// The new program, open from its check to its start with writing and deleting denied,
// so the file started is the file checked.
class HeldProgram {
 public:
  explicit HeldProgram(const Text& path) {
    const std::wstring wide = ToWide(path);
    Retried([&] {
      file_ = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
      return file_ != INVALID_HANDLE_VALUE;
    });
  }
  ~HeldProgram() { Close(); }
  HeldProgram(const HeldProgram&) = delete;
  HeldProgram& operator=(const HeldProgram&) = delete;

  // True when the file holds exactly what arrived.
  bool Matches(const Arrival& a) {
    if (file_ == INVALID_HANDLE_VALUE) return false;
    Sha256 sha;
    std::string buffer(65536, '\0');
    uint64_t total = 0;
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(file_, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) return false;
      if (n == 0) break;
      sha.Add(buffer.data(), n);
      total += n;
    }
    return total == a.size && sha.Finish() == a.sha256;
  }
  void Close() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Nothing is started: the download goes, the window can be closed or the update tried
// again.
void GiveUp(const Text& download, const Text& message) {
  RemoveFile(download);
  WriteProperty(kUpdateWindow, 进度条1, Prop::Position, 0);
  SetButton("更新", false);
  ShowMessage(message, kErrorIcon, Text(), WindowHandle(kUpdateWindow));
}

// The folder as it was before ReplaceProgram: the old program back in one step where it
// can be, the new one gone.
void PutBack(const Text& target, bool installed) {
  if (installed && MovedOver(SetAsideName(target), target)) return;
  RemoveFile(target);
  if (installed) Renamed(SetAsideName(target), target);
}

// The installed release is now the verified one; the next check finds it current. The
// file is written whole beside itself and replaces itself in one step, so both keys
// change together and a crash leaves the old file. A write that fails leaves the update
// standing: that check offers the release again.
void RecordRelease() {
  const Release& r = Component().release;
  const Text config = ConfigPath();
  const Bytes old = ReadWholeFile(config);
  if (old.empty()) return;
  const Bytes updated = ToBytes(WithIniValues(ToText(old), "info", {{"i", r.id}, {"ii", r.version}}));
  const Bytes* blocks[] = {&updated};
  const Text written = WriteBeside(config, blocks, 1);
  PauseAt("config-beside");
  PutInPlace(written, config);
}

}  // namespace

bool ReplaceProgram(const Text& download, const Text& target) {
  if (FileSize(target) == -1) return Renamed(download, target);
  const Text aside = SetAsideName(target);
  RemoveFile(aside);  // left by an earlier update, unless that program still runs
  // Where the old program does not run, it keeps a second name and the new one takes
  // the installed name in one step: the path never stands empty.
  if (Replaceable(target) && LinkFile(target, aside)) {
    PauseAt("linked");
    if (MovedOver(download, target)) return true;
    if (!RemoveFile(aside)) return false;
  }
  // A running one is renamed first; until the new one follows, RecoverProgram can put
  // the old one back.
  if (!Renamed(target, aside)) return false;
  PauseAt("set-aside");
  if (Renamed(download, target)) return true;
  Renamed(aside, target);
  return false;
}

void RecoverProgram() {
  const Text target = JoinText(RunDirectory(), "\\", kProgramFile);
  const Text aside = SetAsideName(target);
  if (FileSize(target) == -1 && FileSize(aside) != -1) Renamed(aside, target);
}

void HandOver(const Arrival& arrival) {
  WriteProperty(kUpdateWindow, 时钟1, Prop::Period, 0);
  FtpDisconnect();  // the transfer has ended
  const Text download = DownloadPath();
  if (!Complete(arrival)) return GiveUp(download, "下载失败");
  if (!Genuine(arrival)) return GiveUp(download, "更新文件校验失败");
  const Text target = JoinText(RunDirectory(), "\\", Component().release.programName, ".exe");
  const bool installed = FileSize(target) != -1;
  PauseAt("verified");
  if (!ReplaceProgram(download, target)) return GiveUp(download, "更新失败");
  PauseAt("replaced");
  HeldProgram held(target);
  if (!held.Matches(arrival)) {
    held.Close();
    PutBack(target, installed);
    return GiveUp(download, "更新文件校验失败");
  }
  RecordRelease();
  PauseAt("recorded");
  ShowMessage("下载完毕！\r\n\r\n即将升级程序", kInformationIcon, Text(), WindowHandle(kUpdateWindow));
  ShellRun(kOpenVerb, target);
  // Held until now, so the program started is the one checked; it must still be there.
  held.Close();
  if (FileSize(target) == -1) {
    RecoverProgram();
    ShowMessage("更新失败", kErrorIcon, Text(), WindowHandle(kUpdateWindow));
  }
  EndProgram(0);  // this host process, whatever else is called update.exe
}

}  // namespace zanvo::update
