// HttpFetch against tools/http_server.py on 127.0.0.1, started by this test.
//
// Wine starts a Linux program through CreateProcess (the path given as a DOS path), but
// with /dev/null as its stdin and without a process handle. So the server writes its
// port to a file that the test polls (bounded), and the test keeps a connection to the
// server's /hold route open: closing it, or this process ending for any reason, stops
// the server.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "internet.h"

using zanvo::Bytes;
using zanvo::Text;

namespace {

const DWORD kWaitMs = 30000;
const char kNotFoundBody[] = "<html><body>404 no such page</body></html>\n";
const char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// The server's generated bodies: byte i is i % 251.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Wine's own path conversions, looked up at run time.
std::string UnixPath(const std::wstring& dos) {
  using Fn = char*(CDECL*)(const wchar_t*);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!fn) return std::string();
  char* unix = fn(dos.c_str());
  std::string s = unix ? unix : "";
  HeapFree(GetProcessHeap(), 0, unix);
  return s;
}

std::wstring DosPath(const char* unix) {
  using Fn = wchar_t*(CDECL*)(const char*);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
  if (!fn) return std::wstring();
  wchar_t* dos = fn(unix);
  std::wstring s = dos ? dos : L"";
  HeapFree(GetProcessHeap(), 0, dos);
  return s;
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

SOCKET Connect(int port) {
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

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
int UnusedPort() {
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

class TestServer {
 public:
  // Empty on success, else what went wrong.
  std::string Start() {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return "WSAStartup failed";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    portFile_ = std::wstring(temp) + L"zanvo_http_" + std::to_wstring(GetCurrentProcessId()) + L".port";
    DeleteFileW(portFile_.c_str());
    std::string unixPortFile = UnixPath(portFile_);
    std::wstring python = DosPath("/usr/bin/python3");
    if (unixPortFile.empty() || python.empty()) return "not running under Wine";

    std::wstring line = L"/usr/bin/python3 \"" + Widen(ZANVO_HTTP_SERVER) + L"\" --ignore-stdin --port-file \"" +
                        Widen(unixPortFile) + L"\" --lifetime 600";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(python.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return "cannot start /usr/bin/python3";
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);

    for (DWORD waited = 0; !port_ && waited < kWaitMs; waited += 50) {
      Sleep(50);
      HANDLE f = CreateFileW(portFile_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) continue;
      char text[16] = {};
      DWORD got = 0;
      ReadFile(f, text, sizeof text - 1, &got, nullptr);
      CloseHandle(f);
      port_ = atoi(text);
    }
    DeleteFileW(portFile_.c_str());
    if (!port_) return "the server wrote no port file";
    hold_ = Connect(port_);
    if (hold_ == INVALID_SOCKET) return "cannot connect to the server";
    const char hold[] = "GET /hold HTTP/1.0\r\n\r\n";
    send(hold_, hold, sizeof hold - 1, 0);
    return std::string();
  }

  // Closing the held connection stops the server; wait until it no longer answers.
  void Stop() {
    if (hold_ != INVALID_SOCKET) {
      closesocket(hold_);
      hold_ = INVALID_SOCKET;
      for (DWORD waited = 0; waited < kWaitMs; waited += 50) {
        SOCKET probe = Connect(port_);
        if (probe == INVALID_SOCKET) break;
        closesocket(probe);
        Sleep(50);
      }
    }
    WSACleanup();
  }

  Text Url(const std::string& path) const {
    return Text("http://127.0.0.1:" + std::to_string(port_) + path);
  }
  int port() const { return port_; }

 private:
  std::wstring portFile_;
  int port_ = 0;
  SOCKET hold_ = INVALID_SOCKET;
};

class HttpFetchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new TestServer;
    startError_ = server_->Start();
  }
  static void TearDownTestSuite() {
    zanvo::CloseInternet();
    server_->Stop();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ("", startError_);
    ClearLog();
  }

  static Text Url(const std::string& path) { return server_->Url(path); }
  static void ClearLog() { zanvo::HttpFetch(Url("/log/clear")); }
  // The requests the server saw since the last ClearLog.
  static std::string Log() { return zanvo::HttpFetch(Url("/log")).str(); }

  static inline TestServer* server_ = nullptr;
  static inline std::string startError_;
};

TEST(HttpReadSize, FollowsTheAnnouncedLength) {
  struct Case {
    const char* contentLength;
    uint32_t readSize;
  } cases[] = {
      {nullptr, 10240}, {"", 10240},      {"0", 10240},          {"-5", 10240},
      {"abc", 10240},   {"1", 2},         {"5", 6},              {"102398", 102399},
      {"102399", 102400}, {"102400", 102400}, {"1000000", 102400}, {"99999999999999", 102400},
      {"99999999999999999999999999", 102400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentLength ? c.contentLength : "(absent)");
    EXPECT_EQ(c.readSize, zanvo::HttpReadSize(c.contentLength));
  }
}

TEST_F(HttpFetchTest, WholeBodiesWithTheReadSizeFromContentLength) {
  struct Case {
    std::string path;
    size_t size;
    uint32_t readSize;
  } cases[] = {
      {"/bytes/5", 5, 6},
      {"/bytes/1000000", 1000000, 102400},
      {"/nolength/1000000", 1000000, 10240},
      {"/nolength/5", 5, 10240},
      {"/slow/300000?pieces=4&pause=100", 300000, 102400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Bytes body = zanvo::HttpFetch(Url(c.path));
    EXPECT_EQ(c.size, body.size());
    EXPECT_TRUE(body.str() == Pattern(c.size));
    zanvo::HttpFetchTrace trace = zanvo::LastHttpFetchTrace();
    EXPECT_TRUE(trace.sent);
    EXPECT_EQ(c.readSize, trace.readSize);
  }
  // A body announced at 5 bytes arrives in one read of the 6-byte buffer.
  zanvo::HttpFetch(Url("/bytes/5"));
  EXPECT_EQ(1u, zanvo::LastHttpFetchTrace().reads);
}

TEST_F(HttpFetchTest, TheRequestAsSent) {
  Bytes body = zanvo::HttpFetch(Url("/bytes/5?a=1&b=%41#part?x=2#more"));
  EXPECT_EQ(Pattern(5), body.str());
  // Exactly one request: line, version, agent and the single Accept header.
  std::string log = Log();
  EXPECT_EQ(0u, log.find("GET /bytes/5?a=1&b=%41 HTTP/1.0\r\n")) << log;
  EXPECT_EQ(1u, Count(log, "GET "));
  EXPECT_EQ(1u, Count(log, "Accept: */*\r\n"));
  EXPECT_EQ(1u, Count(log, "Accept"));
  EXPECT_EQ(1u, Count(log, std::string("User-Agent: ") + kAgent + "\r\n"));
  EXPECT_EQ(0u, Count(log, "part"));
  EXPECT_EQ(0u, Count(log, "#"));
}

TEST_F(HttpFetchTest, TheStatusIsNotExamined) {
  EXPECT_EQ(kNotFoundBody, zanvo::HttpFetch(Url("/no/such/page")).str());
}

TEST_F(HttpFetchTest, RedirectsAreFollowed) {
  EXPECT_EQ(Pattern(5), zanvo::HttpFetch(Url("/redirect?to=/bytes/5")).str());
  EXPECT_EQ(6u, zanvo::LastHttpFetchTrace().readSize);  // from the final response
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("GET /redirect?to=/bytes/5 HTTP/1.0")) << log;
  EXPECT_NE(std::string::npos, log.find("GET /bytes/5 HTTP/1.0")) << log;
}

TEST_F(HttpFetchTest, ABrokenBodyGivesWhatArrived) {
  EXPECT_EQ(Pattern(500), zanvo::HttpFetch(Url("/broken/1000")).str());
}

TEST_F(HttpFetchTest, AnEmptyAddressSendsNothing) {
  zanvo::CloseInternet();
  EXPECT_TRUE(zanvo::HttpFetch(Text()).empty());
  EXPECT_FALSE(zanvo::LastHttpFetchTrace().sent);
  EXPECT_FALSE(zanvo::InternetRootOpen());
  EXPECT_EQ("", Log());
}

TEST_F(HttpFetchTest, TheRootHandleStaysOpenUntilClosed) {
  zanvo::CloseInternet();
  EXPECT_EQ(Pattern(5), zanvo::HttpFetch(Url("/bytes/5")).str());
  EXPECT_TRUE(zanvo::InternetRootOpen());
  EXPECT_EQ(Pattern(5), zanvo::HttpFetch(Url("/bytes/5")).str());
  zanvo::CloseInternet();
  EXPECT_FALSE(zanvo::InternetRootOpen());
  EXPECT_EQ(Pattern(5), zanvo::HttpFetch(Url("/bytes/5")).str());  // opened again
}

TEST_F(HttpFetchTest, AddressesThatGiveTheEmptyBlock) {
  const std::string port = std::to_string(server_->port());
  const std::string longHost(300, 'h');
  const std::string longPath = "/bytes/5?" + std::string(2100, 'p');
  const std::string cases[] = {
      "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/bytes/5",  // nobody listens
      "ftp://127.0.0.1:" + port + "/bytes/5",                           // not http(s)
      "file:///c:/windows/win.ini",
      "127.0.0.1:" + port + "/bytes/5",  // no scheme
      "not an address",
      "http://" + longHost + "/bytes/5",  // host does not fit its 256 characters
      "http://127.0.0.1:" + port + longPath,  // path does not fit its 2048
  };
  for (const std::string& address : cases) {
    SCOPED_TRACE(address.substr(0, 80));
    EXPECT_TRUE(zanvo::HttpFetch(Text(address)).empty());
  }
  EXPECT_EQ("", Log());
}

TEST_F(HttpFetchTest, BodiesPastTheLimitGiveTheEmptyBlock) {
  const size_t limit = zanvo::kMaxHttpBodySize;
  // Announced too large: nothing is read.
  EXPECT_TRUE(zanvo::HttpFetch(Url("/bytes/" + std::to_string(limit + 1))).empty());
  EXPECT_EQ(0u, zanvo::LastHttpFetchTrace().reads);
  // Grown too large without an announcement.
  EXPECT_TRUE(zanvo::HttpFetch(Url("/nolength/" + std::to_string(limit + 1))).empty());
  EXPECT_TRUE(zanvo::LastHttpFetchTrace().sent);
  // Exactly the limit is kept.
  Bytes atLimit = zanvo::HttpFetch(Url("/bytes/" + std::to_string(limit)));
  EXPECT_EQ(limit, atLimit.size());
  EXPECT_TRUE(atLimit.str() == Pattern(limit));
}

}  // namespace
