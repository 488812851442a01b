// The hand-over to the new program: only a complete download whose signature and name
// check out replaces the installed program, and only then is it started.
#include "component.h"
#include "download.h"
#include "files.h"
#include "internet.h"
#include "program.h"
#include "release_rules.h"
#include "signature.h"
#include "text.h"
#include "text_between.h"

namespace zanvo::update {
namespace {

constexpr int kInformationIcon = 64;
constexpr int kErrorIcon = 16;

// Without a listing entry only the transfer's own end vouches for the size.
bool Complete(bool transferred, const Text& download) {
  return transferred && (Component().listedIndex <= 0 || FileSize(download) == ListedSize());
}

bool Genuine(const Text& download) {
  const ComponentState& c = Component();
  return ProgramNameAllowed(c.newProgramName) &&
         SignatureMatches(ReadWholeFile(download), SignatureBytes(Field(c.page, "*****")),
                          ReleasePublicKey(ConfigPath()));
}

// Nothing is started: the download goes, the window can be closed or the update tried
// again.
void GiveUp(const Text& download, const Text& message) {
  RemoveFile(download);
  WriteProperty(kUpdateWindow, 进度条1, Prop::Position, 0);
  SetButton("更新", false);
  ShowMessage(message, kErrorIcon);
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

void HandOver(bool transferred) {
  WriteProperty(kUpdateWindow, 时钟1, Prop::Period, 0);
  FtpDisconnect();  // the transfer has ended
  const Text download = DownloadPath();
  if (!Complete(transferred, download)) return GiveUp(download, "下载失败");
  if (!Genuine(download)) return GiveUp(download, "更新文件校验失败");
  const Text target = JoinText(RunDirectory(), "\\", Component().newProgramName, ".exe");
  if (!ReplaceProgram(download, target)) return GiveUp(download, "更新失败");
  ShowMessage("下载完毕！\r\n\r\n即将升级程序", kInformationIcon);
  ShellRun(kOpenVerb, target);
  EndProgram(0);  // this host process, whatever else is called update.exe
}

}  // namespace zanvo::update
