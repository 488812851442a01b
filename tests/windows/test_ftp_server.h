// tools/ftp_server.py on 127.0.0.1, started by the test itself. As with the HTTP server
// (test_http_server.h), Wine gives no handle to a Linux program it starts, so the server
// writes its ports to a file that the test polls (bounded), and the test holds a
// connection to the server's hold port: closing it, or this process ending, stops the
// server. Names go over the wire in GBK, as a Chinese Windows client sends them.
#pragma once
#include <cstdio>
#include <string>

#include "test_http_server.h"

namespace test_ftp {

const char kUser[] = "zanvo";
const char kPassword[] = "secret";

class Server {
 public:
  static constexpr DWORD kWaitMs = 30000;

  // Serves the DOS folder `root` to one account, appending every command to the DOS
  // file `log`; `options` are more of the server's options. Empty on success, else what
  // went wrong.
  std::string Start(const std::wstring& root, const std::wstring& log, const std::wstring& options = L"") {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return "WSAStartup failed";
    started_ = true;
    const std::wstring portFile =
        test_files::TempPath(L"zanvo_ftp_", L"_" + std::to_wstring(GetTickCount()) + L".port");
    DeleteFileW(portFile.c_str());
    // The log must exist for its Unix name to be known.
    CloseHandle(
        CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr));
    std::string unixPortFile = test_http::UnixPath(portFile), unixRoot = test_http::UnixPath(root),
                unixLog = test_http::UnixPath(log);
    std::wstring python = test_http::DosPath("/usr/bin/python3");
    if (unixPortFile.empty() || unixRoot.empty() || unixLog.empty() || python.empty()) return "not running under Wine";

    std::wstring line = L"/usr/bin/python3 \"" + test_http::Widen(ZANVO_FTP_SERVER) + L"\" --root \"" +
                        test_http::Widen(unixRoot) + L"\" --user " + test_http::Widen(kUser) + L" --password " +
                        test_http::Widen(kPassword) + L" --log \"" + test_http::Widen(unixLog) + L"\" --port-file \"" +
                        test_http::Widen(unixPortFile) + L"\" --encoding gbk --hold --ignore-stdin --lifetime 600 " +
                        options;
    if (!test_http::StartLinuxProgram(python, line)) return "cannot start /usr/bin/python3";

    int holdPort = 0;
    const auto told = [this, &holdPort](const char* text) {
      if (std::sscanf(text, "%d %d", &port_, &holdPort) == 2) return true;
      port_ = 0;
      return false;
    };
    if (!test_http::ReadPortFile(portFile, kWaitMs, told)) return "the server wrote no port file";
    hold_ = test_http::Connect(holdPort);
    if (hold_ == INVALID_SOCKET) return "cannot connect to the server's hold port";
    return std::string();
  }

  // Closing the held connection stops the server; wait until it no longer answers.
  void Stop() {
    if (hold_ != INVALID_SOCKET) {
      closesocket(hold_);
      hold_ = INVALID_SOCKET;
      test_http::WaitUntilGone(port_, kWaitMs);
    }
    if (started_) WSACleanup();
    started_ = false;
  }

  int port() const { return port_; }

 private:
  int port_ = 0;
  SOCKET hold_ = INVALID_SOCKET;
  bool started_ = false;
};

}  // namespace test_ftp
