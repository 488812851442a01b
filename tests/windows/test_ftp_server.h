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
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring portFile = std::wstring(temp) + L"zanvo_ftp_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                            std::to_wstring(GetTickCount()) + L".port";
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
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(python.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return "cannot start /usr/bin/python3";
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);

    int holdPort = 0;
    for (DWORD waited = 0; !port_ && waited < kWaitMs; waited += 50) {
      Sleep(50);
      HANDLE f = CreateFileW(portFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) continue;
      char text[32] = {};
      DWORD got = 0;
      ReadFile(f, text, sizeof text - 1, &got, nullptr);
      CloseHandle(f);
      if (std::sscanf(text, "%d %d", &port_, &holdPort) != 2) port_ = 0;
    }
    DeleteFileW(portFile.c_str());
    if (!port_) return "the server wrote no port file";
    hold_ = test_http::Connect(holdPort);
    if (hold_ == INVALID_SOCKET) return "cannot connect to the server's hold port";
    return std::string();
  }

  // Closing the held connection stops the server; wait until it no longer answers.
  void Stop() {
    if (hold_ != INVALID_SOCKET) {
      closesocket(hold_);
      hold_ = INVALID_SOCKET;
      for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
        SOCKET probe = test_http::Connect(port_);
        if (probe == INVALID_SOCKET) break;
        closesocket(probe);
        Sleep(50);
      }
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
