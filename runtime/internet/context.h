// The program's one internet context: the root handle and the FTP connection slot.
//
// Handles are shared: whoever uses one (a fetch, a transfer on a worker thread) holds a
// reference, and the handle closes when the last holder lets go. So a disconnect, a new
// connection or CloseInternet on one thread never closes a handle under a transfer
// running on another; it takes effect when that transfer ends.
#pragma once
#include <windows.h>
#include <wininet.h>

#include <memory>
#include <string>

#include "value.h"

namespace zanvo::internet_detail {

// Closes an internet handle when it goes out of scope.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
  ~InternetHandle() {
    if (h_) InternetCloseHandle(h_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset(HINTERNET h) {
    if (h_) InternetCloseHandle(h_);
    h_ = h;
  }

 private:
  HINTERNET h_;
};

using SharedHandle = std::shared_ptr<const InternetHandle>;

// What a session was opened with, to open it again in active mode.
struct FtpLogin {
  std::wstring host, user, password;
  INTERNET_PORT port = 0;
};

struct FtpConnection {
  FtpConnection(SharedHandle r, HINTERNET s) : root(std::move(r)), session(s) {}
  SharedHandle root;  // the root stays open beneath its connection
  bool busy = false;  // an operation is running on it; guarded by the context's lock
  // The following belong to the operation holding `busy`.
  bool mayFallBack = false;  // passive, and no transfer has worked in that mode yet
  FtpLogin login;            // kept while it may fall back
  std::wstring folder;       // the server's current folder, set again after falling back
  InternetHandle session;    // declared last, so closed first
};

// Which root a connection hangs from. HTTP's follows the system's proxy settings once
// a fetch has run; WinINet's FTP functions cannot pass an HTTP proxy, so FTP keeps a
// root of its own that always connects directly.
enum class Root { kHttp, kFtp };

struct InternetContext {
  SRWLOCK lock = SRWLOCK_INIT;         // guards the slots and the busy flags
  SharedHandle root;                   // HTTP's; opened on first need, kept until CloseInternet
  SharedHandle ftpRoot;                // FTP's, the same way
  std::shared_ptr<FtpConnection> ftp;  // the current FTP connection; at most one
  // Never set by this system; kept so the proxy rules have their inputs.
  Text proxyAddress;
  Text proxyUser;
  Text proxyPassword;
};

InternetContext& Context();

class ContextLock {
 public:
  ContextLock() { AcquireSRWLockExclusive(&Context().lock); }
  ~ContextLock() { ReleaseSRWLockExclusive(&Context().lock); }
  ContextLock(const ContextLock&) = delete;
  ContextLock& operator=(const ContextLock&) = delete;
};

// The root handle, opened now if it is not open yet; empty when opening fails (the next
// call tries again).
SharedHandle OpenRoot(Root which);

// However a server behaves, a transfer on the handle ends: a connection not made within
// 15 s, or silent for 30 s, fails.
void SetBounds(HINTERNET handle);

}  // namespace zanvo::internet_detail
