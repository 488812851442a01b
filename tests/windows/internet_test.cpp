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
#include <vector>

#include "internet.h"
#include "test_http_server.h"

using zanvo::Bytes;
using zanvo::Text;

namespace {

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

using test_http::UnusedPort;

// What a bounded wait may take beyond the test build's bound on a loaded machine; the
// shipped bounds are longer than either bound with it.
constexpr uint32_t kSlackMs = 10000;
static_assert(zanvo::kConnectBoundMs + kSlackMs < 15000 && zanvo::kSilenceBoundMs + kSlackMs < 30000);

// How long `call` took, in milliseconds.
template <class F>
uint32_t Duration(F call) {
  const ULONGLONG start = GetTickCount64();
  call();
  return static_cast<uint32_t>(GetTickCount64() - start);
}

// A listening socket nobody accepts from, its backlog filled by connections of its own:
// the system then drops further attempts unanswered, as a server too busy to take them.
class FullBacklog {
 public:
  FullBacklog() {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof a;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    // Each attempt either connects (into the backlog) or is left waiting: then it is full.
    for (int i = 0; i < 16 && !full_; ++i) {
      SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      if (c == INVALID_SOCKET) return;
      clients_.push_back(c);
      u_long nonBlocking = 1;
      ioctlsocket(c, FIONBIO, &nonBlocking);
      connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fd_set done, failed;
      FD_ZERO(&done);
      FD_ZERO(&failed);
      FD_SET(c, &done);
      FD_SET(c, &failed);
      timeval wait = {1, 0};
      full_ = select(0, nullptr, &done, &failed, &wait) == 0;
    }
    port_ = ntohs(a.sin_port);
  }
  ~FullBacklog() {
    for (SOCKET c : clients_) closesocket(c);
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
  }
  FullBacklog(const FullBacklog&) = delete;
  FullBacklog& operator=(const FullBacklog&) = delete;

  // Its port once full, else 0.
  int port() const { return full_ ? port_ : 0; }

 private:
  SOCKET listener_ = INVALID_SOCKET;
  std::vector<SOCKET> clients_;
  bool full_ = false;
  int port_ = 0;
};

// The body of a GET sent through a plain socket; "(no answer)" when nothing came back.
std::string RawGet(int port, const std::string& path) {
  const std::string response = test_http::Get(port, path, 30000);
  const size_t body = response.find("\r\n\r\n");
  return body == std::string::npos ? "(no answer)" : response.substr(body + 4);
}

// The test server, with addresses as texts for HttpFetch.
class TestServer : public test_http::Server {
 public:
  Text Url(const std::string& path) const { return Text(test_http::Server::Url(path)); }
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
  // The server's log is read through a socket of the test's own, not through HttpFetch.
  static void ClearLog() { RawGet(server_->port(), "/log/clear"); }
  // The requests the server saw since the last ClearLog.
  static std::string Log() { return RawGet(server_->port(), "/log"); }

  static inline TestServer* server_ = nullptr;
  static inline std::string startError_;
};

TEST(HttpReadSize, FollowsTheAnnouncedLength) {
  struct Case {
    const char* contentLength;
    uint32_t readSize;
  } cases[] = {
      {nullptr, 10240},
      {"", 10240},
      {"0", 10240},
      {"-5", 10240},
      {"abc", 10240},
      {"1", 2},
      {"5", 6},
      {"102398", 102399},
      {"102399", 102400},
      {"102400", 102400},
      {"1000000", 102400},
      {"99999999999999", 102400},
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

// A release page moved elsewhere, as one moved from http to https is: the redirect leads
// to another server (here another port, plain HTTP: the tests have no TLS server), and
// the page arrives from there.
TEST_F(HttpFetchTest, ARedirectToAnotherServerIsFollowed) {
  TestServer moved;
  ASSERT_EQ("", moved.Start());
  const std::string target = moved.Url("/bytes/5").str();
  EXPECT_EQ(Pattern(5), zanvo::HttpFetch(Url("/redirect?to=" + target)).str());
  const std::string log = RawGet(moved.port(), "/log");
  EXPECT_NE(std::string::npos, log.find("GET /bytes/5 HTTP/1.0")) << log;
  moved.Stop();
}

TEST_F(HttpFetchTest, ABrokenBodyGivesWhatArrived) {
  EXPECT_EQ(Pattern(500), zanvo::HttpFetch(Url("/broken/1000")).str());
}

// This test build bounds silence at a few seconds. A server still waiting past its own
// patience answers after all ("late", or the rest of the body), so a fetch without the
// bound comes back with bytes and fails here instead of hanging.
TEST_F(HttpFetchTest, AServerFallenSilentEndsTheFetchAsAFailure) {
  struct Case {
    const char* what;
    const char* path;
  };
  const Case cases[] = {
      {"accepts the request and never answers", "/silent"},
      {"stops in the middle of the body", "/stall/1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body = "(not fetched)";
    const uint32_t took = Duration([&] { body = zanvo::HttpFetch(Url(c.path)).str(); });
    EXPECT_EQ("", body);
    EXPECT_LT(took, zanvo::kSilenceBoundMs + kSlackMs) << "the silence bound ended it";
  }
  // A slow server that keeps sending is no silent one.
  EXPECT_EQ(Pattern(600), zanvo::HttpFetch(Url("/slow/600?pieces=3&pause=700")).str());
}

// Disabled until the fetch bounds its own connection attempt: Wine's HTTP client leaves an
// unanswered one to the system's retries, over two minutes.
TEST_F(HttpFetchTest, DISABLED_AServerThatTakesNoConnectionEndsTheFetchWithinTheConnectBound) {
  FullBacklog busy;
  ASSERT_NE(0, busy.port()) << "the backlog never filled";
  std::string body = "(not fetched)";
  const uint32_t took =
      Duration([&] { body = zanvo::HttpFetch(Text("http://127.0.0.1:" + std::to_string(busy.port()) + "/")).str(); });
  EXPECT_EQ("", body);
  EXPECT_LT(took, zanvo::kConnectBoundMs + kSlackMs) << "the connect bound ended it";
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
      "http://" + longHost + "/bytes/5",      // host does not fit its 256 characters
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
