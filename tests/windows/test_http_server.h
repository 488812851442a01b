// tools/http_server.py on 127.0.0.1, started by the test itself (the same approach as
// internet_test.cpp). Wine starts a Linux program with /dev/null as stdin and without a
// process handle, so the server writes its port to a file that the test polls (bounded),
// and the test holds a connection to /hold open: closing it, or this process ending,
// stops the server.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "temp_folder.h"

namespace test_http {

inline std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Wine's own path conversions, looked up at run time; empty outside Wine.
inline std::string UnixPath(const std::wstring& dos) {
  using Fn = char*(CDECL*)(const wchar_t*);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!fn) return std::string();
  char* unix = fn(dos.c_str());
  std::string s = unix ? unix : "";
  HeapFree(GetProcessHeap(), 0, unix);
  return s;
}

inline std::wstring DosPath(const char* unix) {
  using Fn = wchar_t*(CDECL*)(const char*);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
  if (!fn) return std::wstring();
  wchar_t* dos = fn(unix);
  std::wstring s = dos ? dos : L"";
  HeapFree(GetProcessHeap(), 0, dos);
  return s;
}

inline SOCKET Connect(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// A port nothing listens on: bound and released again.
inline int UnusedPort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int size = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
  closesocket(s);
  return ntohs(a.sin_port);
}

// Starts a Linux program through Wine: `program` is its DOS path, `line` its command line.
// Wine gives no handle to follow it by; the server's own files and ports tell the rest.
inline bool StartLinuxProgram(const std::wstring& program, std::wstring line) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  return true;
}

// After its held connection closed, a server ends: waits, bounded, until `port` no longer
// answers.
inline void WaitUntilGone(int port, DWORD waitMs) {
  for (DWORD waited = 0; waited < waitMs; waited += 50) {
    SOCKET probe = Connect(port);
    if (probe == INVALID_SOCKET) break;
    closesocket(probe);
    Sleep(50);
  }
}

// A server started by the test writes its port to `portFile`: polled for at most `waitMs`
// until `accept` takes the text read, then removed. False when nothing was taken in time.
template <typename Accept>
bool ReadPortFile(const std::wstring& portFile, DWORD waitMs, Accept accept) {
  bool taken = false;
  for (DWORD waited = 0; !taken && waited < waitMs; waited += 50) {
    Sleep(50);
    HANDLE f = CreateFileW(portFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) continue;
    char text[32] = {};
    DWORD got = 0;
    ReadFile(f, text, sizeof text - 1, &got, nullptr);
    CloseHandle(f);
    taken = accept(text);
  }
  DeleteFileW(portFile.c_str());
  return taken;
}

// The whole answer to a GET of `path` on the local `port`, headers included, read over a
// plain socket (for tests that do not link the internet runtime, or that check what it
// would hide); empty when the server does not answer. Waits at most `limitMs` for a byte.
inline std::string Get(int port, const std::string& path, DWORD limitMs) {
  SOCKET s = Connect(port);
  if (s == INVALID_SOCKET) return std::string();
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limitMs), sizeof limitMs);
  const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
  send(s, request.data(), static_cast<int>(request.size()), 0);
  std::string answer;
  char buffer[4096];
  for (int got; (got = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
  closesocket(s);
  return answer;
}

class Server {
 public:
  static constexpr DWORD kWaitMs = 30000;

  // Serves the files of `root` (a DOS folder, may be empty) under /file/. Empty on
  // success, else what went wrong.
  std::string Start(const std::wstring& root = std::wstring()) {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return "WSAStartup failed";
    const std::wstring portFile = test_files::TempPath(L"zanvo_http_", L".port");
    DeleteFileW(portFile.c_str());
    std::string unixPortFile = UnixPath(portFile), unixRoot = root.empty() ? std::string() : UnixPath(root);
    std::wstring python = DosPath("/usr/bin/python3");
    if (unixPortFile.empty() || (!root.empty() && unixRoot.empty()) || python.empty()) return "not running under Wine";

    std::wstring line = L"/usr/bin/python3 \"" + Widen(ZANVO_HTTP_SERVER) + L"\" --ignore-stdin --port-file \"" +
                        Widen(unixPortFile) + L"\" --lifetime 600";
    if (!root.empty()) line += L" --root \"" + Widen(unixRoot) + L"\"";
    if (!StartLinuxProgram(python, line)) return "cannot start /usr/bin/python3";

    const auto told = [this](const char* text) { return (port_ = atoi(text)) != 0; };
    if (!ReadPortFile(portFile, kWaitMs, told)) return "the server wrote no port file";
    hold_ = Connect(port_);
    if (hold_ == INVALID_SOCKET) return "cannot connect to the server";
    const char hold[] = "GET /hold HTTP/1.0\r\n\r\n";
    send(hold_, hold, sizeof hold - 1, 0);
    return std::string();
  }

  // Closing the held connection stops the server; wait until it no longer answers.
  void Stop() {
    if (hold_ == INVALID_SOCKET) return;
    closesocket(hold_);
    hold_ = INVALID_SOCKET;
    WaitUntilGone(port_, kWaitMs);
    WSACleanup();
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // The whole answer to a GET of `path`, headers included, read over a plain socket (for
  // tests that do not link the internet runtime); empty when the server does not answer.
  std::string Get(const std::string& path) const { return test_http::Get(port_, path, kWaitMs); }

  // How many requests for `path` (exactly, query included) the server has seen since its
  // log was last cleared.
  int Requests(const std::string& path) const {
    const std::string log = Get("/log"), line = "GET " + path + " HTTP/1.0\r\n";
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
  int port() const { return port_; }

 private:
  int port_ = 0;
  SOCKET hold_ = INVALID_SOCKET;
};

}  // namespace test_http
