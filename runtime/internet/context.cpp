#include "context.h"

#include "gbk.h"
#include "internet.h"

namespace zanvo {

namespace internet_detail {

static const wchar_t kAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// Set on every handle: not every client library passes them down from the root.
void SetBounds(HINTERNET handle) {
  DWORD connect = kConnectBoundMs, silence = kSilenceBoundMs;
  InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  for (DWORD option : {INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT})
    InternetSetOptionW(handle, option, &silence, sizeof silence);
}

InternetContext& Context() {
  // Never destroyed: a transfer on a worker thread may still be ending while the statics
  // go, and handles must not be closed from a library's unloading. CloseInternet closes
  // them at the end of the program.
  static InternetContext& context = *new InternetContext;
  return context;
}

SharedHandle OpenRoot(Root which) {
  InternetContext& c = Context();
  ContextLock lock;
  SharedHandle& slot = which == Root::kFtp ? c.ftpRoot : c.root;
  if (slot) return slot;
  const bool proxy = which == Root::kHttp && !c.proxyAddress.empty();
  const std::wstring proxyAddress = ToWide(c.proxyAddress);
  HINTERNET root = InternetOpenW(kAgent, proxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                                 proxy ? proxyAddress.c_str() : nullptr, nullptr, 0);
  if (!root) return slot;
  SetBounds(root);
  slot = std::make_shared<const InternetHandle>(root);
  return slot;
}

}  // namespace internet_detail

void CloseInternet() {
  using namespace internet_detail;
  InternetContext& c = Context();
  std::shared_ptr<FtpConnection> ftp;
  SharedHandle root, ftpRoot;
  {
    ContextLock lock;
    ftp.swap(c.ftp);
    root.swap(c.root);
    ftpRoot.swap(c.ftpRoot);
  }
  // Closed here, outside the lock, unless a transfer still holds them.
}

bool InternetRootOpen() {
  internet_detail::ContextLock lock;
  const internet_detail::InternetContext& c = internet_detail::Context();
  return c.root != nullptr || c.ftpRoot != nullptr;
}

}  // namespace zanvo
