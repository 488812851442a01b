// "更新" in the update window, through the real update.exe and update.dll in a program
// folder of their own, against tools/http_server.py (the release page) and
// tools/ftp_server.py (the update server) on 127.0.0.1. The new release is a small
// stand-in program that records where it was started from; its release manifests are
// signed with a key pair made for this run, which config.ini names to the test build of
// update.dll.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor_process.h"
#include "files.h"
#include "gbk.h"
#include "message_boxes.h"
#include "release_rules.h"
#include "release_signing.h"
#include "test_ftp_server.h"
#include "test_http_server.h"
#include "test_files.h"
#include "text.h"

using editor_process::BuildPath;
using editor_process::Poll;
using test_files::Exists;
using test_files::ReadFileBytes;
using test_files::WriteFileBytes;

namespace {

const wchar_t kDone[] = L"下载完毕！\r\n\r\n即将升级程序";
const wchar_t kBroken[] = L"下载失败";
const wchar_t kNotGenuine[] = L"更新文件校验失败";
const wchar_t kNotReplaced[] = L"更新失败";
const char kInstalledVersion[] = "1.3.7.9";

using test_files::EmptyFolder;
using test_files::FilesIn;

// The system name the report gives on this machine, from the test's own GetVersion.
std::string ThisSystemName() {
  return zanvo::SystemName(zanvo::ToText(zanvo::OsVersionCode(static_cast<int32_t>(GetVersion())))).str();
}

// What a case changes from the plain update: the release page's fields, the server's
// options, and files to put in place before the check and before the click.
struct Release {
  std::string id = "7", version = "2.0", name = "zanvo";
  std::wstring signature = L"current";  // which signed manifest the page carries; empty: none
  bool publishedPage = false;           // the page exactly as the publisher's tool wrote it
  std::wstring ftpOptions;
  std::optional<std::string> served;      // the file listed at the check (else the signed program)
  std::optional<std::string> downloaded;  // the file served after the check (else the same)
  bool serverGoneAtClick = false;
  std::wstring serverName = L"zanvo.exe";  // of the file on the server
};

// A program folder (update.exe, update.dll, config.ini, date\) beside the server's and
// the web server's folders; the servers are started for each update.
class UpdateRun : public ::testing::Test {
 protected:
  void SetUp() override {
    work = BuildPath(ZANVO_UPDATE_WORK);
    CreateDirectoryW(work.c_str(), nullptr);
    EmptyFolder(work);
    program = work + L"\\program";
    server = work + L"\\server";
    web = work + L"\\web";
    for (const std::wstring& f :
         {program, program + L"\\date", server, server + L"\\zanvo", server + L"\\zanvo\\useruplog", web})
      CreateDirectoryW(f.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(BuildPath(ZANVO_UPDATE_EXE).c_str(), (program + L"\\update.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(BuildPath(ZANVO_UPDATE_DLL).c_str(), (program + L"\\update.dll").c_str(), FALSE));
    signedProgram = ReadFileBytes(BuildPath(ZANVO_SIGNED_PROGRAM));
    ASSERT_FALSE(signedProgram.empty());
    publicKey = release_signing::PublicKeyHex();
    ASSERT_EQ(release_signing::SignatureHex().size(), 128u)
        << "run through ctest: the signing fixture makes the key and signatures";
    ASSERT_TRUE(WriteFileBytes(server + L"\\zanvo\\updatelog.txt", "notes"));
  }

  void TearDown() override {
    EndHost();
    ftp->Stop();
    http->Stop();
    ftp = std::make_unique<test_ftp::Server>();
    http = std::make_unique<test_http::Server>();
    EmptyFolder(work);
  }

  // Servers up, the release page written, config.ini naming them.
  void Serve(const Release& r) {
    ASSERT_TRUE(WriteFileBytes(server + L"\\zanvo\\" + r.serverName, r.served.value_or(signedProgram)));
    std::string page = "<html>+++++" + r.id + "+++++ =====" + r.version + "===== -----" + r.name + "-----";
    if (!r.signature.empty()) page += " *****" + release_signing::SignatureHex(r.signature) + "*****";
    page += "</html>";
    if (r.publishedPage) page = ReadFileBytes(release_signing::ReleasePage());
    ASSERT_TRUE(WriteFileBytes(web + L"\\release.html", page));
    ASSERT_EQ(http->Start(web), "");
    ASSERT_EQ(ftp->Start(server, work + L"\\ftp.log", r.ftpOptions), "");
    ASSERT_TRUE(WriteConfig(ftp->port(), test_ftp::kUser, test_ftp::kPassword, http->Url("/file/release.html")));
  }

  // config.ini of installed release 6 naming these servers and the test's release key.
  bool WriteConfig(int ftpPort, const std::string& account, const std::string& password, const std::string& address) {
    return WriteFileBytes(program + L"\\config.ini",
                          std::string("; installed by setup\r\n[info]\r\ni=6\r\nii=") + kInstalledVersion +
                              "\r\n[update]\r\nhost=127.0.0.1\r\nport=" + std::to_string(ftpPort) +
                              "\r\naccount=" + account + "\r\npassword=" + password + "\r\naddress=" + address +
                              "\r\npublickey=" + publicKey + "\r\n");
  }

  // update.exe started in its folder; the update window once its release check is over.
  void StartHost() {
    host = std::make_unique<editor_process::RunningEditor>(program + L"\\update.exe", program);
    ASSERT_TRUE(host->started());
    ASSERT_TRUE(Poll([&] { return (window = editor_process::TopWindowOf(host->pid(), L"在线更新")) != nullptr; }));
    button = editor_process::ChildWithText(window, L"更新");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(Poll([&] { return IsWindowEnabled(button) != FALSE; }, 60000)) << "the release check did not end";
    bar = FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr);
    ASSERT_NE(bar, nullptr);
    // update.exe's only window: on the taskbar, or the user cannot find it again.
    EXPECT_TRUE(message_boxes::HasTaskbarButton(window));
  }

  void EndHost() { host.reset(); }

  // update.exe started again: the text of the first box it shows, which it answers.
  std::wstring CheckAgain() {
    host = std::make_unique<editor_process::RunningEditor>(program + L"\\update.exe", program);
    if (!host->started()) return L"(not started)";
    HWND box = nullptr;
    Poll([&] { return (box = message_boxes::BoxOf(host->pid())) != nullptr; });
    if (!box) return L"(no box)";
    std::wstring text = message_boxes::BoxMessage(box);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(host->WaitForEnd(), 0u);
    return text;
  }

  void Click() { PostMessageW(button, BM_CLICK, 0, 0); }

  std::wstring ButtonText() { return zanvo::ToWide(editor_process::TextOf(button)); }
  int BarPosition() {
    DWORD_PTR pos = 0;
    SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 5000, &pos);
    return static_cast<int>(pos);
  }

  struct Outcome {
    std::vector<message_boxes::Box> boxes;
    int barAtFirstBox = -1;
    std::wstring buttonAfterBox;  // the button's caption once the first box is answered
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
  };

  // Answers the boxes the host shows until it ends or, with `untilBox`, until the first
  // box is answered; `meanwhile` runs between looks.
  Outcome Follow(bool untilBox, const std::function<void()>& meanwhile = nullptr) {
    Outcome o;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
      if (WaitForSingleObject(host->process(), 50) == WAIT_OBJECT_0) {
        o.ended = true;
        GetExitCodeProcess(host->process(), &o.exitCode);
        break;
      }
      if (meanwhile) meanwhile();
      HWND box = message_boxes::BoxOf(host->pid());
      if (!box || !o.boxes.empty()) continue;
      o.barAtFirstBox = BarPosition();
      EXPECT_EQ(window, GetWindow(box, GW_OWNER)) << "the update window's box";
      o.boxes.push_back({message_boxes::WindowText(box), message_boxes::BoxMessage(box)});
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      if (untilBox) {
        Poll([&] { return message_boxes::BoxOf(host->pid()) == nullptr; }, 10000);
        o.buttonAfterBox = ButtonText();
        break;
      }
    }
    return o;
  }

  // The update went through: one box, "下载完毕", and the host ended with 0.
  static void ExpectDone(const Outcome& o) {
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].text, kDone);
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.exitCode, 0u);
  }

  // "更新" clicked and followed to its end: the completion box, then the host ending with 0.
  void UpdateToTheEnd() {
    Click();
    ExpectDone(Follow(false));
  }

  // Closing the window ends `更新`, and the host with 0.
  void ExpectClosable() {
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(host->process(), 20000), WAIT_OBJECT_0) << "the window did not close";
    EXPECT_EQ(host->WaitForEnd(0), 0u);
  }

  // update.exe started with the hand-over pausing at `steps` (a test build's named points).
  void StartPausing(const wchar_t* steps) {
    SetEnvironmentVariableW(L"ZANVO_UPDATE_PAUSE", steps);
    StartHost();
    SetEnvironmentVariableW(L"ZANVO_UPDATE_PAUSE", nullptr);
  }

  // True once the hand-over waits at `step`.
  bool PausedAt(const std::wstring& step) {
    return Poll([&] { return Exists(program + L"\\paused-" + step) || !host->running(); }, 60000) &&
           Exists(program + L"\\paused-" + step);
  }
  void GoOn(const std::wstring& step) { DeleteFileW((program + L"\\paused-" + step).c_str()); }

  // What the stand-in wrote: its path, as UTF-16.
  std::wstring StartedPaths() {
    std::string raw = ReadFileBytes(program + L"\\standin_started.txt");
    return std::wstring(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / sizeof(wchar_t));
  }

  std::wstring work, program, server, web;
  std::string signedProgram, publicKey;
  std::unique_ptr<test_http::Server> http = std::make_unique<test_http::Server>();
  std::unique_ptr<test_ftp::Server> ftp = std::make_unique<test_ftp::Server>();
  std::unique_ptr<editor_process::RunningEditor> host;
  HWND window = nullptr, button = nullptr, bar = nullptr;
};

TEST_F(UpdateRun, ReportsDownloadsReplacesStartsAndEnds) {
  // Slow enough to watch the download; the stand-in is tens of kilobytes.
  Release r;
  r.publishedPage = true;
  r.ftpOptions = L"--download-rate " + std::to_wstring(signedProgram.size() / 3 + 1);
  Serve(r);
  StartHost();
  zanvo::DateTime before = zanvo::CurrentTime();
  Click();

  int lowest = 101, highest = -1;
  Outcome o = Follow(false, [&] {
    if (ButtonText() != L"正在下载..") return;
    int pos = BarPosition();
    lowest = std::min(lowest, pos);
    highest = std::max(highest, pos);
  });
  zanvo::DateTime after = zanvo::CurrentTime();
  EXPECT_LT(lowest, 100) << "the bar was never seen below 100";

  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kDone);
  EXPECT_EQ(o.barAtFirstBox, 100);
  EXPECT_TRUE(o.ended);
  EXPECT_EQ(o.exitCode, 0u);

  // Renamed before the box, then started from its final name.
  EXPECT_EQ(ReadFileBytes(program + L"\\zanvo.exe"), signedProgram);
  EXPECT_FALSE(Exists(program + L"\\zanvo.download"));
  EXPECT_TRUE(Poll([&] { return !StartedPaths().empty(); }));
  EXPECT_EQ(StartedPaths(), program + L"\\zanvo.exe\n");

  // The report: on the server, not left in date\.
  EXPECT_EQ(FilesIn(program + L"\\date"), std::vector<std::wstring>{L"updatelog.txt"});  // the notes only
  std::vector<std::wstring> reports = FilesIn(server + L"\\zanvo\\useruplog");
  ASSERT_EQ(reports.size(), 1u);
  std::wstring number = reports[0].substr(0, reports[0].size() - 4);
  EXPECT_EQ(reports[0].substr(number.size()), L".txt");
  EXPECT_LE(zanvo::ToInt(zanvo::FromWide(number)), 32767);
  std::string report = ReadFileBytes(server + L"\\zanvo\\useruplog\\" + reports[0]);
  bool matched = false;
  for (double t = before.days; t <= after.days + 0.5 / 86400; t += 1.0 / 86400) {
    std::string want = zanvo::ToText(zanvo::DateTime{t}).str() + kInstalledVersion + ThisSystemName();
    matched = matched || report == want;
  }
  EXPECT_TRUE(matched) << "report: " << report.size() << " bytes, ending "
                       << report.substr(report.size() > 20 ? report.size() - 20 : 0);
  EndHost();

  // The installed release is now the new one, every other line as it was; the next
  // "检查更新" finds it current.
  std::string config = ReadFileBytes(program + L"\\config.ini");
  EXPECT_EQ(config, "; installed by setup\r\n[info]\r\ni=7\r\nii=2.0\r\n[update]\r\nhost=127.0.0.1\r\nport=" +
                        std::to_string(ftp->port()) + "\r\naccount=" + test_ftp::kUser +
                        "\r\npassword=" + test_ftp::kPassword + "\r\naddress=" + http->Url("/file/release.html") +
                        "\r\npublickey=" + publicKey + "\r\n");
  EXPECT_EQ(CheckAgain(), L"已经是最新版本！");
}

// Behind a NAT, a firewall or a router without an FTP helper the server's active data
// connections never arrive; some servers allow no passive ones. Whichever mode the
// server refuses, the check (listing and notes), the report and the download go through.
class UpdateModes : public UpdateRun, public ::testing::WithParamInterface<const wchar_t*> {};

INSTANTIATE_TEST_SUITE_P(Ftp, UpdateModes, ::testing::Values(L"--refuse-active", L"--refuse-passive"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                           return std::wstring(info.param) == L"--refuse-active" ? "ActiveRefused" : "PassiveRefused";
                         });

TEST_P(UpdateModes, TheServerRefusingOneTransferModeStillServesTheUpdate) {
  Release r;
  r.ftpOptions = GetParam();
  Serve(r);
  StartHost();
  auto textAt = [&](int left, int top) {
    HWND control = editor_process::ChildAt(window, left, top);
    return control ? zanvo::ToWide(editor_process::TextOf(control)) : L"(no control)";
  };
  EXPECT_EQ(L"notes", textAt(8, 32));
  EXPECT_NE(L"***", textAt(68, 176)) << "the listing gave the size";
  Click();
  Outcome o = Follow(false);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kDone);
  EXPECT_EQ(ReadFileBytes(program + L"\\zanvo.exe"), signedProgram);
  EXPECT_EQ(FilesIn(server + L"\\zanvo\\useruplog").size(), 1u) << "the report";
}

// The first click while the window reads "正在验证...": a close then still goes through,
// and nothing is downloaded or started.
TEST_F(UpdateRun, ClosingWhileReportingEndsWithoutDownload) {
  Serve(Release());
  StartHost();
  Click();
  PostMessageW(window, WM_CLOSE, 0, 0);  // handled inside the report's short wait
  ASSERT_EQ(WaitForSingleObject(host->process(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(host->WaitForEnd(0), 0u);
  EXPECT_EQ(FilesIn(server + L"\\zanvo\\useruplog").size(), 1u);
  EXPECT_EQ(FilesIn(program + L"\\date"), std::vector<std::wstring>{L"updatelog.txt"});  // the notes only
  EXPECT_FALSE(Exists(program + L"\\zanvo.exe"));
  EXPECT_FALSE(Exists(program + L"\\zanvo.download"));
  Sleep(500);
  EXPECT_FALSE(Exists(program + L"\\standin_started.txt"));
  EndHost();
}

struct FailureCase {
  const char* what;
  std::function<void(Release&, const std::string& program)> setUp;
  const wchar_t* message;
};

std::string ByteChanged(std::string s) {
  s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 0x20);
  return s;
}

TEST_F(UpdateRun, FailuresStartNothingAndLetTheWindowGo) {
  const FailureCase cases[] = {
      {"a tampered byte", [](Release& r, const std::string& p) { r.served = ByteChanged(p); }, kNotGenuine},
      {"a truncated file",  // the download brings less than was listed
       [](Release& r, const std::string& p) { r.downloaded = p.substr(0, p.size() - 100); }, kBroken},
      {"the server dropping the transfer",
       [](Release& r, const std::string&) { r.ftpOptions = L"--break-downloads --break-prefix zanvo.exe"; }, kBroken},
      {"nothing listed and nothing to download", [](Release& r, const std::string&) { r.serverName = L"Zanvo.exe"; },
       kBroken},
      {"no server to download from", [](Release& r, const std::string&) { r.serverGoneAtClick = true; }, kBroken},
      {"no signature", [](Release& r, const std::string&) { r.signature.clear(); }, kNotGenuine},
      // Signed correctly, but not forward from the installed release 6.
      {"an older release",
       [](Release& r, const std::string&) {
         r.id = "5";
         r.signature = L"older";
       },
       kNotGenuine},
      // Signed correctly for the name "update": it would replace the updater.
      {"the name update",
       [](Release& r, const std::string&) {
         r.name = "update";
         r.signature = L"update";
       },
       kNotGenuine},
      {"a page whose id differs from the signed one", [](Release& r, const std::string&) { r.id = "8"; }, kNotGenuine},
      {"a page whose version differs from the signed one", [](Release& r, const std::string&) { r.version = "2.1"; },
       kNotGenuine},
      {"a page whose name differs from the signed one", [](Release& r, const std::string&) { r.name = "zanvo2"; },
       kNotGenuine},
      // Far more than the listing said: the transfer is cut off, not read to its end.
      {"a download past the listed size",
       [](Release& r, const std::string& p) { r.downloaded = p + std::string(32 << 20, 'x'); }, kBroken},
      // The server sends its first kilobyte, then nothing.
      {"a server that stops sending", [](Release& r, const std::string&) { r.ftpOptions = L"--stall-after 4096"; },
       kBroken},
      {"the name ..\\evil", [](Release& r, const std::string&) { r.name = "..\\evil"; }, kNotGenuine},
      {"the name CON", [](Release& r, const std::string&) { r.name = "CON"; }, kNotGenuine},
      {"a listed size of 0",
       [](Release& r, const std::string& p) {
         r.served = std::string();
         r.downloaded = p;
       },
       kBroken},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Release r;
    c.setUp(r, signedProgram);
    Serve(r);
    StartHost();
    if (r.downloaded) { ASSERT_TRUE(WriteFileBytes(server + L"\\zanvo\\zanvo.exe", *r.downloaded)); }
    if (r.serverGoneAtClick) ftp->Stop();
    Click();
    Outcome o = Follow(true);
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].text, c.message);
    EXPECT_EQ(o.buttonAfterBox, L"更新");
    EXPECT_TRUE(IsWindowEnabled(button));
    // A read still waiting on a hung server holds the download until the process ends.
    const bool hung = r.ftpOptions.find(L"--stall-after") != std::wstring::npos;
    if (!hung) { EXPECT_FALSE(Exists(program + L"\\zanvo.download")); }
    EXPECT_FALSE(Exists(program + L"\\zanvo.exe"));
    EXPECT_FALSE(Exists(work + L"\\evil.exe"));
    EXPECT_FALSE(Exists(program + L"\\update.exe.old"));
    EXPECT_EQ(ReadFileBytes(program + L"\\update.exe"), ReadFileBytes(BuildPath(ZANVO_UPDATE_EXE)));
    EXPECT_NE(ReadFileBytes(program + L"\\config.ini").find("i=6\r\n"), std::string::npos) << "nothing recorded";
    if (r.downloaded && r.downloaded->size() > (16u << 20)) {
      EXPECT_TRUE(Poll([&] {
        return ReadFileBytes(work + L"\\ftp.log").find("* incomplete zanvo/zanvo.exe") != std::string::npos;
      })) << "the transfer was read to its end";
    }
    ExpectClosable();
    EXPECT_FALSE(Exists(program + L"\\standin_started.txt"));
    EXPECT_FALSE(Exists(program + L"\\zanvo.download"));
    EndHost();
  }
}

// The editor the user started the update from still runs from zanvo.exe.
TEST_F(UpdateRun, ReplacesARunningEditorWhoseNextStartRemovesTheOldOne) {
  const std::wstring installed = program + L"\\zanvo.exe", aside = program + L"\\zanvo.exe.old";
  const std::string oldProgram = signedProgram + "an older release";
  ASSERT_TRUE(WriteFileBytes(installed, oldProgram));
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION old = {};
  std::wstring line = L"\"" + installed + L"\" stay";
  ASSERT_TRUE(
      CreateProcessW(installed.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, program.c_str(), &si, &old));
  CloseHandle(old.hThread);

  Serve(Release());
  StartHost();
  UpdateToTheEnd();
  EXPECT_EQ(ReadFileBytes(installed), signedProgram);
  EXPECT_EQ(ReadFileBytes(aside), oldProgram);
  EXPECT_TRUE(Poll([&] { return !StartedPaths().empty(); }));
  EXPECT_EQ(StartedPaths(), installed + L"\n");
  EXPECT_EQ(WaitForSingleObject(old.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the old editor ended";

  // The old editor closes; the next start of the real editor removes what it left.
  TerminateProcess(old.hProcess, 0);
  WaitForSingleObject(old.hProcess, 10000);
  CloseHandle(old.hProcess);
  ASSERT_TRUE(CopyFileW(BuildPath(ZANVO_EXE).c_str(), installed.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((BuildPath(ZANVO_COMPANION_DIR) + L"\\herald.dll").c_str(), (program + L"\\herald.dll").c_str(),
                        FALSE));
  editor_process::RunningEditor editor(installed, program);
  ASSERT_TRUE(editor.started());
  EXPECT_NE(editor.WaitForMainWindow(), nullptr);
  EXPECT_FALSE(Exists(aside));
  EXPECT_TRUE(Exists(installed));
}

// A program file that cannot be moved (another program holds it open without sharing)
// stays in place, and nothing is started.
TEST_F(UpdateRun, AProgramThatCannotBeMovedStaysInPlace) {
  const std::wstring installed = program + L"\\zanvo.exe";
  const std::string oldProgram = "an older release";
  ASSERT_TRUE(WriteFileBytes(installed, oldProgram));
  HANDLE held = CreateFileW(installed.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  Serve(Release());
  StartHost();
  Click();
  Outcome o = Follow(true);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kNotReplaced);
  EXPECT_EQ(o.buttonAfterBox, L"更新");
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(installed), oldProgram);
  EXPECT_FALSE(Exists(program + L"\\zanvo.exe.old"));
  EXPECT_FALSE(Exists(program + L"\\zanvo.download"));
  ExpectClosable();
  EXPECT_FALSE(Exists(program + L"\\standin_started.txt"));
}

// A release of another name is put beside zanvo.exe, which stays as it is.
TEST_F(UpdateRun, ANewProgramOfAnotherNameLeavesZanvoAlone) {
  const std::wstring installed = program + L"\\zanvo.exe";
  const std::string oldProgram = "an older release";
  ASSERT_TRUE(WriteFileBytes(installed, oldProgram));
  Release r;
  r.name = "zanvo2";
  r.signature = L"other_name";
  Serve(r);
  StartHost();
  Click();
  Outcome o = Follow(false);
  ASSERT_EQ(o.boxes.size(), 1u);
  EXPECT_EQ(o.boxes[0].text, kDone);
  EXPECT_TRUE(o.ended);
  EXPECT_EQ(ReadFileBytes(installed), oldProgram);
  EXPECT_FALSE(Exists(program + L"\\zanvo.exe.old"));
  EXPECT_EQ(ReadFileBytes(program + L"\\zanvo2.exe"), signedProgram);
  EXPECT_TRUE(Poll([&] { return !StartedPaths().empty(); }));
  EXPECT_EQ(StartedPaths(), program + L"\\zanvo2.exe\n");
}

// The whole update against the update server as a publisher runs it: server/start.sh's
// proftpd and nginx, holding the release tools/publish-release.sh put there (the
// update_server fixture), reached with the installation account's limited rights.
TEST_F(UpdateRun, AgainstThePublishedReleaseOnTheRealServer) {
  const std::wstring served = BuildPath(ZANVO_UPDATE_SERVER);
  int ftpPort = 0, httpPort = 0;
  char account[64] = "", password[64] = "";
  std::sscanf(ReadFileBytes(served + L"\\ports").c_str(), "%d %d %63s %63s", &ftpPort, &httpPort, account, password);
  ASSERT_GT(ftpPort, 0) << "run through ctest: the update_server fixture starts the server";
  const std::wstring reports = served + L"\\release\\ftp\\zanvo\\useruplog";
  const std::vector<std::wstring> reportsBefore = FilesIn(reports);
  ASSERT_TRUE(WriteConfig(
      ftpPort, account, password,
      "http://127.0.0.1:" + std::to_string(httpPort) + "/download/update/release/zanvo_desktop_notes.html"));
  StartHost();
  UpdateToTheEnd();
  EXPECT_EQ(ReadFileBytes(program + L"\\zanvo.exe"), signedProgram);
  EXPECT_TRUE(Poll([&] { return !StartedPaths().empty(); }));
  EXPECT_EQ(StartedPaths(), program + L"\\zanvo.exe\n");

  // One new report on the server, ending with what this installation is.
  std::vector<std::wstring> added;
  for (const std::wstring& r : FilesIn(reports))
    if (std::find(reportsBefore.begin(), reportsBefore.end(), r) == reportsBefore.end()) added.push_back(r);
  ASSERT_EQ(added.size(), 1u);
  const std::string report = ReadFileBytes(reports + L"\\" + added[0]);
  const std::string tail = kInstalledVersion + ThisSystemName();
  EXPECT_TRUE(report.size() > tail.size() && report.compare(report.size() - tail.size(), tail.size(), tail) == 0);
  EndHost();
  EXPECT_EQ(CheckAgain(), L"已经是最新版本！");
}

// An installation in a folder whose name GBK cannot write (a user name with ë and Ø):
// the settings, the report, the download, the hand-over and the start all find it.
// Built-in defaults of the test's own stand in for the real servers, so that a settings
// file missed could reach nothing but a closed local port.
TEST_F(UpdateRun, WorksInAFolderNamedOutsideGbk) {
  const std::wstring defaults = work + L"\\defaults.ini";
  ASSERT_TRUE(WriteFileBytes(defaults, "[update]\r\nhost=127.0.0.1\r\nport=1\r\naddress=http://127.0.0.1:1/\r\n"));
  struct Defaults {
    explicit Defaults(const std::wstring& file) { SetEnvironmentVariableW(L"ZANVO_UPDATE_DEFAULTS", file.c_str()); }
    ~Defaults() { SetEnvironmentVariableW(L"ZANVO_UPDATE_DEFAULTS", nullptr); }
  } scoped(defaults);
  const std::wstring home = work + L"\\Zo\u00EB \u00D8rsted";
  program = home + L"\\Zanvo";
  for (const std::wstring& f : {home, program, program + L"\\date"}) CreateDirectoryW(f.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(BuildPath(ZANVO_UPDATE_EXE).c_str(), (program + L"\\update.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(BuildPath(ZANVO_UPDATE_DLL).c_str(), (program + L"\\update.dll").c_str(), FALSE));

  Serve(Release());
  StartHost();
  EXPECT_EQ(ButtonText(), L"更新");
  UpdateToTheEnd();
  EXPECT_TRUE(ReadFileBytes(program + L"\\zanvo.exe") == signedProgram) << "the new program is in place";
  EXPECT_FALSE(Exists(program + L"\\zanvo.download"));
  EXPECT_TRUE(Poll([&] { return !StartedPaths().empty(); }));
  EXPECT_EQ(StartedPaths(), program + L"\\zanvo.exe\n");
  EXPECT_EQ(FilesIn(program + L"\\date"), std::vector<std::wstring>{L"updatelog.txt"});
  EXPECT_EQ(FilesIn(server + L"\\zanvo\\useruplog").size(), 1u) << "the report went from date\\";
  EXPECT_NE(ReadFileBytes(program + L"\\config.ini").find("i=7\r\nii=2.0\r\n"), std::string::npos);
  EXPECT_EQ(CheckAgain(), L"已经是最新版本！");
}

// The hand-over ended (the process killed) at each of its steps: afterwards a program is
// at the installed path, the old or the new one whole, at once or after the next start
// of update.exe; config.ini names the release whose program is there, or the old one.
TEST_F(UpdateRun, KilledAtAnyStepLeavesAProgramInPlace) {
  struct Case {
    const wchar_t* step;
    bool running;   // the old program held as a running one is: renamed, never replaced
    bool replaced;  // the new program is in place
  };
  const Case cases[] = {
      {L"verified", false, false},     {L"linked", false, false},   {L"replaced", false, true},
      {L"verified", true, false},      {L"set-aside", true, false}, {L"replaced", true, true},
      {L"config-beside", false, true}, {L"recorded", false, true},
  };
  const std::wstring installed = program + L"\\zanvo.exe";
  const std::string oldProgram = signedProgram + "an older release";
  for (const Case& c : cases) {
    SCOPED_TRACE(zanvo::FromWide(c.step).str() + (c.running ? " (running)" : ""));
    TearDown();
    SetUp();
    ASSERT_TRUE(WriteFileBytes(installed, oldProgram));
    // What a running program allows on Windows: reading and renaming, no writing.
    HANDLE running = INVALID_HANDLE_VALUE;
    if (c.running)
      running = CreateFileW(installed.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    Serve(Release());
    StartPausing(c.step);
    Click();
    ASSERT_TRUE(PausedAt(c.step));
    TerminateProcess(host->process(), 9);
    host->WaitForEnd();
    if (running != INVALID_HANDLE_VALUE) CloseHandle(running);
    if (!Exists(installed)) {
      // The next update.exe puts it back before anything else.
      GoOn(c.step);
      EndHost();
      host = std::make_unique<editor_process::RunningEditor>(program + L"\\update.exe", program);
      EXPECT_TRUE(Poll([&] { return Exists(installed); })) << "the next update.exe did not put the program back";
      EndHost();
    }
    const std::string there = ReadFileBytes(installed);
    EXPECT_EQ(c.replaced ? signedProgram : oldProgram, there);
    const std::string config = ReadFileBytes(program + L"\\config.ini");
    const bool recorded = config.find("\r\ni=7\r\nii=2.0\r\n") != std::string::npos;
    EXPECT_EQ(std::wstring(c.step) == L"recorded", recorded);
    if (!recorded) { EXPECT_NE(config.find("\r\ni=6\r\nii=1.3.7.9\r\n"), std::string::npos) << config; }
    GoOn(c.step);
  }
}

// The new program changed between its move and its check: the old one goes back whole.
TEST_F(UpdateRun, AProgramChangedAfterItsMoveIsReplacedByTheOldOne) {
  const std::wstring installed = program + L"\\zanvo.exe";
  const std::string oldProgram = signedProgram + "an older release";
  for (bool running : {false, true}) {
    SCOPED_TRACE(running ? "running" : "not running");
    TearDown();
    SetUp();
    ASSERT_TRUE(WriteFileBytes(installed, oldProgram));
    HANDLE held = running ? CreateFileW(installed.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
    Serve(Release());
    StartPausing(L"replaced");
    Click();
    ASSERT_TRUE(PausedAt(L"replaced"));
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    ASSERT_TRUE(WriteFileBytes(installed, ByteChanged(signedProgram)));
    GoOn(L"replaced");
    Outcome o = Follow(true);
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].text, kNotGenuine);
    EXPECT_EQ(ReadFileBytes(installed), oldProgram);
    EXPECT_FALSE(Exists(program + L"\\zanvo.exe.old"));
    EXPECT_NE(ReadFileBytes(program + L"\\config.ini").find("i=6\r\n"), std::string::npos) << "nothing recorded";
    ExpectClosable();
    EXPECT_FALSE(Exists(program + L"\\standin_started.txt"));
  }
}

// A virus scanner opens each new file for a moment, sharing nothing: the download just
// after it arrived, then the new program just after its move. The update waits it out.
TEST_F(UpdateRun, FilesHeldForAMomentByAScannerStillGoThrough) {
  const std::wstring installed = program + L"\\zanvo.exe";
  ASSERT_TRUE(WriteFileBytes(installed, signedProgram + "an older release"));
  Serve(Release());
  StartPausing(L"verified,replaced");
  Click();
  for (const wchar_t* step : {L"verified", L"replaced"}) {
    SCOPED_TRACE(zanvo::FromWide(step).str());
    ASSERT_TRUE(PausedAt(step));
    const std::wstring file = std::wstring(step) == L"verified" ? program + L"\\zanvo.download" : installed;
    HANDLE scanner = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    GoOn(step);
    Sleep(2000);
    CloseHandle(scanner);
  }
  ExpectDone(Follow(false));
  EXPECT_EQ(ReadFileBytes(installed), signedProgram);
  EXPECT_TRUE(Poll([&] { return !StartedPaths().empty(); }));
}

// Two updaters for one folder: the second brings the first one's window forward and ends
// with 0; one window, one download.
TEST_F(UpdateRun, ASecondUpdaterLeavesTheFirstAlone) {
  Serve(Release());
  StartHost();
  editor_process::RunningEditor second(program + L"\\update.exe", program);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.WaitForEnd(), 0u);
  int windows = 0;
  for (HWND w = FindWindowW(nullptr, L"在线更新"); w; w = FindWindowExW(nullptr, w, nullptr, L"在线更新"))
    windows += IsWindowVisible(w) ? 1 : 0;
  EXPECT_EQ(windows, 1);
  UpdateToTheEnd();
  const std::string log = ReadFileBytes(work + L"\\ftp.log");
  size_t downloads = 0;
  for (size_t at = log.find("RETR /zanvo/zanvo.exe"); at != std::string::npos;
       at = log.find("RETR /zanvo/zanvo.exe", at + 1))
    ++downloads;
  EXPECT_EQ(downloads, 1u) << log;
}

// config.ini: an installed release that cannot be read refuses the update (any older
// signed release would pass as newer), and one that cannot be written leaves the file
// as it was, so the next check offers the release again.
TEST_F(UpdateRun, ConfigThatCannotBeReadOrWritten) {
  for (const char* installed : {"", "abc", "-1"}) {
    SCOPED_TRACE(installed);
    TearDown();
    SetUp();
    Serve(Release());
    std::string config = ReadFileBytes(program + L"\\config.ini");
    config.replace(config.find("i=6\r\n"), 5, std::string("i=") + installed + "\r\n");
    ASSERT_TRUE(WriteFileBytes(program + L"\\config.ini", config));
    StartHost();
    Click();
    Outcome o = Follow(true);
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].text, kNotReplaced);
    EXPECT_EQ(o.buttonAfterBox, L"更新");
    EXPECT_FALSE(Exists(program + L"\\zanvo.exe"));
    EXPECT_EQ(ReadFileBytes(work + L"\\ftp.log").find("RETR /zanvo/zanvo.exe"), std::string::npos);
    ExpectClosable();
  }

  TearDown();
  SetUp();
  Serve(Release());
  const std::string before = ReadFileBytes(program + L"\\config.ini");
  StartHost();
  HANDLE held = CreateFileW((program + L"\\config.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Click();
  Outcome o = Follow(false);
  CloseHandle(held);
  ExpectDone(o);
  EXPECT_EQ(ReadFileBytes(program + L"\\zanvo.exe"), signedProgram);
  EXPECT_TRUE(Poll([&] { return !StartedPaths().empty(); }));
  EXPECT_EQ(ReadFileBytes(program + L"\\config.ini"), before);
  for (const std::wstring& name : FilesIn(program))
    EXPECT_EQ(name.find(L".tmp"), std::wstring::npos) << "left: " << zanvo::FromWide(name).str();
  EndHost();
  StartHost();  // the release is offered again
  EXPECT_TRUE(IsWindowEnabled(button));
}

// Release notes up to 1 MiB are kept whole; larger ones are refused and nothing is written.
TEST_F(UpdateRun, ReleaseNotesAreBounded) {
  for (size_t size : {size_t{1} << 20, (size_t{1} << 20) + 1}) {
    SCOPED_TRACE(size);
    TearDown();
    SetUp();
    // In lines, as notes are: one line of a megabyte would only measure the edit box.
    std::string notes;
    while (notes.size() < size) notes += "新版特性 notes line\r\n";
    notes.resize(size);
    ASSERT_TRUE(WriteFileBytes(server + L"\\zanvo\\updatelog.txt", notes));
    Serve(Release());
    StartHost();
    if (size == (size_t{1} << 20)) {
      EXPECT_EQ(ReadFileBytes(program + L"\\date\\updatelog.txt"), notes);
    } else {
      EXPECT_FALSE(Exists(program + L"\\date\\updatelog.txt"));
      EXPECT_TRUE(FilesIn(program + L"\\date").empty());
    }
    ExpectClosable();
  }
}

// The window closes while the download hangs, and update.exe ends with 0 at once, not
// after the bound on silence.
TEST_F(UpdateRun, ClosingDuringAStalledDownloadEndsTheUpdater) {
  Release r;
  r.ftpOptions = L"--stall-after 4096";
  Serve(r);
  StartHost();
  Click();
  ASSERT_TRUE(Poll([&] {
    return ButtonText() == L"正在下载.." && zanvo::FileSize(zanvo::FromWide(program + L"\\zanvo.download")) >= 4096;
  }));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(host->process(), 2000), WAIT_OBJECT_0) << "update.exe still runs 2 s after the close";
  EXPECT_EQ(host->WaitForEnd(), 0u);
  EXPECT_FALSE(Exists(program + L"\\zanvo.exe"));
}

}  // namespace
