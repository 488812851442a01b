// The hand-over to the new program: only a complete download that matches the signed
// release manifest, moves forward and has an allowed name replaces the installed
// program, and only the file so checked is started.
#include <windows.h>

#include <string>

#include "component.h"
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
constexpr int kErrorIcon = 16;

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

// The new program, open from its check to its start with writing and deleting denied,
// so the file started is the file checked.
class HeldProgram {
 public:
  explicit HeldProgram(const Text& path)
      : file_(CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {}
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
  HANDLE file_;
};

// Nothing is started: the download goes, the window can be closed or the update tried
// again.
void GiveUp(const Text& download, const Text& message) {
  RemoveFile(download);
  WriteProperty(kUpdateWindow, 进度条1, Prop::Position, 0);
  SetButton("更新", false);
  ShowMessage(message, kErrorIcon, Text(), WindowHandle(kUpdateWindow));
}

// The folder as it was before ReplaceProgram: the new file gone, the old one back.
void PutBack(const Text& target, bool installed) {
  RemoveFile(target);
  if (installed) RenameFile(SetAsideName(target), target);
}

// The installed release is now the verified one; the next check finds it current. A
// write that fails leaves the update standing: that check offers the release again.
void RecordRelease() {
  const Release& r = Component().release;
  const Text config = ConfigPath();
  if (WriteIniValue(config, "info", "i", r.id)) WriteIniValue(config, "info", "ii", r.version);
}

}  // namespace

bool ReplaceProgram(const Text& download, const Text& target) {
  const Text aside = SetAsideName(target);
  const bool installed = FileSize(target) != -1;
  if (installed) {
    RemoveFile(aside);  // left by an earlier update, unless that program still runs
    if (!RenameFile(target, aside)) return false;
  }
  if (RenameFile(download, target)) return true;
  if (installed) RenameFile(aside, target);
  return false;
}

void HandOver(const Arrival& arrival) {
  WriteProperty(kUpdateWindow, 时钟1, Prop::Period, 0);
  FtpDisconnect();  // the transfer has ended
  const Text download = DownloadPath();
  if (!Complete(arrival)) return GiveUp(download, "下载失败");
  if (!Genuine(arrival)) return GiveUp(download, "更新文件校验失败");
  const Text target = JoinText(RunDirectory(), "\\", Component().release.programName, ".exe");
  const bool installed = FileSize(target) != -1;
  if (!ReplaceProgram(download, target)) return GiveUp(download, "更新失败");
  HeldProgram held(target);
  if (!held.Matches(arrival)) {
    held.Close();
    PutBack(target, installed);
    return GiveUp(download, "更新文件校验失败");
  }
  RecordRelease();
  ShowMessage("下载完毕！\r\n\r\n即将升级程序", kInformationIcon, Text(), WindowHandle(kUpdateWindow));
  ShellRun(kOpenVerb, target);
  EndProgram(0);  // this host process, whatever else is called update.exe
}

}  // namespace zanvo::update
