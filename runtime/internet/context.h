// The program's one internet context: the root handle and the FTP connection slot.
#pragma once
#include <windows.h>
#include <wininet.h>

#include "value.h"

namespace zanvo::internet_detail {

struct InternetContext {
  HINTERNET root = nullptr;  // opened on first need, kept until CloseInternet
  HINTERNET ftp = nullptr;   // the current FTP connection; at most one
  // Never set by this system; kept so the proxy rules have their inputs.
  Text proxyAddress;
  Text proxyUser;
  Text proxyPassword;
};

InternetContext& Context();

// The root handle, opened now if it is not open yet; nullptr when opening fails (the
// next call tries again).
HINTERNET OpenRoot();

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

 private:
  HINTERNET h_;
};

}  // namespace zanvo::internet_detail
